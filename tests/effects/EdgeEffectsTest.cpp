#include "effects/EdgeEffects.h"
#include "effects/Watermark.h"
#include "platform/codecs/Codecs.h"
#include "platform/imaging/GaussianAlphaBlur.h"

#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr QRgb White = 0xffffffffu;
constexpr QRgb Key = DefaultEffectsKeyColor;

// A light picture with a few coloured bands, so a misplaced pixel shows in a golden picture.
Picture samplePicture(int width, int height)
{
    Picture picture(width, height, false, qRgb(236, 236, 230));
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < width; ++x) {
            if (x % 40 < 6)
                line[x] = qRgb(40, 110, 200);
            else if (y % 30 < 4)
                line[x] = qRgb(200, 60, 40);
        }
    }
    return picture;
}

QRgb at(const Picture &picture, int x, int y)
{
    return picture.image().pixel(x, y);
}

int flattenedChannel(int channel, int alpha)
{
    return 255 - (((255 - channel) * alpha + 255) >> 8);
}

EdgeEffectParams shadowParams(int offset, int blur, int dark)
{
    EdgeEffectParams params;
    params.shadowOffset = offset;
    params.shadowBlur = blur;
    params.shadowDark = dark;
    return params;
}

EdgeEffectParams tearParams(int size, int sides)
{
    EdgeEffectParams params;
    params.tornDepth = size;
    params.tornSides = sides;
    return params;
}

EdgeEffectParams watermarkParams(int pos, int x, int y, int opacity)
{
    EdgeEffectParams params;
    params.watermarkPos = pos;
    params.watermarkX = x;
    params.watermarkY = y;
    params.watermarkOpacity = opacity;
    return params;
}

} // namespace

TEST(TearDepths, StartAtSizePlusEightAndShrinkToFit)
{
    struct Case {
        QSize size;
        int tornDepth, sides, bottom, right;
    };
    const Case cases[] = {
        {{200, 100}, 10, 1, 18, 0},
        {{200, 100}, 10, 2, 0, 18},
        {{40, 200}, 30, 3, 38, 30},  // the right side keeps shrinking from what the bottom left
        {{200, 35}, 30, 3, 25, 25},  // bottom held to 35 − 10, the right inherits it
        {{29, 100}, 10, 3, 0, 0},    // too narrow to tear
        {{100, 29}, 10, 3, 0, 0},
        {{30, 30}, 1, 3, 9, 9},
        {{200, 100}, 10, 0, 0, 0},   // no side: no tear
        {{200, 100}, 10, 4, 0, 0},
        {{200, 100}, 0, 3, 0, 0},
    };
    for (const Case &c : cases) {
        const TearDepths depths = tearDepths(c.size, c.tornDepth, c.sides);
        EXPECT_EQ(depths.bottom, c.bottom) << c.size.width() << "x" << c.size.height() << " sides " << c.sides;
        EXPECT_EQ(depths.right, c.right) << c.size.width() << "x" << c.size.height() << " sides " << c.sides;
    }
}

TEST(ApplyEdgeEffects, ShadowGrowsThePictureAndFallsToTheLowerRight)
{
    // Offset 3, blur 3, darkness 8 on 100 × 80: 121 × 101 with the picture at (10, 10), the
    // shade 51 blended onto white by the blurred, shifted alpha.
    const Picture source = samplePicture(100, 80);
    Picture picture = source;
    ASSERT_TRUE(ApplyEdgeEffects(picture, shadowParams(3, 3, 8)).ok());
    ASSERT_EQ(picture.size(), QSize(121, 101));
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_TRUE(TestSupport::picturesMatch(source, picture.copy(QRect(10, 10, 100, 80))));

    AlphaPlane shadow(121, 101, 0);
    for (int y = 10; y < 90; ++y)
        std::fill(shadow.row(y) + 10, shadow.row(y) + 110, std::uint8_t(255));
    GaussianAlphaBlur::blur(shadow, GaussianAlphaBlur::kernel(3.0), 1);
    for (const QPoint p : {QPoint(111, 50), QPoint(115, 95), QPoint(60, 92), QPoint(5, 50), QPoint(120, 100), QPoint(112, 12)}) {
        const int alpha = shadow.at(p.x() - 3, p.y() - 3);
        const int grey = flattenedChannel(51, alpha);
        EXPECT_EQ(at(picture, p.x(), p.y()), qRgb(grey, grey, grey)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(at(picture, 0, 0), White);
    EXPECT_EQ(at(picture, 120, 0), White);
    EXPECT_LT(qRed(at(picture, 111, 50)), 150);
    EXPECT_GT(qRed(at(picture, 8, 50)), 230);
    EXPECT_TRUE(matchesGolden(picture, QStringLiteral("shadow-3-3-8-on-100x80")));
}

TEST(ApplyEdgeEffects, TearAloneRemovesTheStripAndDrawsAThinOutline)
{
    // Bottom tear of size 10 on 200 × 100: D = 18; the picture grows by 7 to 207 × 107 with
    // the picture at (3, 3).
    const Picture source = samplePicture(200, 100);
    Picture picture = source;
    ASSERT_TRUE(ApplyEdgeEffects(picture, tearParams(10, 1)).ok());
    ASSERT_EQ(picture.size(), QSize(207, 107));

    // Above the strip nothing changes.
    EXPECT_TRUE(TestSupport::picturesMatch(source.copy(QRect(0, 0, 200, 82)), picture.copy(QRect(3, 3, 200, 82))));
    // The tear line stays at least 6 rows above the bottom: those rows are gone (white, but
    // for the thin line's fringe right under the line).
    int white = 0;
    for (int y = 97; y < 103; ++y)
        for (int x = 3; x < 203; ++x)
            white += at(picture, x, y) == White;
    EXPECT_GT(white, 1000);
    // A thin dark line runs down the right edge, and along the tear below the picture.
    EXPECT_LT(qRed(at(picture, 203, 40)), 200);
    EXPECT_GT(qRed(at(picture, 205, 40)), qRed(at(picture, 203, 40)));
    EXPECT_GE(qRed(at(picture, 206, 40)), 250);
    int darkUnderTear = 0;
    for (int x = 3; x < 203; ++x)
        for (int y = 85; y < 103; ++y)
            darkUnderTear += qRed(at(picture, x, y)) < 180 && qBlue(at(picture, x, y)) < 180;
    EXPECT_GT(darkUnderTear, 150);
    // Nothing is left of the key colour.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_NE(at(picture, x, y) & 0xffffffu, Key & 0xffffffu);
    EXPECT_TRUE(matchesGolden(picture, QStringLiteral("tear-bottom-10-seed-0-on-200x100")));
}

TEST(ApplyEdgeEffects, BothSidesTornUseTheShrunkenDepth)
{
    // 40 × 200, size 30 on both sides: the bottom strip is 38 deep, the right one 30, so
    // columns 0..9 keep their pixels down to row 161 and column 39 is torn off everywhere.
    const Picture source = samplePicture(40, 200);
    Picture picture = source;
    ASSERT_TRUE(ApplyEdgeEffects(picture, tearParams(30, 3)).ok());
    ASSERT_EQ(picture.size(), QSize(47, 207));
    EXPECT_TRUE(TestSupport::picturesMatch(source.copy(QRect(0, 0, 10, 162)), picture.copy(QRect(3, 3, 10, 162))));
    int kept = 0;
    for (int y = 0; y < 200; ++y)
        kept += at(picture, 3 + 39, 3 + y) == source.image().pixel(39, y);
    EXPECT_EQ(kept, 0);
    for (int x = 0; x < 40; ++x)
        EXPECT_NE(at(picture, 3 + x, 3 + 199), source.image().pixel(x, 199)) << x;
    EXPECT_TRUE(matchesGolden(picture, QStringLiteral("tear-both-30-seed-0-on-40x200")));
}

TEST(ApplyEdgeEffects, FixedSeedRepeatsTheTearAndTheClockDoesNot)
{
    const Picture source = samplePicture(300, 120);
    Picture first = source;
    Picture second = source;
    ASSERT_TRUE(ApplyEdgeEffects(first, tearParams(10, 3)).ok());
    ASSERT_TRUE(ApplyEdgeEffects(second, tearParams(10, 3)).ok());
    EXPECT_TRUE(first == second);

    EdgeEffectParams random = tearParams(10, 3);
    random.randomTear = true;
    bool differs = false;
    for (int attempt = 0; attempt < 5 && !differs; ++attempt) {
        Picture a = source;
        Picture b = source;
        ASSERT_TRUE(ApplyEdgeEffects(a, random).ok());
        // The clock seed counts milliseconds.
        QThread::msleep(3);
        ASSERT_TRUE(ApplyEdgeEffects(b, random).ok());
        differs = !(a == b);
    }
    EXPECT_TRUE(differs);
}

TEST(ApplyEdgeEffects, KeyColouredPixelsCountAsOutside)
{
    // With the shadow 10 away and a blur of 1, nothing of the shadow reaches the top-left
    // corner: a key-coloured pixel there turns plain white. One in the middle turns into the
    // shadow, which the picture around it casts over it.
    Picture picture = samplePicture(60, 50);
    picture.row(0)[0] = Key;
    picture.row(25)[30] = Key;
    ASSERT_TRUE(ApplyEdgeEffects(picture, shadowParams(10, 1, 8)).ok());
    const int margin = (2 * 10 + 5) / 2;
    EXPECT_EQ(at(picture, margin, margin), White);
    const QRgb middle = at(picture, margin + 30, margin + 25);
    EXPECT_EQ(qRed(middle), qGreen(middle));
    EXPECT_EQ(qRed(middle), qBlue(middle));
    EXPECT_LT(qRed(middle), 255);
    EXPECT_EQ(at(picture, margin + 31, margin + 25), qRgb(236, 236, 230));
}

TEST(ApplyEdgeEffects, WatermarkPlacementAndGrowth)
{
    const Picture source = samplePicture(200, 100);
    const Picture mark(20, 10, false, qRgb(255, 0, 0));
    struct Case {
        const char *name;
        int pos, x, y;
        QSize size;      // of the result
        QPoint picture;  // where the source landed
        QPoint mark;     // where the watermark landed
    };
    const Case cases[] = {
        {"bottom right, 35 inside", 6, -35, -35, {200, 100}, {0, 0}, {145, 55}},
        {"20 beyond the right edge", 6, 20, 0, {220, 100}, {0, 0}, {200, 90}},
        {"beyond left and top", 0, -5, -3, {205, 103}, {5, 3}, {0, 0}},
        {"top centre", 1, 0, 0, {200, 100}, {0, 0}, {90, 0}},
        {"top right", 2, 0, 0, {200, 100}, {0, 0}, {180, 0}},
        {"centre", 3, 0, 0, {200, 100}, {0, 0}, {90, 45}},
        {"bottom left", 4, 0, 0, {200, 100}, {0, 0}, {0, 90}},
        {"bottom centre", 5, 0, 0, {200, 100}, {0, 0}, {90, 90}},
        {"position out of range counts as bottom right", 9, 0, 0, {200, 100}, {0, 0}, {180, 90}},
        {"negative position too", -1, 0, 0, {200, 100}, {0, 0}, {180, 90}},
    };
    for (const Case &c : cases) {
        Picture picture = source;
        ASSERT_TRUE(ApplyEdgeEffects(picture, watermarkParams(c.pos, c.x, c.y, 10), mark).ok()) << c.name;
        ASSERT_EQ(picture.size(), c.size) << c.name;
        const QRect markRect(c.mark, mark.size());
        const QRect sourceRect(c.picture, source.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb expected = markRect.contains(x, y)     ? qRgb(255, 0, 0)
                                      : sourceRect.contains(x, y) ? source.image().pixel(x - c.picture.x(), y - c.picture.y())
                                                                  : White;
                ASSERT_EQ(at(picture, x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(ApplyEdgeEffects, WatermarkOpacity)
{
    // A black watermark with one half-transparent pixel over white.
    Picture mark(2, 1, true, qRgba(0, 0, 0, 255));
    mark.row(0)[1] = qRgba(0, 0, 0, 128);
    struct Case {
        int opacity;
        int opaquePixel, halfPixel; // resulting grey levels; 255 = no watermark
    };
    const Case cases[] = {
        {10, 0, 127},  // own alpha 128 wins under the cap 255
        {5, 127, 127}, // cap 128
        {3, 179, 179}, // cap 76: 255 × 179 / 255
        {1, 229, 229}, // cap 26
        {0, 255, 255}, // outside 1..10: no watermark
        {11, 255, 255},
    };
    for (const Case &c : cases) {
        Picture picture(10, 10, false, qRgb(255, 255, 255));
        ASSERT_TRUE(ApplyEdgeEffects(picture, watermarkParams(0, 0, 0, c.opacity), mark).ok());
        EXPECT_EQ(at(picture, 0, 0), qRgb(c.opaquePixel, c.opaquePixel, c.opaquePixel)) << c.opacity;
        EXPECT_EQ(at(picture, 1, 0), qRgb(c.halfPixel, c.halfPixel, c.halfPixel)) << c.opacity;
    }
    const int limits[] = {26, 51, 76, 102, 128, 153, 178, 204, 230, 255};
    for (int opacity = 1; opacity <= 10; ++opacity)
        EXPECT_EQ(Watermark::opacityLimit(opacity), limits[opacity - 1]) << opacity;
}

TEST(ApplyEdgeEffects, WatermarkGoesOverTheShadowedCanvas)
{
    // The preset position is reckoned on the grown picture: bottom right of 121 × 101.
    Picture picture = samplePicture(100, 80);
    const Picture mark(10, 10, false, qRgb(0, 200, 0));
    EdgeEffectParams params = shadowParams(3, 3, 8);
    params.watermarkPos = 6;
    params.watermarkOpacity = 10;
    ASSERT_TRUE(ApplyEdgeEffects(picture, params, mark).ok());
    ASSERT_EQ(picture.size(), QSize(121, 101));
    EXPECT_EQ(at(picture, 111, 91), qRgb(0, 200, 0));
    EXPECT_EQ(at(picture, 120, 100), qRgb(0, 200, 0));
    EXPECT_NE(at(picture, 110, 90), qRgb(0, 200, 0));
}

TEST(ApplyEdgeEffects, WatermarkFromAFile)
{
    QTemporaryDir dir;
    EdgeEffectParams params = watermarkParams(0, 0, 0, 10);
    params.watermarkFile = dir.filePath(QStringLiteral("missing.bmp"));
    Picture picture(20, 20, false, qRgb(255, 255, 255));
    ASSERT_TRUE(ApplyEdgeEffects(picture, params).ok());
    EXPECT_EQ(at(picture, 0, 0), White);

    // Written and read by our own codecs, as the program does.
    const QString path = dir.filePath(QStringLiteral("mark.bmp"));
    FormatParams format;
    format.fileType = FileType::Bmp;
    if (!Codecs::writeFile(path, Picture(4, 4, false, qRgb(0, 0, 255)), format).ok())
        GTEST_SKIP() << "no BMP writer yet";
    params.watermarkFile = path;
    ASSERT_TRUE(ApplyEdgeEffects(picture, params).ok());
    EXPECT_EQ(at(picture, 0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(at(picture, 3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(at(picture, 4, 4), White);
}

TEST(ApplyEdgeEffects, ResultIsOpaqueAndKeepsTheResolution)
{
    Picture picture(50, 40, true, qRgba(10, 20, 30, 0));
    picture.setDpi(120, 144);
    ASSERT_TRUE(ApplyEdgeEffects(picture, shadowParams(2, 2, 5)).ok());
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_EQ(picture.dpiX(), 120);
    EXPECT_EQ(picture.dpiY(), 144);
    // An incoming alpha plane is dropped first: the colours count, not their alpha.
    EXPECT_EQ(at(picture, 30, 30), qRgb(10, 20, 30));
}

TEST(ApplyEdgeEffects, LongEdgeBeyondTheVertexLimitStillTearsCleanly)
{
    // A right tear along 130,000 rows needs more than 50,000 vertices; the path is cut short
    // and the rest of the edge torn straight, never leaving the strip.
    Picture picture(32, 130000, false, qRgb(200, 200, 200));
    ASSERT_TRUE(ApplyEdgeEffects(picture, tearParams(10, 2)).ok());
    ASSERT_EQ(picture.size(), QSize(39, 130007));
    // D = min(32 − 10, 18) = 18: columns left of 32 − 18 are never touched, the last column
    // is always torn off.
    for (int y = 0; y < 130000; y += 97) {
        ASSERT_EQ(at(picture, 3 + 13, 3 + y), qRgb(200, 200, 200)) << y;
        ASSERT_NE(at(picture, 3 + 31, 3 + y), qRgb(200, 200, 200)) << y;
    }
}

TEST(ApplyEdgeEffects, NothingToDoLeavesColoursAlone)
{
    const Picture source = samplePicture(64, 48);
    Picture picture = source;
    ASSERT_TRUE(ApplyEdgeEffects(picture, EdgeEffectParams{}).ok());
    EXPECT_TRUE(picture == source);
}

TEST(ApplyEdgeEffects, TooLargeAResultLeavesThePictureAsItWas)
{
    const Picture source = samplePicture(100, 100);
    const std::int64_t limit = Picture::pixelLimit();
    Picture::setPixelLimit(110 * 110);
    Picture shadowed = source;
    EXPECT_FALSE(ApplyEdgeEffects(shadowed, shadowParams(3, 3, 8)).ok()); // would be 121 × 121
    EXPECT_TRUE(shadowed == source);
    Picture marked = source;
    EXPECT_FALSE(ApplyEdgeEffects(marked, watermarkParams(6, 30, 0, 10), Picture(10, 10)).ok());
    EXPECT_TRUE(marked == source);
    Picture::setPixelLimit(limit);
}
