/*
 * Checks the colour picker's rules without a display: the texts shown for a colour, how typed
 * field values are read, where the zoom box goes as the pointer moves, and the pixels of the
 * enlarged zoom view.
 */
#include "tools/ColorPickerRules.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorPickerRules, ColorTextsOfAColour)
{
    struct Case {
        TColor color;
        ColorTextSet texts;
    };
    // The decimal text packs blue highest and red lowest, e.g. (1, 2, 3) gives 3·65536 + 2·256 + 1
    // = 197121, while the hex text reads red first.
    const Case cases[] = {
        {makeTColor(255, 255, 255), {"255", "255", "255", "16777215", "FFFFFF"}},
        {makeTColor(1, 2, 3), {"1", "2", "3", "197121", "010203"}},
        {makeTColor(255, 128, 0), {"255", "128", "0", "33023", "FF8000"}},
        {makeTColor(0, 0, 0), {"0", "0", "0", "0", "000000"}},
        {makeTColor(0, 0, 171), {"0", "0", "171", "11206656", "0000AB"}},
    };
    for (const Case &c : cases) {
        const ColorTextSet texts = ColorTexts(c.color);
        EXPECT_EQ(texts.red, c.texts.red);
        EXPECT_EQ(texts.green, c.texts.green);
        EXPECT_EQ(texts.blue, c.texts.blue);
        EXPECT_EQ(texts.dec, c.texts.dec);
        EXPECT_EQ(texts.hex, c.texts.hex);
        EXPECT_EQ(ColorToHexText(c.color), c.texts.hex);
    }
}

TEST(ColorPickerRules, FieldsKeepTheLowByteAndReadTextThatIsNoNumberAs255)
{
    // "300" keeps 300 & 255 = 44, and "256" gives 0; surrounding spaces are allowed, but signs,
    // decimals, empty text and values too big for the field all read as 255.
    const std::pair<const char *, int> cases[] = {{"300", 44}, {"a", 255}, {"12", 12}, {"255", 255}, {"256", 0},
        {"-1", 255}, {" 7 ", 7}, {"", 255}, {"1.5", 255}, {"99999999999", 255}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(colorFieldValue(QString::fromLatin1(text)), value) << text;
}

TEST(ColorPickerRules, ZoomBoxGivesWayToThePointerBetweenTheMonitorsCorners)
{
    const QRect monitor(0, 0, 800, 600);
    // The bottom-right place is the monitor size minus 284 × 314.
    const QPoint topLeft(0, 0), bottomRight(800 - 284, 600 - 314);
    struct Step {
        QPoint pointer;
        QPoint expected;
        bool hidden;
    };
    // Each step starts from the place the previous step returned, so the steps check the sequence,
    // not isolated positions; hidden is expected only on the two steps where the box changes
    // corner.
    ZoomBoxPlace place {topLeft, false};
    // Far from it, the hidden box comes up at the top-left corner; near it, it jumps to the
    // bottom-right corner, and back when the pointer follows it there.
    const Step steps[] = {
        {{600, 100}, topLeft, false},
        {{700, 500}, topLeft, false},
        {{284 + 50, 200}, bottomRight, true},
        {{400, 100}, bottomRight, false},
        {{bottomRight.x() - 50, bottomRight.y() - 50}, topLeft, true},
        {{600, 100}, topLeft, false},
    };
    for (const Step &step : steps) {
        const ZoomBoxMove move = placeZoomBox(step.pointer, place, monitor);
        EXPECT_EQ(move.place.topLeft, step.expected) << step.pointer.x() << "," << step.pointer.y();
        EXPECT_TRUE(move.place.visible);
        EXPECT_EQ(move.hidden, step.hidden) << step.pointer.x() << "," << step.pointer.y();
        place = move.place;
    }
    // Just beyond the grown box the box stays.
    EXPECT_FALSE(placeZoomBox(QPoint(284 + 51, 10), {topLeft, true}, monitor).hidden);
}

TEST(ColorPickerRules, ZoomViewEnlargesSevenTimesWithACrosshairAndAFrameInXor)
{
    const Picture desktop = TestSupport::patternPicture(200, 100);
    const QPoint centre(60, 40);
    const QImage view = renderZoomView(desktop.image(), centre);
    ASSERT_EQ(view.size(), QSize(280, 210));
    // Each source pixel fills a 7×7 block; the 280×210 view covers 40×30 source pixels, starting
    // 20 left and 15 above the centre.
    auto source = [&](int x, int y) { return desktop.constRow(centre.y() - 15 + y / 7)[centre.x() - 20 + x / 7]; };
    // The XOR mask flips green and blue only, keeping red and alpha.
    auto xored = [&](int x, int y) { return source(x, y) ^ 0x0000ffffu; };
    EXPECT_EQ(view.pixel(0, 0), source(0, 0));
    EXPECT_EQ(view.pixel(6, 6), source(0, 0));
    EXPECT_EQ(view.pixel(7, 0), source(7, 0));
    EXPECT_EQ(view.pixel(279, 209), source(279, 209));
    // The crosshair: ends left out, a gap around the pointer's pixel.
    EXPECT_EQ(view.pixel(123, 108), xored(123, 108));
    EXPECT_EQ(view.pixel(139, 108), xored(139, 108));
    EXPECT_EQ(view.pixel(163, 108), source(163, 108));
    EXPECT_EQ(view.pixel(143, 88), xored(143, 88));
    EXPECT_EQ(view.pixel(143, 127), xored(143, 127));
    EXPECT_EQ(view.pixel(143, 128), source(143, 128));
    EXPECT_EQ(view.pixel(143, 108), source(143, 108));
    // The frame around the pointer's pixel (columns 140..146, rows 105..111), drawn once.
    for (const QPoint p : {QPoint(140, 105), QPoint(146, 105), QPoint(140, 111), QPoint(146, 111), QPoint(143, 105)})
        EXPECT_EQ(view.pixel(p), xored(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_EQ(view.pixel(141, 106), source(141, 106));
    EXPECT_EQ(view.pixel(147, 112), source(147, 112));
    // The pointer's pixel is the one at the middle of the frame.
    EXPECT_EQ(view.pixel(142, 107), desktop.constRow(centre.y())[centre.x()]);

    // Beyond the picture's edges: black.
    const QImage corner = renderZoomView(desktop.image(), QPoint(0, 0));
    // View (0, 0) maps to source (-20, -15), outside the picture, so it is black; (141, 106) falls
    // in the block of source (0, 0).
    EXPECT_EQ(corner.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(corner.pixel(141, 106), desktop.constRow(0)[0]);
}

} // namespace
