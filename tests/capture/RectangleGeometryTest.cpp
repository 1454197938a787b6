/*
 * Tests the geometry helpers behind the rectangle capture and the magnifier, with no display: the
 * selection rectangle and its size label, the position readout, pointer nudging, XOR drawing and
 * where the magnifier boxes go. Each test feeds fixed points or rectangles and checks exact
 * results, mostly through small tables of cases run in a loop. The XOR tests copy a pattern
 * picture, draw on the copy, compare pixels against the original, then draw the same shape again
 * and expect the original back.
 */
#include "capture/RectangleGeometry.h"
#include "capture/MagnifierBoxes.h"
#include "capture/XorDrawing.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RectangleGeometry, SelectionIncludesBothCornersWhicheverWayItWasDragged)
{
    struct Case {
        QPoint anchor, end;
        QRect expected;
    };
    // (300, 200) to (100, 50) gives x 100..300 and y 50..200 in any drag direction: 201 × 151. A
    // drag that does not move still gives one pixel.
    const Case cases[] = {
        {{300, 200}, {100, 50}, QRect(100, 50, 201, 151)},
        {{100, 50}, {300, 200}, QRect(100, 50, 201, 151)},
        {{100, 200}, {300, 50}, QRect(100, 50, 201, 151)},
        {{300, 50}, {100, 200}, QRect(100, 50, 201, 151)},
        {{7, 9}, {7, 9}, QRect(7, 9, 1, 1)},
        {{0, 5}, {0, 0}, QRect(0, 0, 1, 6)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectionRect(c.anchor, c.end), c.expected) << c.anchor.x() << "," << c.anchor.y();
}

TEST(RectangleGeometry, SizeLabelSitsBeyondTheEndCornerAndFlipsOnlyUpAndLeft)
{
    const QSize text(40, 13);
    struct Case {
        QPoint anchor, end, expected;
    };
    const Case cases[] = {
        // Up and to the left: above and left of the end corner, clear of it by 15.
        {{300, 200}, {100, 50}, {100 - 40 - 15, 50 - 13 - 15}},
        // Up and right, down and left, down and right, and the degenerate cases: below right.
        {{100, 200}, {300, 50}, {315, 65}},
        {{300, 50}, {100, 200}, {115, 215}},
        {{100, 50}, {300, 200}, {315, 215}},
        {{100, 200}, {100, 50}, {115, 65}},
        {{300, 50}, {100, 50}, {115, 65}},
        {{100, 50}, {100, 50}, {115, 65}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sizeLabelPosition(c.anchor, c.end, text), c.expected) << c.end.x() << "," << c.end.y();
    // The label text has a space on each side.
    EXPECT_EQ(sizeLabelText(QSize(201, 151)), QStringLiteral(" 201x151 "));
}

TEST(RectangleGeometry, ReadoutTellsPositionAndBandSize)
{
    // Without a band the readout shows a size of 0 x 0.
    EXPECT_EQ(rectangleReadout(QPoint(10, 20), std::nullopt), QStringLiteral("X , Y=10 , 20    W x H=0 x 0"));
    EXPECT_EQ(rectangleReadout(QPoint(100, 50), QSize(201, 151)),
        QStringLiteral("X , Y=100 , 50    W x H=201 x 151"));
}

TEST(RectangleGeometry, NudgedPointerStaysOnTheDesktop)
{
    const QSize desktop(640, 480);
    // The nudged pointer is clamped to 0..639 and 0..479 on a 640 × 480 desktop, so moves past an
    // edge leave it in place.
    EXPECT_EQ(nudgePointer(QPoint(5, 5), QPoint(0, -1), desktop), QPoint(5, 4));
    EXPECT_EQ(nudgePointer(QPoint(5, 0), QPoint(0, -1), desktop), QPoint(5, 0));
    EXPECT_EQ(nudgePointer(QPoint(0, 5), QPoint(-1, 0), desktop), QPoint(0, 5));
    EXPECT_EQ(nudgePointer(QPoint(639, 5), QPoint(1, 0), desktop), QPoint(639, 5));
    EXPECT_EQ(nudgePointer(QPoint(5, 479), QPoint(0, 1), desktop), QPoint(5, 479));
    EXPECT_EQ(nudgePointer(QPoint(638, 478), QPoint(1, 0), desktop), QPoint(639, 478));
}

// Pixels of `after` that differ from `before`, as (x, y) pairs.
std::vector<QPoint> changedPixels(const Picture &before, const Picture &after)
{
    // Row by row, so the result is in (y, x) order, which is why the expected pixels are sorted
    // that way below.
    std::vector<QPoint> changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.constRow(y)[x] != after.constRow(y)[x])
                changed.emplace_back(x, y);
    return changed;
}

TEST(XorDrawing, LinesLeaveOutTheirEndPixelAndUndoThemselves)
{
    const Picture original = TestSupport::patternPicture(20, 12);
    struct Case {
        QPoint from, to;
        std::vector<QPoint> pixels;
    };
    // The start pixel is drawn and the end pixel is not: (2, 3) to (6, 3) changes x 2..5, and the
    // reverse changes x 3..6. A line of zero length changes nothing.
    const Case cases[] = {
        {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {{6, 3}, {2, 3}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
        {{4, 4}, {4, 1}, {{4, 2}, {4, 3}, {4, 4}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{5, 5}, {5, 5}, {}},
        // Clipped to the picture.
        {{-3, 11}, {2, 11}, {{0, 11}, {1, 11}}},
    };
    for (const Case &c : cases) {
        Picture picture = original;
        xorLine(picture, c.from, c.to);
        std::vector<QPoint> expected = c.pixels;
        std::sort(expected.begin(), expected.end(),
            [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
        EXPECT_EQ(changedPixels(original, picture), expected) << c.from.x() << "," << c.from.y();
        for (const QPoint &p : c.pixels)
            EXPECT_EQ(picture.constRow(p.y())[p.x()], original.constRow(p.y())[p.x()] ^ 0x0000ffffu);
        xorLine(picture, c.from, c.to);
        EXPECT_TRUE(TestSupport::picturesMatch(original, picture));
    }
}

TEST(XorDrawing, CrosshairSpansTheDesktopButItsLastPixelsAndCentre)
{
    const Picture original = TestSupport::patternPicture(30, 20);
    Picture picture = original;
    const std::vector<QRect> areas = xorCrosshair(picture, QPoint(10, 5));
    // At (10, 5) on 30 × 20, the horizontal line covers x 0..28 and the vertical y 0..18, leaving
    // out column 29 and row 19.
    EXPECT_EQ(areas, (std::vector<QRect> {QRect(0, 5, 29, 1), QRect(10, 0, 1, 19)}));
    const std::vector<QPoint> changed = changedPixels(original, picture);
    // 29 + 19 pixels, less the centre, which both lines invert and so restore.
    EXPECT_EQ(changed.size(), 29u + 19u - 2u);
    EXPECT_EQ(picture.constRow(5)[10], original.constRow(5)[10]);
    EXPECT_EQ(picture.constRow(5)[29], original.constRow(5)[29]);
    EXPECT_EQ(picture.constRow(19)[10], original.constRow(19)[10]);
}

TEST(XorDrawing, RectangleDrawsEveryCornerOnce)
{
    const Picture original = TestSupport::patternPicture(30, 20);
    struct Case {
        QPoint anchor, end;
        std::size_t pixels;
    };
    // From (2, 3) to (12, 10), the sides span 10 and 7, so 2 × 10 + 2 × 7 = 34 pixels change and
    // each corner is inverted once.
    const Case cases[] = {
        {{12, 10}, {2, 3}, 2 * 10 + 2 * 7},
        {{2, 3}, {12, 10}, 2 * 10 + 2 * 7},
        // A band one pixel wide: its two long sides cancel out but for the ends.
        {{5, 2}, {5, 9}, 2},
        {{5, 2}, {5, 2}, 0},
    };
    for (const Case &c : cases) {
        Picture picture = original;
        xorRectangle(picture, c.anchor, c.end);
        const std::vector<QPoint> changed = changedPixels(original, picture);
        EXPECT_EQ(changed.size(), c.pixels);
        // The corner checks run only for bands larger than the one-pixel-wide case.
        if (c.pixels > 2) {
            for (const QPoint corner :
                {c.anchor, c.end, QPoint(c.anchor.x(), c.end.y()), QPoint(c.end.x(), c.anchor.y())})
                EXPECT_NE(
                    picture.constRow(corner.y())[corner.x()], original.constRow(corner.y())[corner.x()]);
        }
        xorRectangle(picture, c.anchor, c.end);
        EXPECT_TRUE(TestSupport::picturesMatch(original, picture));
    }
}

TEST(MagnifierPlacement, BoxesSitInOppositeCornersOfThePanelMonitor)
{
    // On a 640 × 480 monitor at x = 320, box 1 sits at the top left and box 2 sits flush with the
    // bottom right: x = 756, y = 126.
    const auto boxes = magnifierBoxRects(QRect(320, 0, 640, 480));
    EXPECT_EQ(boxes[0], QRect(320, 0, 204, 354));
    EXPECT_EQ(boxes[1], QRect(320 + 640 - 204, 480 - 354, 204, 354));
}

TEST(MagnifierPlacement, NearMeansWithinFiftyPixelsEdgesIncluded)
{
    // Near means within 50 of the box on each side, measured from x + width: 354 is near and 355
    // is not, on the right.
    const QRect box(100, 100, 204, 354);
    EXPECT_TRUE(nearMagnifierBox(QPoint(50, 50), box));
    EXPECT_FALSE(nearMagnifierBox(QPoint(49, 200), box));
    EXPECT_FALSE(nearMagnifierBox(QPoint(200, 49), box));
    EXPECT_TRUE(nearMagnifierBox(QPoint(100 + 204 + 50, 100 + 354 + 50), box));
    EXPECT_FALSE(nearMagnifierBox(QPoint(100 + 204 + 51, 200), box));
    EXPECT_FALSE(nearMagnifierBox(QPoint(200, 100 + 354 + 51), box));
}

TEST(MagnifierPlacement, TheBoxThePointerNearsGivesWayToTheOther)
{
    const auto boxes = magnifierBoxRects(QRect(0, 0, 1920, 1080));
    const QPoint nearOne(30, 30), nearTwo(1900, 1060), elsewhere(900, 500);
    struct Case {
        QPoint pointer;
        bool box1, box2;
        MagnifierVisibility expected;
    };
    // Each expected value is {box1, box2, repaintBox1}. With the pointer elsewhere and no box
    // shown, box 1 shows and is repainted; a pointer near one box shows the other.
    const Case cases[] = {
        {elsewhere, false, false, {true, false, true}},
        {elsewhere, true, false, {true, false, false}},
        {elsewhere, false, true, {false, true, false}},
        {nearOne, true, false, {false, true, false}},
        {nearOne, false, false, {false, true, false}},
        // Box 2 already stands in; nothing changes.
        {nearOne, false, true, {false, true, false}},
        {nearTwo, false, true, {true, false, false}},
        {nearTwo, false, false, {true, false, false}},
        {nearTwo, true, false, {true, false, false}},
    };
    for (const Case &c : cases) {
        const MagnifierVisibility next = placeMagnifierBoxes(c.pointer, boxes, {c.box1, c.box2, false});
        EXPECT_EQ(next.box1, c.expected.box1) << c.pointer.x() << " " << c.box1 << c.box2;
        EXPECT_EQ(next.box2, c.expected.box2) << c.pointer.x() << " " << c.box1 << c.box2;
        EXPECT_EQ(next.repaintBox1, c.expected.repaintBox1) << c.pointer.x() << " " << c.box1 << c.box2;
    }
}

TEST(MagnifierPlacement, BoxesGoOnTheMonitorThatHoldsThePanel)
{
    const std::vector<QRect> monitors {QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
    // With a null panel the first monitor is used, and an empty list gives an empty QRect.
    EXPECT_EQ(panelMonitor(monitors, nullptr), monitors[0]);
    EXPECT_EQ(panelMonitor({}, nullptr), QRect());
}

} // namespace
