/*
 * Checks the Lanczos-3 resampler against a reference written here in double precision. The
 * reference builds the taps for each axis, multiplies them, weights colours by alpha and rounds
 * once at the end. The parameterised cases cover shrinking, enlarging, mixed ratios and alpha for
 * one to three threads. Further tests cover a rendered screenshot, exact agreement across thread
 * counts, a thin line's ringing, transparent neighbours, progress reports and empty sizes.
 */
#include "platform/imaging/Lanczos.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The textbook definition, evaluated directly in double precision for every target pixel: the
// 2D kernel is the product of the two axes' kernels, stretched by the scale when shrinking,
// edge pixels repeated, weights normalised, colours weighted by alpha.
double kernel(double x)
{
    // At zero the product of the two sinc terms tends to 1. From three onward the kernel is zero.
    if (std::abs(x) < 1e-12)
        return 1;
    if (std::abs(x) >= 3)
        return 0;
    const double px = std::numbers::pi * x;
    // This is sinc(x) × sinc(x / 3) with the pi factors combined: sin(πx) / πx times 3 sin(πx / 3)
    // / πx.
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

std::vector<std::pair<int, double>> taps(int i, int sourceLength, int targetLength)
{
    // centre maps the middle of target pixel i back to source coordinates. For 40 → 60 the scale
    // is 0.667, so pixel 0 centres at −0.167.
    const double scale = double(sourceLength) / targetLength;
    // When shrinking, the kernel is stretched by the scale so it covers every source pixel feeding
    // the target pixel. When enlarging it keeps its width of three.
    const double stretch = std::max(1.0, scale);
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<std::pair<int, double>> result;
    double sum = 0;
    for (int k = int(std::floor(centre - 3 * stretch)); k <= int(std::ceil(centre + 3 * stretch)); ++k) {
        const double w = kernel((k - centre) / stretch);
        // Taps outside the source clamp to the border pixel, which then counts once for each such
        // tap.
        result.emplace_back(std::clamp(k, 0, sourceLength - 1), w);
        sum += w;
    }
    // Dividing by the sum makes the weights add up to 1 even where the kernel is cut off.
    for (auto &tap : result)
        tap.second /= sum;
    return result;
}

Picture reference(const Picture &source, QSize size)
{
    Picture out(size.width(), size.height(), source.hasAlpha());
    for (int y = 0; y < size.height(); ++y) {
        const auto ys = taps(y, source.height(), size.height());
        for (int x = 0; x < size.width(); ++x) {
            const auto xs = taps(x, source.width(), size.width());
            double c[3] = {}, a = 0;
            for (const auto &[sy, wy] : ys)
                for (const auto &[sx, wx] : xs) {
                    const QRgb p = source.constRow(sy)[sx];
                    // Colours are weighted by alpha, so a transparent pixel adds nothing to the
                    // colour. Without alpha every pixel weighs 255.
                    const double w = wx * wy * (source.hasAlpha() ? qAlpha(p) : 255);
                    c[0] += w * qRed(p);
                    c[1] += w * qGreen(p);
                    c[2] += w * qBlue(p);
                    a += w;
                }
            auto level = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            // Colour is divided back by the total weight. Because the weights sum to 1, a is
            // already the output alpha. Under 0.5 the pixel becomes transparent zero.
            out.row(y)[x] = a < 0.5 ? 0
                                    : qRgba(level(c[0] / a), level(c[1] / a), level(c[2] / a),
                                        source.hasAlpha() ? level(a) : 255);
        }
    }
    return out;
}

struct Case {
    QSize source;
    QSize target;
    bool alpha;
};

// Lets gtest name each parameter case by its sizes in failure messages.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.source.width() << "x" << c.source.height() << " to " << c.target.width() << "x"
        << c.target.height() << (c.alpha ? " with alpha" : "");
}

class Lanczos3AgainstReference : public testing::TestWithParam<Case> { };

TEST_P(Lanczos3AgainstReference, AgreesWithinOneLevelPerChannel)
{
    const Case c = GetParam();
    const Picture source = TestSupport::patternPicture(c.source.width(), c.source.height(), c.alpha);
    const Picture expected = reference(source, c.target);
    for (int threads : {1, 2, 3}) {
        // The empty braces pass no progress callback. The thread count comes after it.
        const Picture actual = Imaging::resampleLanczos3(source, c.target, {}, threads);
        ASSERT_EQ(actual.hasAlpha(), c.alpha);
        // The reference and the resampler may differ by one level in each channel.
        EXPECT_TRUE(TestSupport::picturesMatch(expected, actual, 1)) << "threads " << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Lanczos3AgainstReference,
    testing::Values(Case {{40, 30}, {20, 15}, false}, // half
        Case {{40, 30}, {60, 45}, false}, // one and a half
        Case {{37, 23}, {11, 50}, false}, // shrink one way, grow the other
        Case {{50, 40}, {7, 5}, false}, // strong shrink: wide support
        Case {{5, 4}, {13, 9}, false}, // fewer pixels than taps
        Case {{30, 20}, {45, 13}, true})); // alpha plane

TEST(Lanczos3, AgreesWithTheReferenceOnARenderedScreenshot)
{
    // Text and hard edges, where the kernel's overshoot is largest.
    const Picture shot(QImage(TestSupport::dataPath(QStringLiteral("effects/caption-bar-centred-top.png"))));
    ASSERT_FALSE(shot.isEmpty());
    // Three target sizes of the same screenshot, each compared with the reference within one
    // level.
    for (QSize target : {QSize(130, 77), QSize(190, 112), QSize(390, 230)})
        EXPECT_TRUE(
            TestSupport::picturesMatch(reference(shot, target), Imaging::resampleLanczos3(shot, target), 1))
            << target.width() << "x" << target.height();
}

TEST(Lanczos3, ResultDoesNotDependOnTheThreadCount)
{
    const Picture source = TestSupport::patternPicture(300, 900);
    const Picture one = Imaging::resampleLanczos3(source, QSize(450, 1350), {}, 1);
    // Results must be identical, not just close, for 1, 2 and 4 threads.
    EXPECT_EQ(one, Imaging::resampleLanczos3(source, QSize(450, 1350), {}, 2));
    EXPECT_EQ(one, Imaging::resampleLanczos3(source, QSize(450, 1350), {}, 4));
}

TEST(Lanczos3, OnePixelLineSurvivesOneAndAHalfTimesWithOnlyTheKernelsOwnRinging)
{
    // A white picture with a one-pixel black column at x = 20.
    Picture source(40, 20, false, qRgb(255, 255, 255));
    for (int y = 0; y < 20; ++y)
        source.row(y)[20] = qRgb(0, 0, 0);
    const Picture enlarged = Imaging::resampleLanczos3(source, QSize(60, 30));
    EXPECT_TRUE(TestSupport::picturesMatch(reference(source, QSize(60, 30)), enlarged, 1));
    const QRgb *row = enlarged.constRow(15);
    // Source column 20 lands on target centre 30.25: the darkest pixel stays clearly dark, and
    // beyond the kernel's reach of three source pixels the background is untouched.
    EXPECT_LT(qRed(*std::min_element(row, row + 60, [](QRgb a, QRgb b) { return qRed(a) < qRed(b); })), 100);
    for (int x = 0; x < 60; ++x)
        if (std::abs(x - 30.25) > 5.5) {
            EXPECT_EQ(row[x], qRgb(255, 255, 255)) << x;
        }
}

TEST(Lanczos3, TransparentPixelsLendNoColourToTheirNeighbours)
{
    // Red beside fully transparent black: shrinking mixes their opacity, never their colours.
    Picture source(8, 2, true, qRgba(0, 0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.row(y)[x] = qRgba(255, 0, 0, 255);
    // 8 × 2 to 4 × 1 halves each way, so the left target pixels draw mostly on red and the right
    // ones on transparent.
    const Picture half = Imaging::resampleLanczos3(source, QSize(4, 1));
    for (int x = 0; x < 4; ++x) {
        const QRgb p = half.constRow(0)[x];
        if (qAlpha(p) > 0) {
            // Any pixel with some opacity must be pure red. Black from the transparent side must
            // never leak in.
            EXPECT_EQ(qRgb(qRed(p), qGreen(p), qBlue(p)), qRgb(255, 0, 0)) << x;
        }
    }
    // The outer pixels must reach full opacity on the red side and full transparency on the other.
    EXPECT_EQ(qAlpha(half.constRow(0)[0]), 255);
    EXPECT_EQ(qAlpha(half.constRow(0)[3]), 0);
}

TEST(Lanczos3, ReportsProgressUpToOneHundredAndRefusesEmptySizes)
{
    std::vector<int> seen;
    const Picture source = TestSupport::patternPicture(64, 64);
    Imaging::resampleLanczos3(source, QSize(32, 32), [&](int percent) { seen.push_back(percent); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A zero dimension in the target, or an empty source, gives an empty picture.
    EXPECT_TRUE(Imaging::resampleLanczos3(source, QSize(0, 5)).isEmpty());
    EXPECT_TRUE(Imaging::resampleLanczos3(Picture(), QSize(5, 5)).isEmpty());
}

} // namespace
