/*
 * Checks canvas resizing. canvasOffset places an old length inside a new one according to the
 * anchor. resizeCanvas builds a picture of the new size that holds the old picture at those
 * offsets and fills the rest with the given colour. The tests cover growing, shrinking to a
 * corner, the fill on a picture with alpha, and an empty target size.
 */
#include "platform/imaging/CanvasResize.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Imaging::Anchor;

// Each case gives the offset of the old picture inside the new length. For the centre it is half
// the difference, so 151 − 100 = 51 gives 25 and 49 − 100 = −51 gives −25. A negative offset puts
// the start of the old picture before the new edge.
TEST(CanvasResize, OffsetsFollowTheAnchor)
{
    struct Case {
        int oldLength, newLength;
        Anchor anchor;
        int offset;
    } const cases[] = {
        {100, 151, Anchor::Centre, 25},
        {100, 151, Anchor::Start, 0},
        {100, 151, Anchor::End, 51},
        {100, 50, Anchor::End, -50},
        {100, 49, Anchor::Centre, -25}, // truncated toward zero
        {100, 50, Anchor::Start, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Imaging::canvasOffset(c.oldLength, c.newLength, c.anchor), c.offset)
            << c.oldLength << " -> " << c.newLength;
}

TEST(CanvasResize, ExpandingFillsAroundThePictureWithTheColour)
{
    const Picture picture = TestSupport::patternPicture(100, 100);
    const Picture wider
        = Imaging::resizeCanvas(picture, QSize(151, 100), Anchor::Centre, Anchor::Centre, qRgb(0, 128, 255));
    ASSERT_EQ(wider.size(), QSize(151, 100));
    // With the centre anchor the old picture spans x = 25 to 124, so columns 24 and 125 are the
    // first fill pixels on each side, and 0 and 150 are the outer edges.
    EXPECT_TRUE(TestSupport::picturesMatch(picture, wider.copy(QRect(25, 0, 100, 100))));
    for (int y : {0, 99})
        for (int x : {0, 24, 125, 150})
            EXPECT_EQ(wider.constRow(y)[x], qRgb(0, 128, 255)) << x << "," << y;
}

TEST(CanvasResize, ShrinkingToTheBottomRightKeepsTheBottomRightQuarter)
{
    const Picture picture = TestSupport::patternPicture(100, 100);
    const Picture quarter
        = Imaging::resizeCanvas(picture, QSize(50, 50), Anchor::End, Anchor::End, qRgb(0, 0, 0));
    EXPECT_TRUE(TestSupport::picturesMatch(picture.copy(QRect(50, 50, 50, 50)), quarter));
}

TEST(CanvasResize, TheFillIsOpaqueOnAPictureWithAlpha)
{
    const Picture picture(10, 10, true, qRgba(1, 2, 3, 40));
    const Picture taller
        = Imaging::resizeCanvas(picture, QSize(10, 20), Anchor::Start, Anchor::Start, qRgba(9, 8, 7, 0));
    ASSERT_TRUE(taller.hasAlpha());
    EXPECT_EQ(taller.constRow(5)[5], qRgba(1, 2, 3, 40));
    // The fill's alpha of 0 comes out as 255, while the old pixels keep their own alpha of 40.
    EXPECT_EQ(taller.constRow(15)[5], qRgba(9, 8, 7, 255));
    // A zero width gives an empty picture.
    EXPECT_TRUE(Imaging::resizeCanvas(picture, QSize(0, 20), Anchor::Start, Anchor::Start, 0).isEmpty());
}

} // namespace
