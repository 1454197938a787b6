/*
 * Checks compositing. sourceOver blends one pixel over another, with a limit that bounds the top's
 * opacity. compositeOver draws a picture onto a base at a position. The base grows to hold both,
 * the gap stays transparent, and the call reports where the old base now sits or returns false if
 * the union would be too large. flattenOntoWhite removes alpha by blending onto white with a given
 * thread count.
 */
#include "platform/imaging/Compositing.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Compositing, SourceOverPixel)
{
    struct Case {
        const char *name;
        QRgb top, base;
        int limit;
        QRgb expected;
    };
    // Both the top's alpha and the limit bound how much of the top shows. Black at 51 over white
    // gives 255 × (255 − 51) / 255 = 204. A limit of 0 leaves the base as it was even under an
    // opaque top, and a transparent top keeps the base's own alpha, including 0.
    const Case cases[] = {
        {"opaque top replaces", qRgba(10, 20, 30, 255), qRgba(200, 200, 200, 255), 255, qRgba(10, 20, 30, 255)},
        {"limit caps an opaque top", qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 255), 128,
         qRgba(127, 127, 127, 255)}, // 255 × 127 / 255 exactly
        {"own alpha below the limit wins", qRgba(0, 0, 0, 51), qRgba(255, 255, 255, 255), 255,
         qRgba(204, 204, 204, 255)},
        {"top over transparent keeps its colour", qRgba(90, 60, 30, 100), qRgba(1, 2, 3, 0), 255,
         qRgba(90, 60, 30, 100)},
        {"over half transparent", qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 128), 255,
         // As = 128/255, Ad = 128/255: out alpha = (255·128 + 127·128) / 255² → 191.75 → 192;
         // red 255·128·255 / 48896 = 170.2 → 170, blue 255·127·128 / 48896 = 84.8 → 85.
         qRgba(170, 0, 85, 192)},
        {"transparent top leaves the base", qRgba(9, 9, 9, 0), qRgba(40, 50, 60, 70), 255,
         qRgba(40, 50, 60, 70)},
        {"nothing over nothing stays transparent", qRgba(9, 9, 9, 0), qRgba(40, 50, 60, 0), 255, qRgba(40, 50, 60, 0)},
        {"limit 0 hides the top", qRgba(0, 0, 0, 255), qRgba(40, 50, 60, 255), 0, qRgba(40, 50, 60, 255)},
    };
    // The result is printed in hex on failure, so each channel's byte can be read off directly.
    for (const Case &c : cases)
        EXPECT_EQ(Compositing::sourceOver(c.top, c.base, c.limit), c.expected)
            << c.name << ": got " << std::hex << Compositing::sourceOver(c.top, c.base, c.limit);
}

TEST(Compositing, TopReachingOutsideEnlargesTheBase)
{
    const Picture base(10, 8, false, qRgb(100, 100, 100));
    const Picture top(4, 4, false, qRgb(0, 0, 255));
    struct Case {
        // Where the top goes relative to the base, the expected size of the result, and where the
        // old base lands inside it.
        QPoint position;
        QSize size;
        QPoint baseOffset;
    };
    // For a top at (8, 6) with size 4, the picture reaches 12 across and 10 down, so the result is
    // 12 × 10. At (−3, −1) the union runs from −3 to 10 and from −1 to 8, giving 13 × 9 with the
    // base moved by (3, 1).
    const Case cases[] = {
        {{3, 2}, {10, 8}, {0, 0}},    // inside: no growth
        {{8, 6}, {12, 10}, {0, 0}},   // beyond right and bottom
        {{-3, -1}, {13, 9}, {3, 1}},  // beyond left and top: the base moves
        {{20, 20}, {24, 24}, {0, 0}}, // far away: the gap stays transparent
    };
    for (const Case &c : cases) {
        // Starts away from every expected offset, so the test sees that compositeOver writes it.
        QPoint offset(-1, -1);
        Picture result = base;
        ASSERT_TRUE(Compositing::compositeOver(result, top, c.position, 255, &offset));
        ASSERT_EQ(result.size(), c.size) << c.position.x() << "," << c.position.y();
        EXPECT_EQ(offset, c.baseOffset);
        const QImage &image = result.image();
        const QRect baseRect(c.baseOffset, base.size());
        const QRect topRect(c.position + c.baseOffset, top.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The top covers the base where they overlap, the base shows in the rest of its
                // rectangle, and every pixel outside both must be transparent zero.
                const QRgb expected = topRect.contains(x, y)    ? qRgba(0, 0, 255, 255)
                                      : baseRect.contains(x, y) ? qRgba(100, 100, 100, 255)
                                                                : 0u;
                ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(Compositing, RefusesAUnionBeyondThePixelLimitAndLeavesTheBase)
{
    const Picture base(10, 10, false, qRgb(1, 2, 3));
    Picture picture = base;
    // A top two billion pixels away, or one spanning a hundred thousand in each direction, makes a
    // union over the pixel limit, so compositeOver must return false.
    EXPECT_FALSE(Compositing::compositeOver(picture, Picture(4, 4), QPoint(2000000000, 2000000000), 255));
    EXPECT_FALSE(Compositing::compositeOver(picture, Picture(4, 4), QPoint(-100000, 100000), 255));
    // A refused composite must leave the base picture exactly as it was.
    EXPECT_TRUE(picture == base);
}

TEST(Compositing, FlattenOntoWhite)
{
    struct Case {
        int channel, alpha, expected;
    };
    // c' = 255 + floor((c − 255) × a / 256)
    const Case cases[] = {
        {0, 255, 0}, {100, 255, 100}, {254, 255, 254}, {51, 0, 255}, {0, 128, 127},
        {51, 128, 153}, {51, 64, 204}, {200, 1, 254}, {255, 77, 255},
    };
    // Only red varies. Blue is 255, which the formula keeps at 255 for any alpha, and that is
    // checked alongside red.
    for (const Case &c : cases) {
        Picture picture(1, 1, true, qRgba(c.channel, 0, 255, c.alpha));
        Compositing::flattenOntoWhite(picture, 1);
        // Flattening must drop the alpha channel.
        ASSERT_FALSE(picture.hasAlpha());
        EXPECT_EQ(qRed(picture.image().pixel(0, 0)), c.expected) << c.channel << " at " << c.alpha;
        EXPECT_EQ(qBlue(picture.image().pixel(0, 0)), 255);
    }
    // Threads change nothing.
    Picture one = TestSupport::patternPicture(300, 200, true);
    Picture two = one;
    Compositing::flattenOntoWhite(one, 1);
    Compositing::flattenOntoWhite(two, 2);
    // One thread and two threads must produce identical pixels.
    EXPECT_TRUE(TestSupport::picturesMatch(one, two));
}
