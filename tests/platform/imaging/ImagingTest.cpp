/*
 * Checks several picture operations against formulas written out here. These are quarter turns and
 * flips, sepia, grayscale and negative, setting alpha by colour range or by a reference image, and
 * the two view reductions: halving and area averaging. Most tests compare each pixel with its own
 * expected value over many sizes, colours or windows, so edge remainders and every channel value
 * get exercised. The area-average test uses random premultiplied pixels and an exact mean computed
 * in double precision.
 */
#include "platform/imaging/AlphaByColour.h"
#include "platform/imaging/ColourFilters.h"
#include "platform/imaging/RotateFlip.h"
#include "platform/imaging/ViewReduction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

TEST(RotateFlip, LeftThenRightRestoresExactly)
{
    for (bool alpha : {false, true}) {
        Picture p = patternPicture(37, 13, alpha);
        // The two resolutions differ so the test can see them swap when the picture turns.
        p.setDpi(72, 150);
        const Picture left = Imaging::rotateLeft(p);
        // A 37 × 13 picture turned left becomes 13 × 37, and the vertical resolution of 150
        // becomes the horizontal one.
        ASSERT_EQ(left.size(), QSize(13, 37));
        EXPECT_EQ(left.dpiX(), 150);
        // A left turn followed by a right turn, and the reverse, must give back a picture equal to
        // the original as == compares it.
        EXPECT_TRUE(Imaging::rotateRight(left) == p);
        EXPECT_TRUE(Imaging::rotateLeft(Imaging::rotateRight(p)) == p);
    }
}

TEST(RotateFlip, RotationsMatchAPixelByPixelTurnAtEverySize)
{
    // Small sizes for every edge case of the blocks of four, large ones for whole blocks and
    // several threads; heights that are multiples of 4 give aligned result rows, written with
    // non-temporal stores.
    const QSize sizes[] = {{1, 1}, {1, 9}, {9, 1}, {3, 5}, {4, 4}, {5, 7}, {8, 8}, {17, 6}, {600, 523}, {259, 1030},
                           {13, 12}, {301, 1024}, {7, 2052}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const Picture p = patternPicture(size.width(), size.height(), true);
        // The expected turns are built by hand. A left turn sends (x, y) to column y of row width
        // − 1 − x, and a right turn sends it to column height − 1 − y of row x.
        Picture left(size.height(), size.width(), true);
        Picture right(size.height(), size.width(), true);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                left.row(size.width() - 1 - x)[y] = p.constRow(y)[x];
                right.row(x)[size.height() - 1 - y] = p.constRow(y)[x];
            }
        }
        EXPECT_TRUE(Imaging::rotateLeft(p) == left);
        EXPECT_TRUE(Imaging::rotateRight(p) == right);
    }
}

TEST(RotateFlip, PixelsLandWhereExpected)
{
    // 3 × 2: a b c / d e f
    Picture p(3, 2);
    // Values 1 to 6 go in the low byte of opaque pixels, so the at helper can tell which source
    // pixel landed where.
    const QRgb v[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        p.row(i / 3)[i % 3] = 0xff000000u | v[i];
    auto at = [](const Picture &q, int x, int y) { return int(q.constRow(y)[x] & 0xff); };
    const Picture l = Imaging::rotateLeft(p); // c f / b e / a d
    EXPECT_EQ(at(l, 0, 0), 3);
    EXPECT_EQ(at(l, 1, 0), 6);
    EXPECT_EQ(at(l, 0, 2), 1);
    const Picture r = Imaging::rotateRight(p); // d a / e b / f c
    EXPECT_EQ(at(r, 0, 0), 4);
    EXPECT_EQ(at(r, 1, 0), 1);
    EXPECT_EQ(at(r, 1, 2), 3);
    const Picture h = Imaging::flipHorizontal(p);
    EXPECT_EQ(at(h, 0, 0), 3);
    EXPECT_EQ(at(h, 2, 1), 4);
    const Picture vf = Imaging::flipVertical(p);
    EXPECT_EQ(at(vf, 0, 0), 4);
    EXPECT_EQ(at(vf, 2, 1), 3);
    // Flipping twice in the same direction must return the original.
    EXPECT_TRUE(Imaging::flipHorizontal(h) == p);
    EXPECT_TRUE(Imaging::flipVertical(vf) == p);
}

TEST(SepiaTone, WorkedExamples)
{
    struct Case {
        QRgb in, out;
    };
    // Three fixed colours with their sepia results. The checks mask off alpha and compare colour
    // only.
    const Case cases[] = {
        {qRgb(255, 255, 255), qRgb(255, 230, 160)},
        {qRgb(0, 0, 0), qRgb(8, 8, 8)},
        {qRgb(128, 128, 128), qRgb(137, 121, 85)},
    };
    for (const Case &c : cases) {
        // The single-pixel function and the area version must agree on the same colour.
        EXPECT_EQ(Imaging::sepiaPixel(c.in) & 0xffffffu, c.out & 0xffffffu) << std::hex << c.in;
        Picture p(4, 4, false, c.in);
        Imaging::sepiaTone(p, QRect(1, 1, 2, 2));
        EXPECT_EQ(p.constRow(1)[1] & 0xffffffu, c.out & 0xffffffu);
        EXPECT_EQ(p.constRow(0)[0] & 0xffffffu, c.in & 0xffffffu); // outside untouched
    }
}

TEST(SepiaTone, ClipsTheAreaToThePicture)
{
    Picture p(3, 3, false, qRgb(0, 0, 0));
    // An area reaching far beyond the picture is clipped to it, so every pixel turns sepia,
    // including the far corner at (2, 2).
    Imaging::sepiaTone(p, QRect(-5, -5, 100, 100));
    EXPECT_EQ(p.constRow(2)[2] & 0xffffffu, qRgb(8, 8, 8) & 0xffffffu);
}

TEST(ColourFilters, GrayAndNegativeFollowTheRegionExactly)
{
    Picture p(10, 10, true, qRgba(200, 100, 50, 77));
    const QRegion ellipse(QRect(0, 0, 10, 10), QRegion::Ellipse);
    Imaging::grayscale(p, ellipse);
    // Grey uses integer weights 21, 71 and 8 over 100: (4200 + 7100 + 400) / 100 = 117, with the
    // alpha of 77 kept.
    const int g = (21 * 200 + 71 * 100 + 8 * 50) / 100;
    EXPECT_EQ(p.constRow(5)[5], qRgba(g, g, g, 77));
    EXPECT_EQ(p.constRow(0)[0], qRgba(200, 100, 50, 77)); // corner outside the ellipse
    // The negative inverts colour only: 255 − 200 = 55, 255 − 100 = 155 and 255 − 50 = 205, while
    // alpha stays 77.
    Imaging::negative(p, QRegion(0, 0, 1, 1));
    EXPECT_EQ(p.constRow(0)[0], qRgba(55, 155, 205, 77));
}

TEST(ColourFilters, GrayAndSepiaOfEveryColourFollowTheirFormulas)
{
    // Every red and green value, blue in steps of 15 and the alpha passing through.
    Picture p(256 * 18, 256, true);
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 256; ++r) {
            for (int b = 0; b < 18; ++b)
                p.row(g)[r * 18 + b] = qRgba(r, g, b * 15, (r + b) & 0xff);
        }
    }
    const Picture before = p;
    Picture sepia = p;
    Imaging::grayscale(p, QRegion(p.rect()));
    Imaging::sepiaTone(sepia, sepia.rect());
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb v = before.constRow(y)[x];
            const int gray = (21 * qRed(v) + 71 * qGreen(v) + 8 * qBlue(v)) / 100;
            // Grayscale must keep the alpha. Sepia must equal the single-pixel function applied to
            // the original pixel, alpha included.
            ASSERT_EQ(p.constRow(y)[x], qRgba(gray, gray, gray, qAlpha(v))) << x << ", " << y;
            ASSERT_EQ(sepia.constRow(y)[x], Imaging::sepiaPixel(v)) << x << ", " << y;
        }
    }
}

TEST(AlphaByColour, RangeAndReference)
{
    Picture p(4, 1, false, qRgb(10, 10, 10));
    p.row(0)[3] = qRgb(200, 200, 200);
    // Pixels whose colour lies between the low and high colours get alpha 0, so (10, 10, 10)
    // clears and (200, 200, 200) stays opaque. The opaque picture gains an alpha channel for this.
    Imaging::setAlphaForColourRange(p, QRegion(0, 0, 4, 1), qRgb(0, 0, 0), qRgb(100, 100, 100), 0);
    ASSERT_TRUE(p.hasAlpha());
    EXPECT_EQ(qAlpha(p.constRow(0)[0]), 0);
    EXPECT_EQ(qAlpha(p.constRow(0)[3]), 255);

    Picture q(3, 1, false, qRgb(1, 2, 3));
    QImage ref(3, 1, QImage::Format_RGB32);
    ref.fill(qRgb(17, 77, 177));
    ref.setPixel(1, 0, qRgb(0, 0, 0));
    // Pixels whose matching reference pixel equals the key colour become transparent. The one
    // black reference pixel leaves its pixel opaque with its colour unchanged.
    Imaging::clearAlphaWhereReferenceIs(q, ref, qRgb(17, 77, 177));
    EXPECT_EQ(qAlpha(q.constRow(0)[0]), 0);
    EXPECT_EQ(qAlpha(q.constRow(0)[1]), 255);
    EXPECT_EQ(q.constRow(0)[1] & 0xffffffu, qRgb(1, 2, 3) & 0xffffffu);
}

TEST(ViewReduction, HalvingAveragesBlocks)
{
    QImage src(3, 3, QImage::Format_RGB32);
    src.fill(qRgb(0, 0, 0));
    src.setPixel(0, 0, qRgb(200, 100, 40));
    src.setPixel(2, 2, qRgb(100, 50, 20));
    // Halving 3 × 3 gives 2 × 2, because an odd size rounds up. An edge cell averages only the
    // pixels it holds, so the lone corner keeps its value instead of being divided by 4.
    const QImage half = Imaging::halveImage(src);
    ASSERT_EQ(half.size(), QSize(2, 2));
    EXPECT_EQ(qRed(half.pixel(0, 0)), 50);  // (200 + 0 + 0 + 0) / 4
    EXPECT_EQ(qRed(half.pixel(1, 1)), 100); // the lone corner pixel
}

TEST(ViewReduction, AreaAverageKeepsFlatColoursAndAveragesStripes)
{
    QImage flat(100, 60, QImage::Format_RGB32);
    flat.fill(qRgb(12, 34, 56));
    // A flat colour reduced to any size must return that exact colour at every pixel.
    const QImage r = Imaging::reduceArea(flat, QRectF(0, 0, 100, 60), QSize(33, 20));
    ASSERT_EQ(r.size(), QSize(33, 20));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            ASSERT_EQ(r.pixel(x, y), qRgb(12, 34, 56)) << x << "," << y;

    QImage stripes(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Halving alternating black and white columns must average to about 255 / 2 = 127.5.
    const QImage s = Imaging::reduceArea(stripes, QRectF(0, 0, 64, 8), QSize(32, 4));
    EXPECT_NEAR(qRed(s.pixel(10, 2)), 128, 1);
}

// Each target pixel is the mean of the source area it covers, within one level of the exact
// mean, whatever the ratio, offset, window or width (the fast paths and their remainders).
TEST(ViewReduction, AreaAverageMatchesTheExactMeanWithinOneLevel)
{
    // Random premultiplied pixels: each colour is scaled by its alpha so that no channel exceeds
    // the alpha, as the format requires.
    QImage noise(203, 157, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int alpha = int(seed >> 24);
            row[x] = qRgba(int((seed >> 16) & 0xff) * alpha / 255, int((seed >> 8) & 0xff) * alpha / 255,
                           int(seed & 0xff) * alpha / 255, alpha);
        }
    }
    // Averages channel c of the source over [x0, x1) × [y0, y1), edges clamped into the picture.
    auto exactMean = [&](double x0, double x1, double y0, double y1, int c) {
        double sum = 0, area = 0;
        for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
            // h and w are the parts of the current source row and column that fall inside the
            // window, so a pixel cut by the window counts by its overlap only.
            const double h = std::min(y1, y + 1.0) - std::max(y0, double(y));
            for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
                const double w = std::min(x1, x + 1.0) - std::max(x0, double(x));
                const QRgb p = noise.pixel(std::clamp(x, 0, noise.width() - 1), std::clamp(y, 0, noise.height() - 1));
                // Blue, green, red, alpha is the byte order of a QRgb in memory on a little-endian
                // machine, and that is what row[4 * x + ch] reads below.
                const int channel[4] = {qBlue(p), qGreen(p), qRed(p), qAlpha(p)};
                sum += channel[c] * w * h;
                area += w * h;
            }
        }
        return sum / area;
    };
    const struct {
        QRectF source;
        QSize target;
    } cases[] = {
        {QRectF(0, 0, 203, 157), QSize(135, 104)},      // 1.5 : 1, odd widths
        {QRectF(0.4, 10.7, 190.3, 120.9), QSize(101, 77)}, // fractional window
        {QRectF(50, 20, 100, 100), QSize(100, 100)},    // 1 : 1
        {QRectF(0, 0, 203, 157), QSize(40, 31)},        // 5 : 1, more taps than usual
        {QRectF(10, 10, 20, 20), QSize(37, 33)},        // enlarged
        {QRectF(120, 0, 83, 157), QSize(3, 2)},         // right part only, tiny
    };
    for (const auto &c : cases) {
        const QImage r = Imaging::reduceArea(noise, c.source, c.target);
        ASSERT_EQ(r.size(), c.target);
        ASSERT_EQ(r.format(), noise.format());
        // Each target pixel covers sx × sy source pixels from its top-left corner. For 203 → 135
        // that is about 1.504 pixels across.
        const double sx = c.source.width() / c.target.width();
        const double sy = c.source.height() / c.target.height();
        for (int y = 0; y < r.height(); ++y) {
            const uchar *row = r.constScanLine(y);
            for (int x = 0; x < r.width(); ++x) {
                const double x0 = c.source.left() + x * sx;
                const double y0 = c.source.top() + y * sy;
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(row[4 * x + ch], exactMean(x0, x0 + sx, y0, y0 + sy, ch), 1.0)
                        << c.source.x() << "," << c.source.y() << " " << c.target.width() << "x"
                        << c.target.height() << " at " << x << "," << y << " channel " << ch;
            }
        }
    }

    // The extremes survive the fixed-point sums exactly.
    for (const QRgb colour : {qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 0), qRgba(255, 0, 128, 255)}) {
        QImage flat(97, 61, QImage::Format_ARGB32_Premultiplied);
        flat.fill(colour);
        for (const QSize size : {QSize(64, 40), QSize(97, 61), QSize(20, 13), QSize(150, 90)}) {
            // A fractional window with targets that shrink, keep and enlarge it must return the
            // flat colour exactly, including the all-zero and all-255 extremes.
            const QImage r = Imaging::reduceArea(flat, QRectF(0.3, 0.6, 96.2, 60.1), size);
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    ASSERT_EQ(r.pixel(x, y), colour) << size.width() << " at " << x << "," << y;
        }
    }
}
