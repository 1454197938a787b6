/*
 * Checks the colour adjustments: channel offsets, contrast, gamma and HSL. The shared cases table
 * holds, for each adjustment, a function that applies it to a region, the colour before and the
 * colour expected after. The tests run the table on single-colour pictures, then on an elliptical
 * area of a large picture to check that only that area changes and alpha survives, and finally
 * check the progress callback.
 */
#include "platform/imaging/ColourAdjust.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each adjustment applied to one pixel, with the result worked out by hand from the formula.
struct Case {
    const char *what;
    // Receives the picture to change and the area inside it, so the same case can run on a whole
    // picture or on an ellipse.
    void (*adjust)(Picture &, const QRegion &);
    QRgb before;
    QRgb after;
};

// Offsets add and then clamp, so 200 + 100 stops at 255, 200 − 255 stops at 0 and 50 + 255 stops
// at 255. Contrast −100 makes every channel 128, and contrast 0 changes nothing. Saturation −100
// keeps the lightness, so the grey is (200 + 50) / 2 = 125. Lightness −100 gives black.
const Case cases[] = {
    {"brightness +100", [](Picture &p, const QRegion &a) { Imaging::addOffsets(p, a, 100, 100, 100); },
        qRgb(200, 100, 50), qRgb(255, 200, 150)},
    {"offsets per channel", [](Picture &p, const QRegion &a) { Imaging::addOffsets(p, a, -255, 30, 255); },
        qRgb(200, 100, 50), qRgb(0, 130, 255)},
    // C = 127.5, F = 259 × 382.5 / (255 × 131.5) = 2.954: 140 → 163.45, 100 → 45.28, 200 → 340.7.
    {"contrast +50", [](Picture &p, const QRegion &a) { Imaging::adjustContrast(p, a, 50); },
        qRgb(140, 100, 200), qRgb(163, 45, 255)},
    {"contrast -100", [](Picture &p, const QRegion &a) { Imaging::adjustContrast(p, a, -100); },
        qRgb(0, 100, 255), qRgb(128, 128, 128)},
    {"contrast 0", [](Picture &p, const QRegion &a) { Imaging::adjustContrast(p, a, 0); }, qRgb(7, 128, 250),
        qRgb(7, 128, 250)},
    // 255 × (64 / 255)^(1/2) = 127.75; 255 × (128 / 255)^2 = 64.25; gamma 1 keeps the value.
    {"gamma per channel", [](Picture &p, const QRegion &a) { Imaging::adjustGamma(p, a, 2.0, 0.5, 1.0); },
        qRgb(64, 128, 33), qRgb(128, 64, 33)},
    // (200, 100, 50) is H 20°, S 0.6, L 0.4902. Half a turn gives H 200°.
    {"hue +100", [](Picture &p, const QRegion &a) { Imaging::adjustHsl(p, a, 100, 0, 0); },
        qRgb(200, 100, 50), qRgb(50, 150, 200)},
    {"saturation -100", [](Picture &p, const QRegion &a) { Imaging::adjustHsl(p, a, 0, -100, 0); },
        qRgb(200, 100, 50), qRgb(125, 125, 125)},
    // L 0.4902 + 0.5098 / 2 = 0.7451 with H 20°, S 0.6: C = 0.3059, m = 0.5922.
    {"lightness +50", [](Picture &p, const QRegion &a) { Imaging::adjustHsl(p, a, 0, 0, 50); },
        qRgb(200, 100, 50), qRgb(229, 177, 151)},
    {"lightness -100", [](Picture &p, const QRegion &a) { Imaging::adjustHsl(p, a, 0, 0, -100); },
        qRgb(200, 100, 50), qRgb(0, 0, 0)},
    {"neutral HSL", [](Picture &p, const QRegion &a) { Imaging::adjustHsl(p, a, 0, 0, 0); },
        qRgb(200, 100, 50), qRgb(200, 100, 50)},
};

TEST(ColourAdjust, HandComputedPixels)
{
    for (const Case &c : cases) {
        // A 3 × 2 picture filled with the before colour. All six of its pixels must come out as
        // the after colour.
        Picture picture(3, 2, false, c.before);
        c.adjust(picture, QRegion(picture.rect()));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(picture.constRow(y)[x], c.after)
                    << c.what << ": got " << qRed(picture.constRow(y)[x]) << ","
                    << qGreen(picture.constRow(y)[x]) << "," << qBlue(picture.constRow(y)[x]);
    }
}

TEST(ColourAdjust, OnlyTheAreaChangesAndAlphaIsKept)
{
    // An ellipse on a picture large enough to run on several threads.
    const Picture original = TestSupport::patternPicture(800, 600, true);
    const QRegion ellipse(QRect(100, 50, 500, 400), QRegion::Ellipse);
    // Each case starts from a fresh copy of the original, so earlier adjustments do not carry
    // over.
    for (const Case &c : cases) {
        Picture picture = original;
        c.adjust(picture, ellipse);
        // Sampling every seventh row and every fifth column keeps the check quick on 800 × 600.
        // Both inside and outside points are still hit.
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 5) {
                const QRgb before = original.constRow(y)[x];
                const QRgb after = picture.constRow(y)[x];
                // Alpha must be kept at every sampled point, even inside the ellipse. The colour
                // there may change.
                ASSERT_EQ(qAlpha(after), qAlpha(before)) << c.what;
                if (!ellipse.contains(QPoint(x, y))) {
                    ASSERT_EQ(after, before) << c.what << " at " << x << "," << y;
                }
            }
    }
}

TEST(ColourAdjust, ReportsProgressFromZeroToOneHundred)
{
    Picture picture = TestSupport::patternPicture(64, 64);
    std::vector<int> seen;
    // The callback collects each percentage reported. There must be at least three values, the
    // first 0 and the last 100, and they must never fall.
    Imaging::adjustHsl(
        picture, QRegion(picture.rect()), 10, 10, 10, [&](int percent) { seen.push_back(percent); });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

} // namespace
