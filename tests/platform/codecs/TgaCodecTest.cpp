/*
 * Tests the TGA codec. Round trips go through TgaCodec::encode and Codecs::read. Hand-built files
 * cover the image origins, 15- and 16-bit pixels, RLE packets that cross rows, colour maps and
 * grey with alpha. Broken headers and data must be refused, and our files and ImageMagick's must
 * decode the same either way. tgaHeader builds the 18-byte header that every hand-made file starts
 * with.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/TgaCodec.h"

#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

namespace {

// Header bytes used: 1 marks a colour map, 2 is the image type, 5–6 hold the map length
// (little-endian), and 7 holds the map entry bits. Bytes 12–15 hold the width and height, 16 the
// pixel depth, and 17 the descriptor (low nibble is alpha bits, 0x20 top origin, 0x10 right
// origin). The ID length, first map index and x/y origin stay zero.
QByteArray tgaHeader(int type, int bits, int width, int height, int descriptor, int mapLength = 0, int mapBits = 0)
{
    QByteArray h(18, '\0');
    h[1] = char(mapLength ? 1 : 0);
    h[2] = char(type);
    h[5] = char(mapLength & 0xff);
    h[6] = char(mapLength >> 8);
    h[7] = char(mapBits);
    h[12] = char(width & 0xff);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xff);
    h[15] = char(height >> 8);
    h[16] = char(bits);
    h[17] = char(descriptor);
    return h;
}

} // namespace

TEST(TgaCodec, RoundTripIsExact)
{
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        // Flat areas and noise, so both run and raw packets occur, including runs of 128 and more.
        Picture picture = TestSupport::patternPicture(300, 17, alpha);
        // A single-colour row 300 pixels wide is longer than one 128-pixel run packet, so the
        // encoder has to split it.
        for (int x = 0; x < 300; ++x)
            picture.row(3)[x] = qRgba(9, 8, 7, alpha ? 100 : 255);
        Result<QByteArray> bytes = TgaCodec::encode(picture, FormatParams{});
        ASSERT_TRUE(bytes.ok());
        // Byte 2 is the image type, and 10 means RLE true colour.
        EXPECT_EQ(bytes->at(2), 10); // RLE true colour
        Result<LoadedPicture> loaded = Codecs::read(*bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, FileType::Tga);
        EXPECT_EQ(loaded->params.samplesPerPixel, alpha ? 4 : 3);
        EXPECT_TRUE(loaded->picture == picture);
    }
}

TEST(TgaCodec, HandMadeVariantsDecode)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<QRgb> pixels; // 2 × 2, top row first
    };
    // Pixels are stored as BGR, so "0000ff" is red. With bottom-left origin, the stored first row
    // is the bottom one. In 16-bit pixels, 0xfc00 is the alpha bit plus red 31. A 15-bit blue of 3
    // is expected as 24, where rounding 3×255/31 would give 25. In the RLE case, 0x82 repeats red
    // 3 times and 0x00 copies 1 raw pixel. In the colour-map case, 0x81 repeats index 1 twice and
    // 0x01 copies indices 0 and 1.
    const Case cases[] = {
        {"bottom-left origin", tgaHeader(2, 24, 2, 2, 0) + QByteArray::fromHex("0000ff ff0000 ff0000 0000ff"),
         {blue, red, red, blue}},
        {"top-left origin", tgaHeader(2, 24, 2, 2, 0x20) + QByteArray::fromHex("0000ff ff0000 ff0000 0000ff"),
         {red, blue, blue, red}},
        {"top-right origin", tgaHeader(2, 24, 2, 2, 0x30) + QByteArray::fromHex("0000ff ff0000 0000ff 0000ff"),
         {blue, red, red, red}},
        {"16-bit with alpha bit", tgaHeader(2, 16, 2, 2, 0x21) + QByteArray::fromHex("00fc 1f00 0080 ff7f"),
         {qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0), qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 0)}},
        {"15-bit", tgaHeader(2, 15, 2, 2, 0x20) + QByteArray::fromHex("007c 1f80 0300 0000"),
         {red, blue, qRgb(0, 0, 24), qRgb(0, 0, 0)}},
        {"RLE packet running over a line", tgaHeader(10, 24, 2, 2, 0x20) + QByteArray::fromHex("82 0000ff 00 ff0000"),
         {red, red, red, blue}},
        {"RLE colour map", tgaHeader(9, 8, 2, 2, 0x20, 2, 24) + QByteArray::fromHex("0000ff ff0000 81 01 01 00 01"),
         {blue, blue, red, blue}},
        {"grey with alpha", tgaHeader(3, 16, 2, 2, 0x28) + QByteArray::fromHex("ff80 00ff 40ff 1000"),
         {qRgba(255, 255, 255, 128), qRgb(0, 0, 0), qRgb(64, 64, 64), qRgba(16, 16, 16, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<LoadedPicture> loaded = TgaCodec::decode(c.bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        const Picture &p = loaded->picture;
        ASSERT_EQ(p.size(), QSize(2, 2));
        for (int i = 0; i < 4; ++i) {
            // For opaque results, alpha is forced to 0xff so that expectations written with qRgb
            // compare equal whatever alpha byte the reader stores.
            const QRgb got = p.hasAlpha() ? p.constRow(i / 2)[i % 2] : (p.constRow(i / 2)[i % 2] | 0xff000000u);
            EXPECT_EQ(got, c.pixels[std::size_t(i)]) << "pixel " << i;
        }
    }
}

TEST(TgaCodec, MalformedFilesAreRefused)
{
    // Counts behind the cases: the header has 12 of 18 bytes; type 5 is unknown; true colour
    // cannot be 8-bit; type 1 lacks a map. The map needs 200×3 = 600 bytes but has 30. The 4×4
    // pixels need 48 bytes but have 47. In "RLE runs out", 0xff runs 128 pixels, then 0x05 asks
    // for 6 raw pixels (18 bytes) with only 3 left. The last case claims 65535² pixels in 64
    // bytes.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header cut short", tgaHeader(2, 24, 2, 2, 0).left(12)},
        {"unknown image type", tgaHeader(5, 24, 1, 1, 0) + QByteArray(3, '\0')},
        {"true colour of 8 bits", tgaHeader(2, 8, 1, 1, 0) + QByteArray(3, '\0')},
        {"colour map missing", tgaHeader(1, 8, 1, 1, 0) + QByteArray(3, '\0')},
        {"colour map cut short", tgaHeader(1, 8, 1, 1, 0, 200, 24) + QByteArray(30, '\0')},
        {"zero width", tgaHeader(2, 24, 0, 1, 0) + QByteArray(3, '\0')},
        {"pixels cut short", tgaHeader(2, 24, 4, 4, 0) + QByteArray(47, '\0')},
        {"RLE runs out", tgaHeader(10, 24, 200, 1, 0) + QByteArray::fromHex("ff 000000 05 000000")},
        {"far too large", tgaHeader(10, 24, 65535, 65535, 0) + QByteArray(64, '\0')},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(TgaCodec::decode(c.bytes).ok()) << c.name;
}

TEST(TgaCodec, ImageMagickVariantsDecodeAsImageMagickDecodesThem)
{
    ReferenceTools::expectVariantsDecodeLikeMagick(QSize(39, 21), "tga",
        {
            {"24-bit", false, {"-compress", "none"}, 3},
            {"24-bit RLE", false, {"-compress", "RLE"}, 3},
            {"32-bit with alpha", true, {"-compress", "none"}, 4},
            {"32-bit with alpha RLE", true, {"-compress", "RLE"}, 4},
            {"colour map", false, {"-type", "palette", "-compress", "none"}, 1},
            {"colour map RLE", false, {"-type", "palette", "-compress", "RLE"}, 1},
            {"grey", false, {"-colorspace", "gray", "-compress", "none"}, 1},
            {"grey RLE", false, {"-colorspace", "gray", "-compress", "RLE"}, 1},
        });
}

TEST(TgaCodec, OurFilesDecodeTheSameInImageMagick)
{
    QTemporaryDir dir;
    for (const bool alpha : {false, true}) {
        // 150 pixels is wider than one 128-pixel packet, so ImageMagick has to join runs across
        // packet boundaries.
        const Picture picture = TestSupport::patternPicture(150, 9, alpha);
        const QString path = dir.filePath("ours.tga");
        ASSERT_TRUE(Codecs::writeFile(path, picture, FormatParams{}).ok());
        Result<Picture> reference = ReferenceTools::magickDecode(path);
        ASSERT_TRUE(reference.ok()) << qPrintable(reference.error().message);
        // ImageMagick must find an alpha plane exactly when the source picture had one.
        EXPECT_EQ(reference->hasAlpha(), alpha);
        EXPECT_TRUE(picturesMatch(*reference, picture));
    }
}

TEST(TgaCodec, DescribeNamesLayout)
{
    Result<QByteArray> bytes = TgaCodec::encode(TestSupport::patternPicture(4, 4, true), FormatParams{});
    ASSERT_TRUE(bytes.ok());
    // Our encoder writes RLE, and a translucent picture is described as 32-bit RGBA.
    EXPECT_EQ(Codecs::describeFormat(*bytes), QStringLiteral("Truevision Targa (TGA) - RLE, 32-bit RGBA"));
    EXPECT_EQ(Codecs::describeFormat(tgaHeader(3, 8, 1, 1, 0) + QByteArray(1, '\0')),
              QStringLiteral("Truevision Targa (TGA) - uncompressed, 8-bit grey"));
}
