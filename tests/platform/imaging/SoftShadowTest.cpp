#include "platform/imaging/SoftShadow.h"
#include "platform/imaging/AlphaPlane.h"
#include "platform/imaging/Compositing.h"
#include "platform/imaging/GaussianAlphaBlur.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The shadow as the definition gives it: the whole grown alpha plane blurred at once, shifted,
// and the source laid over it where it is not transparent.
void expectBlurredGrownPlane(const Picture &source, const SoftShadow::Params &params, const Picture &result)
{
    const int grow = SoftShadow::growth(params.radius, params.offsetX, params.offsetY);
    const int margin = grow / 2;
    const int width = source.width() + grow;
    const int height = source.height() + grow;
    AlphaPlane plane(width, height, 0);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.constRow(y)[x];
            const bool key = params.transparentColour && (pixel & 0xffffffu) == (*params.transparentColour & 0xffffffu);
            plane.row(y + margin)[x + margin] = key ? 0 : qAlpha(pixel);
        }
    }
    AlphaPlane blurred = plane;
    GaussianAlphaBlur::blur(blurred, GaussianAlphaBlur::kernel(params.radius), 1);
    const QRgb shade = SoftShadow::shade(params.intensity, params.colour) & 0xffffffu;

    ASSERT_EQ(result.size(), QSize(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb expected;
            if (plane.at(x, y) != 0) {
                expected = (source.constRow(y - margin)[x - margin] & 0xffffffu) | (QRgb(plane.at(x, y)) << 24);
            } else {
                const int sx = x - params.offsetX;
                const int sy = y - params.offsetY;
                const int alpha = sx >= 0 && sy >= 0 && sx < width && sy < height ? blurred.at(sx, sy) : 0;
                expected = shade | (QRgb(alpha) << 24);
            }
            ASSERT_EQ(result.constRow(y)[x], expected) << "radius " << params.radius << " at " << x << "," << y;
        }
    }
}

} // namespace

TEST(SoftShadow, GrowthFollowsOffsetAndRadius)
{
    struct Case {
        double radius;
        int ox, oy, growth;
    };
    const Case cases[] = {
        {3, 3, 3, 21},   // the usual settings: 2 × 3 + 15
        {1, 1, 1, 7},    // the thin outline of a tear alone
        {10, 10, 10, 70},
        {2, 2, -5, 20},  // the larger offset counts, whatever its sign
        {2.9, 0, 0, 14}, // 5 × 2.9 = 14.5, truncated
        {0, 0, 0, 1},    // never less than 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(SoftShadow::growth(c.radius, c.ox, c.oy), c.growth) << c.radius << " " << c.ox << " " << c.oy;
}

TEST(SoftShadow, ShadeTableForBlackAtTenTimesDarkness)
{
    const int expected[10] = {230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    for (int dark = 1; dark <= 10; ++dark) {
        EXPECT_EQ(SoftShadow::shadeChannel(10 * dark, 0), expected[dark - 1]) << dark;
        EXPECT_EQ(SoftShadow::shade(10 * dark, qRgb(0, 0, 0)), qRgb(expected[dark - 1], expected[dark - 1],
                                                                    expected[dark - 1]));
    }
    // A coloured shadow adds its channels, capped at 255; out-of-range intensities stay in range.
    EXPECT_EQ(SoftShadow::shade(80, qRgb(100, 210, 0)), qRgb(151, 255, 51));
    EXPECT_EQ(SoftShadow::shadeChannel(150, 0), 0);
    EXPECT_EQ(SoftShadow::shadeChannel(-10, 0), 255);
}

TEST(SoftShadow, OpaquePictureCastsShiftedBlurredShade)
{
    // Offset 3, blur 3, darkness 8 on 100 × 80: grown by 21 to 121 × 101, picture at (10, 10).
    const Picture source = TestSupport::patternPicture(100, 80);
    const SoftShadow::Params params{3.0, 3, 3, qRgb(0, 0, 0), 80};
    const Picture result = SoftShadow::apply(source, params, 1);
    ASSERT_EQ(result.size(), QSize(121, 101));
    ASSERT_TRUE(result.hasAlpha());

    AlphaPlane expectedShadow(121, 101, 0);
    for (int y = 10; y < 90; ++y)
        std::fill(expectedShadow.row(y) + 10, expectedShadow.row(y) + 110, std::uint8_t(255));
    GaussianAlphaBlur::blur(expectedShadow, GaussianAlphaBlur::kernel(3.0), 1);

    for (int y = 0; y < 101; ++y) {
        for (int x = 0; x < 121; ++x) {
            const QRgb pixel = result.image().pixel(x, y);
            if (x >= 10 && x < 110 && y >= 10 && y < 90) {
                ASSERT_EQ(pixel, source.image().pixel(x - 10, y - 10) | 0xff000000u) << x << "," << y;
                continue;
            }
            const bool shifted = x - 3 >= 0 && y - 3 >= 0;
            const int alpha = shifted ? expectedShadow.at(x - 3, y - 3) : 0;
            ASSERT_EQ(pixel, qRgba(51, 51, 51, alpha)) << x << "," << y;
        }
    }
    // The shadow lies to the lower right: darker beyond the right and bottom edges than
    // beyond the left and top ones.
    EXPECT_GT(qAlpha(result.image().pixel(111, 50)), 150);
    EXPECT_LT(qAlpha(result.image().pixel(8, 50)), 40);
    EXPECT_GT(qAlpha(result.image().pixel(60, 91)), 150);
    EXPECT_LT(qAlpha(result.image().pixel(60, 8)), 40);
    EXPECT_EQ(qAlpha(result.image().pixel(0, 0)), 0);

    // Two threads give the same picture.
    EXPECT_TRUE(TestSupport::picturesMatch(result, SoftShadow::apply(source, params, 2)));
}

TEST(SoftShadow, TransparentPixelsTakeTheShadeAndOthersAreKept)
{
    Picture source(40, 30, true, qRgba(10, 20, 30, 255));
    source.row(15)[20] = qRgba(1, 2, 3, 0);      // a hole: becomes shadow
    source.row(15)[21] = qRgba(200, 100, 50, 90); // half transparent: kept as it is
    const Picture result = SoftShadow::apply(source, {1.0, 1, 1, qRgb(0, 0, 0), 100}, 1);
    ASSERT_EQ(result.size(), QSize(47, 37));
    const QRgb hole = result.image().pixel(23, 18);
    EXPECT_EQ(hole & 0x00ffffffu, 0u);
    EXPECT_GT(qAlpha(hole), 0);
    EXPECT_LT(qAlpha(hole), 255);
    EXPECT_EQ(result.image().pixel(24, 18), qRgba(200, 100, 50, 90));
    EXPECT_EQ(result.image().pixel(3, 3), qRgba(10, 20, 30, 255));
}

TEST(SoftShadow, RefusesAGrownSizeBeyondThePixelLimit)
{
    const std::int64_t limit = Picture::pixelLimit();
    Picture::setPixelLimit(100 * 100);
    const Picture source(90, 90);
    EXPECT_TRUE(SoftShadow::apply(source, {3.0, 3, 3, qRgb(0, 0, 0), 80}).isEmpty());
    Picture::setPixelLimit(limit);
}

TEST(SoftShadow, MatchesTheBlurredGrownPlaneOnAnyThreadCount)
{
    // Runs of equal rows, rows that differ, holes and half-transparent pixels, a key colour,
    // and offsets either way: the row-by-row shadow must equal blurring the whole grown plane.
    Picture source(150, 260, true, qRgba(90, 90, 90, 255));
    for (int y = 0; y < 260; ++y) {
        QRgb *line = source.row(y);
        for (int x = 0; x < 150; ++x) {
            if (y > 200 && (x * 7 + y * 3) % 11 < 4)
                line[x] = qRgba(9, 9, 9, 0);
            else if (y > 120 && y < 140 && x > 100)
                line[x] = qRgba(200, 10, 10, (x * 5) & 255);
            else if (y % 50 == 7 && x % 13 == 0)
                line[x] = qRgb(17, 77, 177);
        }
    }
    const SoftShadow::Params cases[] = {
        {3.0, 3, 3, qRgb(0, 0, 0), 80, qRgb(17, 77, 177)},
        {10.0, -4, 6, qRgb(0, 0, 0), 50, std::nullopt},
        {1.0, 1, 1, qRgb(0, 0, 0), 100, qRgb(17, 77, 177)},
        {2.5, 0, -7, qRgb(30, 0, 0), 20, std::nullopt},
    };
    for (const SoftShadow::Params &params : cases) {
        const Picture one = SoftShadow::apply(source, params, 1);
        expectBlurredGrownPlane(source, params, one);
        for (int threads : {2, 3, 7})
            EXPECT_TRUE(TestSupport::picturesMatch(one, SoftShadow::apply(source, params, threads)))
                << "radius " << params.radius << ", " << threads << " threads";
    }
}

TEST(SoftShadow, RowsThatChangeInAFewPixelsMatchTheBlurredGrownPlane)
{
    // A torn edge: each row differs from the one above only where the edge moves, by a pixel
    // or several; in other bands of rows, a few pixels change at the left border or in the
    // middle; one row changes everywhere.
    Picture source(300, 120, true, qRgba(40, 120, 200, 255));
    for (int y = 0; y < 120; ++y) {
        QRgb *line = source.row(y);
        if (y < 50) {
            const int edge = 260 + (y * 7 % 23) - (y % 5 == 0 ? 9 : 0);
            std::fill(line + edge, line + 300, qRgba(0, 0, 0, 0));
        } else if (y < 80) {
            for (int x = 0; x < y % 6; ++x)
                line[x] = qRgba(0, 0, 0, (x * 40) & 255);
        } else if (y % 3 != 0) {
            line[150 + y % 7] = qRgba(5, 5, 5, 0);
        }
        if (y == 100)
            std::fill(line, line + 300, qRgba(1, 2, 3, 128));
    }
    const SoftShadow::Params cases[] = {
        {1.0, 1, 1, qRgb(0, 0, 0), 100, std::nullopt},
        {3.0, -3, 3, qRgb(0, 0, 0), 80, std::nullopt},
        {10.0, 3, -2, qRgb(20, 0, 40), 50, std::nullopt},
    };
    for (const SoftShadow::Params &params : cases) {
        for (int threads : {1, 3})
            expectBlurredGrownPlane(source, params, SoftShadow::apply(source, params, threads));
    }
}

TEST(SoftShadow, TransparentRunsAndFlatteningEqualPaintingTheKeyAndFlatteningAfter)
{
    // Runs that overlap, touch, reach past the edges and cover half-transparent pixels, on an
    // opaque and on a half-transparent picture: the runs count as the key colour would, and the
    // flattened result is the shadow flattened afterwards.
    const QRgb key = qRgb(17, 77, 177);
    PixelRuns runs;
    for (int y = 0; y < 90; ++y)
        runs.add(y, 100 - y % 7, 140);
    runs.add(10, 20, 30);
    runs.add(10, 25, 45);
    runs.add(10, 45, 50);
    runs.add(40, -5, 3);
    runs.add(89, 0, 300);
    runs.finish();
    for (const bool withAlpha : {false, true}) {
        Picture source = TestSupport::patternPicture(140, 90, withAlpha);
        source.row(50)[60] = key;
        Picture painted = source;
        for (int y = 0; y < 90; ++y)
            for (const PixelRuns::Span &run : runs.row(y))
                std::fill(
                    painted.row(y) + std::max(run.begin, 0), painted.row(y) + std::min(run.end, 140), key);
        for (const double radius : {1.0, 3.0}) {
            SoftShadow::Params params {radius, 2, 3, qRgb(0, 0, 0), 80, key};
            Picture expected = SoftShadow::apply(painted, params, 1);
            Compositing::flattenOntoWhite(expected, 1);
            params.transparentRuns = &runs;
            params.flattenOntoWhite = true;
            for (int threads : {1, 2, 3})
                EXPECT_TRUE(TestSupport::picturesMatch(expected, SoftShadow::apply(source, params, threads)))
                    << "alpha " << withAlpha << ", radius " << radius << ", " << threads << " threads";
        }
    }
}

TEST(PixelRuns, MergesRunsThatOverlapOrTouchAndKeepsRowsApart)
{
    PixelRuns spans;
    spans.add(5, 10, 20);
    spans.add(3, 0, 4);
    spans.add(5, 20, 25); // touches the first
    spans.add(5, 30, 31);
    spans.add(5, 12, 14); // inside the first
    spans.add(7, 9, 9); // empty
    spans.finish();
    struct Case {
        int row;
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        {2, {}},
        {3, {{0, 4}}},
        {4, {}},
        {5, {{10, 25}, {30, 31}}},
        {6, {}},
        {7, {}},
        {-1, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> runs;
        for (const PixelRuns::Span &span : spans.row(c.row))
            runs.emplace_back(span.begin, span.end);
        EXPECT_EQ(runs, c.runs) << "row " << c.row;
    }
}
