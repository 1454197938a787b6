#include "platform/imaging/AlphaByColour.h"
#include "platform/imaging/ColourFilters.h"
#include "platform/imaging/RotateFlip.h"
#include "platform/imaging/ViewReduction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

TEST(RotateFlip, LeftThenRightRestoresExactly)
{
    for (bool alpha : {false, true}) {
        Picture p = patternPicture(37, 13, alpha);
        p.setDpi(72, 150);
        const Picture left = Imaging::rotateLeft(p);
        ASSERT_EQ(left.size(), QSize(13, 37));
        EXPECT_EQ(left.dpiX(), 150);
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
    EXPECT_TRUE(Imaging::flipHorizontal(h) == p);
    EXPECT_TRUE(Imaging::flipVertical(vf) == p);
}

TEST(SepiaTone, WorkedExamples)
{
    struct Case {
        QRgb in, out;
    };
    const Case cases[] = {
        {qRgb(255, 255, 255), qRgb(255, 230, 160)},
        {qRgb(0, 0, 0), qRgb(8, 8, 8)},
        {qRgb(128, 128, 128), qRgb(137, 121, 85)},
    };
    for (const Case &c : cases) {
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
    Imaging::sepiaTone(p, QRect(-5, -5, 100, 100));
    EXPECT_EQ(p.constRow(2)[2] & 0xffffffu, qRgb(8, 8, 8) & 0xffffffu);
}

TEST(ColourFilters, GrayAndNegativeFollowTheRegionExactly)
{
    Picture p(10, 10, true, qRgba(200, 100, 50, 77));
    const QRegion ellipse(QRect(0, 0, 10, 10), QRegion::Ellipse);
    Imaging::grayscale(p, ellipse);
    const int g = (21 * 200 + 71 * 100 + 8 * 50) / 100;
    EXPECT_EQ(p.constRow(5)[5], qRgba(g, g, g, 77));
    EXPECT_EQ(p.constRow(0)[0], qRgba(200, 100, 50, 77)); // corner outside the ellipse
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
            ASSERT_EQ(p.constRow(y)[x], qRgba(gray, gray, gray, qAlpha(v))) << x << ", " << y;
            ASSERT_EQ(sepia.constRow(y)[x], Imaging::sepiaPixel(v)) << x << ", " << y;
        }
    }
}

TEST(AlphaByColour, RangeAndReference)
{
    Picture p(4, 1, false, qRgb(10, 10, 10));
    p.row(0)[3] = qRgb(200, 200, 200);
    Imaging::setAlphaForColourRange(p, QRegion(0, 0, 4, 1), qRgb(0, 0, 0), qRgb(100, 100, 100), 0);
    ASSERT_TRUE(p.hasAlpha());
    EXPECT_EQ(qAlpha(p.constRow(0)[0]), 0);
    EXPECT_EQ(qAlpha(p.constRow(0)[3]), 255);

    Picture q(3, 1, false, qRgb(1, 2, 3));
    QImage ref(3, 1, QImage::Format_RGB32);
    ref.fill(qRgb(17, 77, 177));
    ref.setPixel(1, 0, qRgb(0, 0, 0));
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
    const QImage half = Imaging::halveImage(src);
    ASSERT_EQ(half.size(), QSize(2, 2));
    EXPECT_EQ(qRed(half.pixel(0, 0)), 50);  // (200 + 0 + 0 + 0) / 4
    EXPECT_EQ(qRed(half.pixel(1, 1)), 100); // the lone corner pixel
}

TEST(ViewReduction, AreaAverageKeepsFlatColoursAndAveragesStripes)
{
    QImage flat(100, 60, QImage::Format_RGB32);
    flat.fill(qRgb(12, 34, 56));
    const QImage r = Imaging::reduceArea(flat, QRectF(0, 0, 100, 60), QSize(33, 20));
    ASSERT_EQ(r.size(), QSize(33, 20));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            ASSERT_EQ(r.pixel(x, y), qRgb(12, 34, 56)) << x << "," << y;

    QImage stripes(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage s = Imaging::reduceArea(stripes, QRectF(0, 0, 64, 8), QSize(32, 4));
    EXPECT_NEAR(qRed(s.pixel(10, 2)), 128, 1);
}
