/*
 * Tests BmpCodec by decoding hand-built files, round-tripping its own output and comparing with
 * ImageMagick through ReferenceTools. infoHeader, with le16 and le32, assembles a file header and
 * 40-byte info header, to which each test appends masks, palette and pixel bytes; decodeOrFail and
 * pictureOf turn a decode into a Picture and build the picture it should equal. Malformed inputs
 * must be refused with a message, and describeFormat must name compression and colour layout from
 * the header.
 */
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/Codecs.h"

#include "LittleEndianFields.h"
#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

namespace {

// A file header plus a 40-byte info header; the caller appends masks, palette and pixels.
QByteArray infoHeader(int width, int height, int bitCount, int compression, int colorsUsed, int paletteBytes)
{
    // Field by field, little-endian as BMP stores them: magic, file size and reserved left 0,
    // pixel data offset, header size 40, width, height (negative means rows run top-down), one
    // plane, bits per pixel, compression code, image size 0, horizontal and vertical pixels per
    // metre, colours used, and important colours 0.
    QByteArray out("BM");
    le32(out, 0);
    le32(out, 0);
    // The offset skips the 14-byte file header, the 40-byte info header and paletteBytes, so
    // callers that append masks or a palette pass their size here; for a two-entry palette that is
    // 14 + 40 + 8 = 62.
    le32(out, 14 + 40 + paletteBytes);
    le32(out, 40);
    le32(out, width);
    le32(out, height);
    le16(out, 1);
    le16(out, bitCount);
    le32(out, compression);
    le32(out, 0);
    le32(out, 11811); // 300 dpi
    le32(out, 2835);  // 72 dpi
    le32(out, colorsUsed);
    le32(out, 0);
    return out;
}

// A decode failure is recorded without stopping the test, and the empty Picture returned makes the
// caller's comparisons fail instead of reading an absent result.
Picture decodeOrFail(const QByteArray &bytes)
{
    Result<LoadedPicture> loaded = BmpCodec::decode(bytes);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : qPrintable(loaded.error().message));
    return loaded.ok() ? loaded->picture : Picture();
}

// Pixels are taken row by row from the top row, left to right, so the list needs width × height
// entries.
Picture pictureOf(int width, int height, std::initializer_list<QRgb> pixels)
{
    Picture picture(width, height);
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = *it++;
    return picture;
}

} // namespace

TEST(BmpCodec, RoundTripIsExact)
{
    // Both an opaque and an alpha pattern go through encode and back through Codecs::read, which
    // must also detect the format from the bytes alone; alpha is expected back as a fourth 8-bit
    // sample.
    for (const bool alpha : {false, true}) {
        Picture picture = TestSupport::patternPicture(37, 23, alpha);
        picture.setDpi(150, 72);
        Result<QByteArray> bytes = BmpCodec::encode(picture, FormatParams{});
        ASSERT_TRUE(bytes.ok());
        Result<LoadedPicture> loaded = Codecs::read(*bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, FileType::Bmp);
        EXPECT_EQ(loaded->params.bitsPerSample, 8);
        EXPECT_EQ(loaded->params.samplesPerPixel, alpha ? 4 : 3);
        EXPECT_TRUE(picturesMatch(picture, loaded->picture));
        EXPECT_TRUE(loaded->picture == picture) << "alpha " << alpha;
    }
}

TEST(BmpCodec, OpaqueBitmapWithUnusedFourthByteHasNoAlphaPlane)
{
    // 32-bit BI_RGB, reserved byte zero everywhere.
    QByteArray bytes = infoHeader(2, 1, 32, 0, 0, 0);
    // Pixels are stored blue, green, red, then the unused byte, so 30 20 10 00 decodes to
    // qRgb(0x10, 0x20, 0x30); a zero fourth byte must not be taken as fully transparent alpha.
    bytes.append(QByteArray::fromHex("30201000 60504000"));
    const Picture picture = decodeOrFail(bytes);
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_TRUE(picturesMatch(pictureOf(2, 1, {qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60)}), picture));
    // The header's 11811 and 2835 pixels per metre come out as 300 and 72 dots per inch.
    EXPECT_EQ(picture.dpiX(), 300);
    EXPECT_EQ(picture.dpiY(), 72);
}

TEST(BmpCodec, HandMadeVariantsDecode)
{
    const QRgb a = qRgb(0x30, 0x20, 0x10);
    const QRgb b = qRgb(0xc0, 0xb0, 0xa0);
    // Palette entries are stored blue, green, red, unused, so index 0 is a and index 1 is b.
    const QByteArray palette = QByteArray::fromHex("10203000 a0b0c000");
    struct Case {
        const char *name;
        QByteArray bytes;
        Picture expected;
    };
    std::vector<Case> cases;
    {
        // OS/2 core header, 24-bit, bottom-up, rows padded to four bytes.
        QByteArray f("BM");
        le32(f, 0);
        le32(f, 0);
        // Offset 26 is the 14-byte file header plus the 12-byte core header, whose width, height,
        // planes and bit count are 16-bit fields.
        le32(f, 26);
        f.append(QByteArray::fromHex("0c000000 0200 0200 0100 1800"));
        // Each row holds 2 × 3 = 6 bytes of blue-green-red pixels plus 2 padding bytes; bottom-up,
        // this first stored row becomes the bottom row, which is why qRgb(0, 0, 255) from the
        // second stored row leads the expected picture.
        f.append(QByteArray::fromHex("0000ff 00ff00 0000"));
        f.append(QByteArray::fromHex("ff0000 ffffff 0000"));
        cases.push_back({"os2-core-24bit", f,
                         pictureOf(2, 2, {qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0)})});
    }
    {
        // A negative height keeps the same rows but puts the first stored row on top, so qRgb(255,
        // 0, 0) from 00 00 ff now comes first.
        QByteArray f = infoHeader(2, -2, 24, 0, 0, 0);
        f.append(QByteArray::fromHex("0000ff 00ff00 0000"));
        f.append(QByteArray::fromHex("ff0000 ffffff 0000"));
        cases.push_back({"top-down-24bit", f,
                         pictureOf(2, 2, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)})});
    }
    {
        // RLE4: an encoded run alternating two indices, then an absolute run.
        QByteArray f = infoHeader(4, 2, 4, 2, 2, 8);
        // colorsUsed 2 and 8 palette bytes give two four-byte entries, and compression code 2
        // selects RLE4.
        f.append(palette);
        f.append(QByteArray::fromHex("0401 0000 0004 1001 0000 0001"));
        cases.push_back({"rle4", f, pictureOf(4, 2, {b, a, a, b, a, b, a, b})});
    }
    {
        // RLE8 with a delta that skips pixels, which keep colour index 0.
        QByteArray f = infoHeader(4, 2, 8, 1, 2, 8);
        // Compression code 1 selects RLE8, again with the two-entry palette right after the
        // header.
        f.append(palette);
        f.append(QByteArray::fromHex("0101 00020200 0101 0000 0003 010001 00 0001"));
        cases.push_back({"rle8-delta", f, pictureOf(4, 2, {b, a, b, a, b, a, a, b})});
    }
    {
        // 16-bit 5-6-5 bit fields after a 40-byte header.
        QByteArray f = infoHeader(2, 1, 16, 3, 0, 12);
        // The three 32-bit masks fill the 12 bytes counted as paletteBytes: red 0xf800, green
        // 0x07e0, blue 0x001f, so pixel 0xf800 is pure red and 0x001f pure blue.
        f.append(QByteArray::fromHex("00f80000 e0070000 1f000000"));
        f.append(QByteArray::fromHex("00f8 1f00"));
        cases.push_back({"bitfields-565", f, pictureOf(2, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)})});
    }
    {
        // 1-bit with a two-colour palette; the row is padded to four bytes.
        QByteArray f = infoHeader(9, 1, 1, 0, 2, 8);
        f.append(palette);
        // Nine pixels at one bit need 2 bytes, padded to 4; bits are read from the top bit down,
        // so a5 80 gives 1 0 1 0 0 1 0 1 1, where 1 selects b.
        f.append(QByteArray::fromHex("a5800000"));
        cases.push_back({"1bit", f, pictureOf(9, 1, {b, a, b, a, a, b, a, b, b})});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = decodeOrFail(c.bytes);
        EXPECT_TRUE(picturesMatch(c.expected, picture));
        // None of these variants carries an alpha mask, so each must decode opaque.
        EXPECT_FALSE(picture.hasAlpha());
    }
}

TEST(BmpCodec, AlphaBitmapKeepsAlpha)
{
    // Version 5 header with bit fields and an alpha mask, as image editors write it.
    QByteArray f("BM");
    le32(f, 0);
    le32(f, 0);
    // Offset 14 + 124 puts the pixels straight after the version 5 header, with no palette.
    le32(f, 14 + 124);
    le32(f, 124);
    le32(f, 2);
    le32(f, 1);
    le16(f, 1);
    le16(f, 32);
    le32(f, 3);
    // The 20 zero bytes cover image size, both pixels-per-metre fields and both colour counts.
    f.append(QByteArray(20, '\0'));
    // The red, green, blue and alpha masks sit at header offsets 40 to 56; the rest of the 124
    // bytes is zero-filled.
    le32(f, 0x00ff0000);
    le32(f, 0x0000ff00);
    le32(f, 0x000000ff);
    le32(f, 0xff000000);
    f.append(QByteArray(124 - 56, '\0'));
    // As 32-bit little-endian words the pixels are 0x80102030 and 0xff405060, which the masks
    // split into alpha 0x80 and 0xff with red 0x10 and 0x40.
    f.append(QByteArray::fromHex("30201080 605040ff"));
    const Picture picture = decodeOrFail(f);
    ASSERT_TRUE(picture.hasAlpha());
    EXPECT_EQ(picture.constRow(0)[0], qRgba(0x10, 0x20, 0x30, 0x80));
    EXPECT_EQ(picture.constRow(0)[1], qRgba(0x40, 0x50, 0x60, 0xff));
    // Both pixels-per-metre fields are zero here, and the test expects 96 dpi in that case.
    EXPECT_EQ(picture.dpiX(), 96);
}

TEST(BmpCodec, MalformedFilesAreRefused)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case breaks one rule: a header shorter than its fields, a header size below the 12-byte
    // core header, an empty size or one that cannot be negated in 32 bits, 47 bytes where a 4 × 4
    // 24-bit image needs 4 × 12 = 48, an invalid bit count, compression that does not fit the bit
    // count, RLE data that overruns or stops, 10^10 pixels, and a pixel offset beyond the file.
    const Case cases[] = {
        {"header cut short", QByteArray::fromHex("424d 00000000 00000000 36000000 28000000 0200")},
        {"header size 8", QByteArray::fromHex("424d 00000000 00000000 36000000 08000000 02000000 02000000")},
        {"zero width", infoHeader(0, 1, 24, 0, 0, 0) + QByteArray(4, '\0')},
        {"zero height", infoHeader(1, 0, 24, 0, 0, 0) + QByteArray(4, '\0')},
        {"most negative height", infoHeader(1, INT32_MIN, 24, 0, 0, 0) + QByteArray(4, '\0')},
        {"pixels cut short", infoHeader(4, 4, 24, 0, 0, 0) + QByteArray(47, '\0')},
        {"bit count 7", infoHeader(1, 1, 7, 0, 0, 0) + QByteArray(4, '\0')},
        {"RLE8 with 24 bits", infoHeader(1, 1, 24, 1, 0, 0) + QByteArray(4, '\0')},
        {"unknown compression", infoHeader(1, 1, 24, 77, 0, 0) + QByteArray(4, '\0')},
        {"RLE absolute run past the end", infoHeader(8, 1, 8, 1, 0, 0) + QByteArray::fromHex("0008 0102")},
        {"RLE stream ends early", infoHeader(8, 2, 8, 1, 0, 0) + QByteArray::fromHex("0801 0000")},
        {"beyond the pixel limit", infoHeader(100000, 100000, 1, 0, 0, 0)},
        {"pixel offset past the end", QByteArray::fromHex("424d 00000000 00000000 ffffff00 28000000 01000000 01000000 "
                                                          "0100 1800 00000000 00000000 00000000 00000000 00000000 "
                                                          "00000000 000000")},
    };
    for (const Case &c : cases) {
        Result<LoadedPicture> loaded = BmpCodec::decode(c.bytes);
        EXPECT_FALSE(loaded.ok()) << c.name;
        if (!loaded.ok()) {
            // A refusal must also say why, with a non-empty message.
            EXPECT_FALSE(loaded.error().message.isEmpty()) << c.name;
        }
    }
}

TEST(BmpCodec, OurFilesDecodeTheSameInImageMagick)
{
    QTemporaryDir dir;
    for (const bool alpha : {false, true}) {
        const Picture picture = TestSupport::patternPicture(41, 17, alpha);
        const QString path = dir.filePath(alpha ? "ours-alpha.bmp" : "ours.bmp");
        // Files from our own writer, opaque and with alpha, must decode in ImageMagick to the same
        // picture and the same alpha presence.
        ASSERT_TRUE(Codecs::writeFile(path, picture, FormatParams{FileType::Bmp}).ok());
        Result<Picture> reference = ReferenceTools::magickDecode(path);
        ASSERT_TRUE(reference.ok()) << qPrintable(reference.error().message);
        EXPECT_EQ(reference->hasAlpha(), alpha);
        EXPECT_TRUE(picturesMatch(*reference, picture));
    }
}

TEST(BmpCodec, ImageMagickVariantsDecodeAsImageMagickDecodesThem)
{
    QTemporaryDir dir;
    const QString opaque = dir.filePath("opaque.png");
    const QString translucent = dir.filePath("translucent.png");
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(45, 19), opaque));
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(45, 19, true), translucent));
    struct Case {
        const char *name;
        QStringList options;
        const char *output;
        bool alpha;
        int bits;
    };
    const Case cases[] = {
        {"1-bit", {"-monochrome"}, "bmp", false, 1},
        {"4-bit", {"-colors", "16"}, "bmp", false, 4},
        {"8-bit", {"-colors", "200", "-type", "palette"}, "bmp", false, 8},
        {"8-bit RLE", {"-colors", "200", "-type", "palette", "-compress", "RLE"}, "bmp3", false, 8},
        {"4-bit as RLE8", {"-colors", "16", "-compress", "RLE"}, "bmp3", false, 8},
        {"16-bit 565", {"-define", "bmp:subtype=RGB565"}, "bmp", false, 5},
        {"24-bit", {"-type", "truecolor"}, "bmp", false, 8},
        {"24-bit version 3 header", {}, "bmp3", false, 8},
        {"24-bit OS/2 header", {}, "bmp2", false, 8},
        {"32-bit with alpha", {}, "bmp", true, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("variant.bmp"));
        // The source PNG, then ImageMagick's options, then "format:path", where the prefix chooses
        // which of its BMP writers is used; every case overwrites the same variant.bmp.
        QStringList args{c.alpha ? translucent : opaque};
        args << c.options << QStringLiteral("%1:%2").arg(QLatin1String(c.output), path);
        Status made = ReferenceTools::convert(args);
        ASSERT_TRUE(made.ok()) << qPrintable(made.error().message);
        Result<Picture> reference = ReferenceTools::magickDecode(path);
        ASSERT_TRUE(reference.ok()) << qPrintable(reference.error().message);
        Result<LoadedPicture> ours = Codecs::readFile(path);
        ASSERT_TRUE(ours.ok()) << qPrintable(ours.error().message);
        EXPECT_EQ(ours->picture.hasAlpha(), c.alpha);
        // bitsPerSample is the per-sample depth: 1, 4 and 8 for palettes, 5 for 5-6-5, 8 for true
        // colour; the case written with 16 colours and RLE is expected as 8-bit.
        EXPECT_EQ(ours->params.bitsPerSample, c.bits);
        EXPECT_TRUE(picturesMatch(*reference, ours->picture));
    }
}

TEST(BmpCodec, DescribeNamesCompressionAndColours)
{
    Result<QByteArray> opaque = BmpCodec::encode(TestSupport::patternPicture(3, 3), FormatParams{});
    Result<QByteArray> alpha = BmpCodec::encode(TestSupport::patternPicture(3, 3, true), FormatParams{});
    ASSERT_TRUE(opaque.ok() && alpha.ok());
    // The encoder is expected to write opaque pictures as uncompressed 24-bit and alpha pictures
    // as 32-bit bit fields.
    EXPECT_EQ(Codecs::describeFormat(*opaque), QStringLiteral("Windows Bitmap (BMP) - uncompressed, 24-bit RGB"));
    EXPECT_EQ(Codecs::describeFormat(*alpha), QStringLiteral("Windows Bitmap (BMP) - bit fields, 32-bit RGBA"));
    // The header alone, without palette or pixels, is enough for describeFormat.
    QByteArray rle = infoHeader(4, 2, 8, 1, 2, 8);
    EXPECT_EQ(Codecs::describeFormat(rle), QStringLiteral("Windows Bitmap (BMP) - RLE8, 8-bit palette"));
}
