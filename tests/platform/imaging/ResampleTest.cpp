/*
 * Tests Imaging::resample with nearest and linear filters on small pictures, where each expected
 * pixel can be worked out by hand. It also checks that a target size over Picture's pixel limit
 * yields an empty picture.
 */
#include "platform/imaging/Resample.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Imaging::ResampleFilter;

TEST(Resample, NearestEnlargesEachPixelIntoAHardEdgedBlock)
{
    const Picture source = TestSupport::patternPicture(13, 7);
    const Picture doubled = Imaging::resample(source, QSize(26, 14), ResampleFilter::Nearest);
    ASSERT_EQ(doubled.size(), QSize(26, 14));
    // At exactly 2×, target pixel x takes source column x / 2; for example x = 25 gives 12, the
    // last of 13 columns.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(doubled.constRow(y)[x], source.constRow(y / 2)[x / 2]) << x << "," << y;
}

TEST(Resample, NearestAtOneAndAHalfTakesThePixelEachCentreFallsIn)
{
    const Picture source = TestSupport::patternPicture(4, 2);
    const Picture enlarged = Imaging::resample(source, QSize(6, 3), ResampleFilter::Nearest);
    // Target centres 0.5, 1.5, ... over 1.5 fall in source columns 0, 1, 1, 2, 3, 3.
    const int columns[] = {0, 1, 1, 2, 3, 3};
    // Rows follow the same rule: centres 0.5, 1.5 and 2.5 divided by 1.5 give 0.33, 1 and 1.67, so
    // rows 0, 1 and 1.
    const int rows[] = {0, 1, 1};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(enlarged.constRow(y)[x], source.constRow(rows[y])[columns[x]]) << x << "," << y;
}

TEST(Resample, LinearKeepsAFlatPictureFlatAndBlendsBetweenNeighbours)
{
    Picture flat(5, 5, false, qRgb(10, 200, 77));
    const Picture smooth = Imaging::resample(flat, QSize(15, 15), ResampleFilter::Linear);
    EXPECT_TRUE(TestSupport::picturesMatch(Picture(15, 15, false, qRgb(10, 200, 77)), smooth));

    // Black beside white: the ends keep their colours, the middle runs between them.
    Picture pair(2, 1, false, qRgb(0, 0, 0));
    pair.row(0)[1] = qRgb(255, 255, 255);
    const Picture ramp = Imaging::resample(pair, QSize(8, 1), ResampleFilter::Linear);
    EXPECT_EQ(ramp.constRow(0)[0], qRgb(0, 0, 0));
    EXPECT_EQ(ramp.constRow(0)[7], qRgb(255, 255, 255));
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(qRed(ramp.constRow(0)[x]), qRed(ramp.constRow(0)[x - 1])) << x;
    EXPECT_GT(qRed(ramp.constRow(0)[3]), 0);
    EXPECT_LT(qRed(ramp.constRow(0)[4]), 255);
}

TEST(Resample, ATargetBeyondThePictureLimitGivesNothing)
{
    const std::int64_t limit = Picture::pixelLimit();
    // The pixel limit is global state. Lowering it to 1000 makes the 3600-pixel target too large,
    // and it is restored before the check so that a failure cannot leave the lower limit in place
    // for later tests.
    Picture::setPixelLimit(1000);
    const Picture tooLarge = Imaging::resample(TestSupport::patternPicture(20, 20), QSize(60, 60), ResampleFilter::Linear);
    Picture::setPixelLimit(limit);
    EXPECT_TRUE(tooLarge.isEmpty());
}

} // namespace
