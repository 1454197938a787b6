/*
 * Tests Picture: what a new picture holds, copies that do not affect each other, dropping and
 * adding alpha, a QImage source with its resolution, clipped copies, and the pixel limit on size.
 */
#include "platform/picture/Picture.h"

#include "support/TestSupport.h"

#include <QColor>

#include <gtest/gtest.h>

TEST(Picture, NewPictureIsFilledAndOpaque)
{
    const Picture picture(3, 2);
    ASSERT_EQ(picture.size(), QSize(3, 2));
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_EQ(picture.constRow(1)[2], qRgb(255, 255, 255));
    EXPECT_EQ(picture.dpiX(), 96);
}

TEST(Picture, CopiesAreIndependent)
{
    Picture a(4, 4, false, qRgb(1, 2, 3));
    Picture b = a;
    b.row(0)[0] = qRgb(9, 9, 9);
    EXPECT_EQ(a.constRow(0)[0], qRgb(1, 2, 3));
    EXPECT_EQ(b.constRow(0)[0], qRgb(9, 9, 9));
}

TEST(Picture, SetTo24BitKeepsColoursAndDropsAlpha)
{
    Picture picture(2, 1, true);
    // Alpha 0 must not wipe the colour: setTo24Bit keeps 200, 100, 50 as they are.
    picture.row(0)[0] = qRgba(200, 100, 50, 0);
    picture.row(0)[1] = qRgba(10, 20, 30, 128);
    picture.setTo24Bit();
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_EQ(picture.constRow(0)[0], qRgb(200, 100, 50));
    EXPECT_EQ(picture.constRow(0)[1], qRgb(10, 20, 30));
}

TEST(Picture, AddAlphaPlaneIsOpaque)
{
    Picture picture(1, 1, false, qRgb(5, 6, 7));
    picture.addAlphaPlane();
    EXPECT_TRUE(picture.hasAlpha());
    EXPECT_EQ(picture.constRow(0)[0], qRgba(5, 6, 7, 255));
}

TEST(Picture, QImageWithAlphaKeepsIt)
{
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 40));
    const Picture picture(image, 300, 150);
    EXPECT_TRUE(picture.hasAlpha());
    EXPECT_EQ(picture.constRow(1)[1], qRgba(10, 20, 30, 40));
    EXPECT_EQ(picture.dpiX(), 300);
    EXPECT_EQ(picture.dpiY(), 150);
}

TEST(Picture, CopyClipsToThePicture)
{
    const Picture picture = TestSupport::patternPicture(10, 10);
    // 8 + 5 reaches past the 10-pixel edge, so the area is cut to 8..9 and gives 2 × 2.
    const Picture part = picture.copy(QRect(8, 8, 5, 5));
    ASSERT_EQ(part.size(), QSize(2, 2));
    EXPECT_EQ(part.constRow(1)[1], picture.constRow(9)[9]);
    EXPECT_TRUE(picture.copy(QRect(20, 20, 5, 5)).isEmpty());
}

TEST(Picture, SizeLimitIsCheckedWithoutOverflow)
{
    EXPECT_TRUE(Picture::sizeAllowed(1920, 65535));
    EXPECT_FALSE(Picture::sizeAllowed(0, 10));
    EXPECT_FALSE(Picture::sizeAllowed(10, -1));
    // 2^40 × 2^40 would overflow a 64-bit product, so it must be rejected without the
    // multiplication wrapping.
    EXPECT_FALSE(Picture::sizeAllowed(1LL << 40, 1LL << 40));
    EXPECT_FALSE(Picture::sizeAllowed(70000, 70000));

    // The limit is global, so it is saved and put back for the tests that follow.
    const auto saved = Picture::pixelLimit();
    Picture::setPixelLimit(100);
    EXPECT_TRUE(Picture(10, 10).size() == QSize(10, 10));
    // 10 × 11 is 110 pixels, over the limit of 100, so construction gives an empty picture.
    EXPECT_TRUE(Picture(10, 11).isEmpty());
    Picture::setPixelLimit(saved);
}

TEST(Picture, LargeScrollingCaptureFits)
{
    // 1920 × 65535 is the size that sizeAllowed accepted above, allocated for real and filled to
    // its last pixel.
    const Picture picture(1920, 65535);
    ASSERT_EQ(picture.size(), QSize(1920, 65535));
    EXPECT_EQ(picture.constRow(65534)[1919], qRgb(255, 255, 255));
}
