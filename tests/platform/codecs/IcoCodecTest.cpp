/*
 * Builds icon and cursor files in memory and checks how the ICO codec reads them. iconDib writes
 * one bitmap image with a 40-byte header, palette, bottom-up colour rows and AND mask rows;
 * iconFile puts images behind a directory whose size bytes the tests can set to wrong values. The
 * tests cover transparency from the mask or from real alpha at several depths, the choice of the
 * largest then deepest image, skipping or refusing damaged images, and multi-size icons written by
 * ImageMagick compared with ImageMagick's own decoding.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/IcoCodec.h"

#include "LittleEndianFields.h"
#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

namespace {

// An icon image as a bitmap: 40-byte header with the doubled height, palette, colour rows
// (bottom-up, padded to four bytes) and the AND mask rows.
QByteArray iconDib(int width, int height, int bitCount, const QByteArray &palette, const QByteArray &colourRows,
                   const QByteArray &maskRows)
{
    QByteArray out;
    // Header fields in order: size 40, width, height doubled to cover colour and mask rows, one
    // plane, bit count, no compression, image byte size, two zero resolutions, palette entries
    // (four bytes each) and zero important colours.
    le32(out, 40);
    le32(out, width);
    le32(out, height * 2);
    le16(out, 1);
    le16(out, bitCount);
    le32(out, 0);
    le32(out, colourRows.size() + maskRows.size());
    le32(out, 0);
    le32(out, 0);
    le32(out, palette.size() / 4);
    le32(out, 0);
    return out + palette + colourRows + maskRows;
}

struct DirectoryImage {
    QByteArray data;
    int width;
    int height;
};

QByteArray iconFile(int type, const std::vector<DirectoryImage> &images)
{
    QByteArray out;
    le16(out, 0);
    // Type 1 makes an icon and type 2 a cursor, as the read test's expectations show.
    le16(out, type);
    le16(out, int(images.size()));
    // Image data starts after the 6-byte header and a 16-byte entry per image: two images give 38.
    std::int64_t offset = 6 + 16 * std::int64_t(images.size());
    for (const DirectoryImage &image : images) {
        // The directory's width and height are single bytes, so only the low 8 bits are kept.
        out.append(char(image.width & 0xff)).append(char(image.height & 0xff)).append('\0').append('\0');
        // For cursors these two fields hold the hot spot (3, 4); for icons they hold planes 1 and
        // bit count 32.
        le16(out, type == 2 ? 3 : 1); // hot spot x for cursors
        le16(out, type == 2 ? 4 : 32);
        le32(out, image.data.size());
        le32(out, offset);
        offset += image.data.size();
    }
    for (const DirectoryImage &image : images)
        out += image.data;
    return out;
}

// Palette entries are blue, green, red, unused: 0000ff00 is red and ff000000 blue.
const QByteArray twoColours = QByteArray::fromHex("0000ff00 ff000000"); // red, blue

} // namespace

TEST(IcoCodec, AndMaskAndAlphaGiveTransparency)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Case {
        const char *name;
        QByteArray dib;
        std::vector<QRgb> pixels; // 2 × 2, top row first, with alpha
        int bits;
    };
    const Case cases[] = {
        // 1-bit: rows bottom-up, the mask clears the top right pixel.
        {"1-bit with mask", iconDib(2, 2, 1, twoColours, QByteArray::fromHex("40000000 80000000"),
                                    QByteArray::fromHex("00000000 40000000")),
         {blue, red & 0x00ffffffu, red, blue}, 1},
        {"4-bit with mask", iconDib(2, 2, 4, twoColours, QByteArray::fromHex("10000000 01000000"),
                                    QByteArray::fromHex("80000000 00000000")),
         {red, blue, blue & 0x00ffffffu, red}, 4},
        {"8-bit with mask", iconDib(2, 2, 8, twoColours, QByteArray::fromHex("00010000 01000000"),
                                    QByteArray::fromHex("c0000000 00000000")),
         {blue, red, red & 0x00ffffffu, blue & 0x00ffffffu}, 8},
        // 32-bit with real alpha: the mask (all set here) is ignored.
        {"32-bit alpha", iconDib(2, 2, 32, {}, QByteArray::fromHex("0000ff80 ff0000ff ff000040 0000ff00"),
                                 QByteArray::fromHex("c0000000 c0000000")),
         {qRgba(0, 0, 255, 0x40), qRgba(255, 0, 0, 0), qRgba(255, 0, 0, 0x80), qRgba(0, 0, 255, 255)}, 8},
        // 32-bit whose fourth byte is unused: the mask decides.
        {"32-bit without alpha", iconDib(2, 2, 32, {}, QByteArray::fromHex("0000ff00 ff000000 ff000000 0000ff00"),
                                         QByteArray::fromHex("00000000 80000000")),
         {blue & 0x00ffffffu, red, red, blue}, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<LoadedPicture> loaded = Codecs::read(iconFile(1, {{c.dib, 2, 2}}));
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, FileType::Ico);
        EXPECT_EQ(loaded->params.bitsPerSample, c.bits);
        const Picture &p = loaded->picture;
        ASSERT_TRUE(p.hasAlpha());
        for (int i = 0; i < 4; ++i) {
            const QRgb got = p.constRow(i / 2)[i % 2];
            // Colours under fully transparent pixels do not matter.
            const QRgb expected = c.pixels[std::size_t(i)];
            if (qAlpha(expected) == 0)
                EXPECT_EQ(qAlpha(got), 0) << "pixel " << i;
            else
                EXPECT_EQ(got, expected) << "pixel " << i;
        }
    }
}

TEST(IcoCodec, OpaqueIconHasNoAlphaPlane)
{
    // The 24-bit pixel's bytes are blue, green, red, so 10 20 30 reads as qRgb(0x30, 0x20, 0x10);
    // the clear mask leaves no transparency.
    const QByteArray dib = iconDib(1, 1, 24, {}, QByteArray::fromHex("10203000"), QByteArray::fromHex("00000000"));
    Result<LoadedPicture> loaded = IcoCodec::decode(iconFile(1, {{dib, 1, 1}}));
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->picture.hasAlpha());
    EXPECT_EQ(loaded->picture.constRow(0)[0], qRgb(0x30, 0x20, 0x10));
}

TEST(IcoCodec, LargestThenDeepestImageIsChosen)
{
    const QByteArray small32 = iconDib(1, 1, 32, {}, QByteArray::fromHex("000000ff"), QByteArray(4, '\0'));
    const QByteArray large4 = iconDib(2, 2, 4, twoColours, QByteArray(8, '\0'), QByteArray(8, '\0'));
    // Each 24-bit row is six bytes of pixels padded to eight, all green.
    const QByteArray large24 = iconDib(2, 2, 24, {}, QByteArray::fromHex("00ff00 00ff00 0000 00ff00 00ff00 0000"),
                                       QByteArray(8, '\0'));
    // The directory's sizes lie; the images' own headers count.
    for (const int type : {1, 2}) {
        // Both 2×2 images beat the 1×1 one whatever the directory says, and of those the 24-bit
        // image is deeper than the 4-bit one.
        Result<LoadedPicture> loaded =
            Codecs::read(iconFile(type, {{small32, 64, 64}, {large4, 2, 2}, {large24, 1, 1}}));
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, type == 1 ? FileType::Ico : FileType::Cur);
        EXPECT_EQ(loaded->picture.size(), QSize(2, 2));
        EXPECT_EQ(loaded->picture.constRow(0)[0], qRgb(0, 255, 0));
        EXPECT_EQ(loaded->params.samplesPerPixel, 3);
    }
    EXPECT_EQ(Codecs::describeFormat(iconFile(1, {{small32, 1, 1}, {large24, 2, 2}})),
              QStringLiteral("Windows Icon (ICO) - 2 images, largest 2x2 24-bit"));
    EXPECT_EQ(Codecs::describeFormat(iconFile(2, {{small32, 1, 1}})),
              QStringLiteral("Windows Cursor (CUR) - 1 image, largest 1x1 32-bit"));
}

TEST(IcoCodec, DamagedImagesAreSkippedOrRefused)
{
    const QByteArray good = iconDib(1, 1, 24, {}, QByteArray::fromHex("10203000"), QByteArray(4, '\0'));
    // A 4×4 32-bit image needs 64 bytes of colour rows but has 10.
    const QByteArray cutShort = iconDib(4, 4, 32, {}, QByteArray(10, '\0'), {});
    // A bigger image that does not decode gives way to one that does.
    Result<LoadedPicture> fallback = IcoCodec::decode(iconFile(1, {{cutShort, 4, 4}, {good, 1, 1}}));
    ASSERT_TRUE(fallback.ok());
    EXPECT_EQ(fallback->picture.size(), QSize(1, 1));

    QByteArray beyond = iconFile(1, {{good, 1, 1}});
    // The first entry starts at byte 6 and its data offset occupies bytes 18 to 21, so byte 20 set
    // to 0x7f moves the offset beyond 8 MB.
    beyond[20] = char(0x7f); // the offset's third byte: far past the end
    // "directory cut short" keeps 30 of the 38 header bytes two entries need; "wrong resource
    // type" has type 3.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"directory cut short", iconFile(1, {{good, 1, 1}, {good, 1, 1}}).left(30)},
        {"no images", QByteArray::fromHex("000001000000")},
        {"image past the end", beyond},
        {"only a damaged image", iconFile(1, {{cutShort, 4, 4}})},
        {"image header is garbage", iconFile(1, {{QByteArray(40, '\x7f'), 1, 1}})},
        {"wrong resource type", QByteArray::fromHex("000003000100") + QByteArray(16, '\0')},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(IcoCodec::decode(c.bytes).ok()) << c.name;
}

TEST(IcoCodec, ImageMagickIconsWithSeveralSizesDecodeAsImageMagickDecodesThem)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.png");
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(64, 64, true), source));
    struct Case {
        const char *name;
        const char *sizes;
        int largestFrame;
        int size;
    };
    // largestFrame is the position of the biggest size in the order given to ImageMagick: 48 in
    // the first case, the 256 PNG in the second.
    const Case cases[] = {
        {"bitmaps 16, 48, 32", "16,48,32", 1, 48},
        {"bitmap 32 and PNG 256", "32,256", 1, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("several.ico");
        ASSERT_TRUE(ReferenceTools::magickWrite(source, {"-define", QStringLiteral("icon:auto-resize=%1").arg(c.sizes)},
                                                path));
        LoadedPicture ours;
        EXPECT_TRUE(ReferenceTools::decodesLikeMagick(path, ours, c.largestFrame));
        EXPECT_EQ(ours.picture.size(), QSize(c.size, c.size));
        // The PNG source has alpha, so every size ImageMagick writes from it carries transparency.
        EXPECT_TRUE(ours.picture.hasAlpha());
    }
}
