/*
 * Checks Imaging::sharpen and Imaging::blur on tiny hand-worked pictures, and the integer weights
 * from Imaging::blurWeights. On a large patterned picture with alpha, it also checks that both
 * operations change pixels only inside the given region and keep alpha untouched.
 */
#include "platform/imaging/SharpenBlur.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A 3 × 3 grey 100 with a lighter centre; outside the picture the edge pixels repeat.
Picture spot(int centre)
{
    Picture picture(3, 3, false, qRgb(100, 100, 100));
    picture.row(1)[1] = qRgb(centre, centre, centre);
    return picture;
}

TEST(SharpenBlur, SharpenHandComputedPixels)
{
    // Intensity 3 gives factor 0.3 and 10 gives 1, and neighbourhood picks 4 or 8 neighbours. The
    // three after values are the red channel of the centre, the top side pixel and the top-left
    // corner.
    struct Case {
        int centreBefore, intensity, neighbourhood;
        int centreAfter, sideAfter, cornerAfter;
    } const cases[] = {
        // f = 0.3: centre 120 + 0.3 × (4 × 120 − 400) = 144; side 100 + 0.3 × (400 − 420) = 94.
        {120, 3, 4, 144, 94, 100},
        // Eight neighbours: centre 120 + 0.3 × 160 = 168; corners see the centre too.
        {120, 3, 8, 168, 94, 94},
        // The classic kernel overshoots and is clamped.
        {200, 10, 4, 255, 0, 100},
        {100, 7, 4, 100, 100, 100},
    };
    for (const Case &c : cases) {
        Picture picture = spot(c.centreBefore);
        Imaging::sharpen(picture, QRegion(picture.rect()), c.intensity, c.neighbourhood);
        EXPECT_EQ(qRed(picture.constRow(1)[1]), c.centreAfter) << c.intensity << "/" << c.neighbourhood;
        EXPECT_EQ(qRed(picture.constRow(0)[1]), c.sideAfter) << c.intensity << "/" << c.neighbourhood;
        // With four neighbours the corner stays 100, because none of them is the centre. With
        // eight neighbours the centre counts: 100 + 0.3 × (800 − 820) = 94.
        EXPECT_EQ(qRed(picture.constRow(0)[0]), c.cornerAfter) << c.intensity << "/" << c.neighbourhood;
    }
}

TEST(SharpenBlur, BlurWeightsFallToOneLevelAtTheRadius)
{
    for (int radius : {1, 3, 10}) {
        const std::vector<std::int32_t> w = Imaging::blurWeights(radius);
        ASSERT_EQ(int(w.size()), 2 * radius + 1);
        // The weights carry 16 fraction bits, so their sum must come to exactly 65536 for a flat
        // area to keep its value.
        EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), 65536);
        // exp(−r² / 2σ²) = 1/255 at the radius, by the choice of sigma.
        EXPECT_NEAR(double(w.front()) / w[std::size_t(radius)], 1.0 / 255, 0.0005) << radius;
        EXPECT_EQ(w.front(), w.back());
    }
    // Radius 1: sigma 0.3002, outer weights 65536 / 257 = 255.0 each.
    const std::vector<std::int32_t> one = Imaging::blurWeights(1);
    // The centre takes the rest, 65536 − 2 × 255 = 65026, which keeps the sum exact.
    EXPECT_EQ(one, (std::vector<std::int32_t> {255, 65026, 255}));
}

TEST(SharpenBlur, BlurSpreadsASpotSymmetricallyAndKeepsFlatAreasFlat)
{
    Picture picture(9, 9, false, qRgb(0, 0, 0));
    picture.row(4)[4] = qRgb(255, 255, 255);
    // A single white pixel blurred at radius 3 must spread evenly in all four directions and lose
    // brightness at the peak. The corner four pixels away in both directions lies beyond the
    // radius and stays black.
    Imaging::blur(picture, QRegion(picture.rect()), 3);
    const int peak = qRed(picture.constRow(4)[4]);
    EXPECT_LT(peak, 255);
    for (auto [dx, dy] : {std::pair {1, 0}, {0, 1}, {-1, 0}, {0, -1}})
        EXPECT_EQ(qRed(picture.constRow(4 + dy)[4 + dx]), qRed(picture.constRow(5)[4]));
    EXPECT_LT(qRed(picture.constRow(5)[4]), peak);
    EXPECT_EQ(picture.constRow(0)[0], qRgb(0, 0, 0));

    Picture flat(40, 30, false, qRgb(13, 200, 77));
    Imaging::blur(flat, QRegion(flat.rect()), 10);
    EXPECT_EQ(flat, Picture(40, 30, false, qRgb(13, 200, 77)));
}

TEST(SharpenBlur, OnlyTheAreaChangesAndAlphaIsKept)
{
    const Picture original = TestSupport::patternPicture(900, 700, true);
    const QRegion ellipse(QRect(100, 50, 600, 500), QRegion::Ellipse);
    for (bool blurring : {true, false}) {
        Picture picture = original;
        if (blurring)
            Imaging::blur(picture, ellipse, 3);
        else
            Imaging::sharpen(picture, ellipse, 3);
        int changed = 0;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 900; ++x) {
                const QRgb before = original.constRow(y)[x];
                const QRgb after = picture.constRow(y)[x];
                ASSERT_EQ(qAlpha(after), qAlpha(before));
                if (after != before) {
                    ASSERT_TRUE(ellipse.contains(QPoint(x, y))) << x << "," << y;
                    ++changed;
                }
            }
        // Over 1000 changed pixels shows the operation actually ran; the ellipse covers about
        // 235,000 pixels.
        EXPECT_GT(changed, 1000);
    }
}

} // namespace
