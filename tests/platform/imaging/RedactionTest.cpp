#include "platform/imaging/Redaction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Imaging;

TEST(Redaction, BlockSizeHasAFloorAndGrowsWithTheArea)
{
    const struct {
        QRect area;
        int block;
    } cases[] = {{QRect(0, 0, 5, 5), 12}, {QRect(0, 0, 480, 100), 12}, {QRect(0, 0, 100, 520), 13},
        {QRect(0, 0, 1920, 1080), 48}};
    for (const auto &c : cases)
        EXPECT_EQ(redactionBlockSize(c.area), c.block);
}

TEST(Redaction, PixelateMakesNoisyBlocksNearTheMean)
{
    Picture picture = TestSupport::checkerboardPicture(60, 40);
    const Picture original = picture;
    const QRect area(6, 4, 36, 24);
    pixelate(picture, area, 5, 42); // raised to 12
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            const QRgb first = picture.constRow(area.top() + by * 12)[area.left() + bx * 12];
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(picture.constRow(area.top() + by * 12 + y)[area.left() + bx * 12 + x], first);
            // The mean of a 12 × 12 checkerboard is 127.5; the noise moves it by at most 8.
            for (int channel : {qRed(first), qGreen(first), qBlue(first)})
                EXPECT_LE(std::abs(channel - 128), 8);
        }
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (!area.contains(x, y)) {
                ASSERT_EQ(picture.constRow(y)[x], original.constRow(y)[x]) << x << "," << y;
            }
        }
    }

    Picture other = original;
    pixelate(other, area, 12, 43);
    EXPECT_NE(other, picture); // the noise depends on the seed
}

TEST(Redaction, DetailFinerThanABlockCannotBeTold)
{
    // Two pictures that differ only in how the pixels of one block are arranged give the same
    // result, so nothing of that arrangement can be read back.
    const QRegion area(QRect(0, 0, 36, 24));
    Picture a = TestSupport::checkerboardPicture(36, 24);
    Picture b = a;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            b.row(y)[x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    for (auto redact : {pixelate, blurOut}) {
        Picture ra = a;
        Picture rb = b;
        redact(ra, area, 12, 7);
        redact(rb, area, 12, 7);
        EXPECT_EQ(ra, rb);
    }
}

TEST(Redaction, BlurOutSmoothsThePixelatedBlocks)
{
    Picture picture = TestSupport::checkerboardPicture(48, 48);
    picture.mutableImage().fill(qRgb(255, 255, 255));
    for (int y = 0; y < 48; ++y)
        for (int x = 24; x < 48; ++x)
            picture.row(y)[x] = qRgb(0, 0, 0);
    Picture pixelated = picture;
    pixelate(pixelated, QRegion(picture.rect()), 12, 1);
    blurOut(picture, QRegion(picture.rect()), 12, 1);
    // The hard edge between the blocks at x = 24 has become a ramp.
    const int left = qRed(picture.constRow(20)[22]);
    const int right = qRed(picture.constRow(20)[25]);
    EXPECT_GT(left, right);
    EXPECT_LT(left, qRed(pixelated.constRow(20)[22]));
    EXPECT_GT(right, qRed(pixelated.constRow(20)[25]));
}

TEST(Redaction, BlackOutKeepsAlphaAndTheOutside)
{
    Picture picture(20, 10, true, qRgba(100, 150, 200, 90));
    const QRegion area = QRegion(QRect(2, 2, 10, 6), QRegion::Ellipse);
    blackOut(picture, area);
    EXPECT_EQ(picture.constRow(5)[7], qRgba(0, 0, 0, 90));
    EXPECT_EQ(picture.constRow(0)[0], qRgba(100, 150, 200, 90));
    EXPECT_EQ(picture.constRow(2)[2], qRgba(100, 150, 200, 90)); // corner of the ellipse's box
}
