/*
 * Tests the PCX codec on exact 24-bit round trips and on one-plane palette output with colour
 * reduction. Hand-built headers cover the 1-bit, EGA-plane, 4-bit and run-across-lines layouts.
 * Malformed files must be refused, and our output must agree with ImageMagick in both directions.
 * pcxHeader builds the 128-byte header to which the hand-made and malformed cases append
 * run-length data.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/PcxCodec.h"

#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

namespace {

// A 128-byte PCX header; fields after the plane count stay zero.
QByteArray pcxHeader(int bits, int planes, int width, int height, int bytesPerLine, const QByteArray &ega = {})
{
    // Width and height are stored as the last column and row, width-1 and height-1, low byte
    // first. bytesPerLine fits in one byte, so it is at most 255.
    QByteArray h(128, '\0');
    h[0] = 0x0a;
    h[1] = 5;
    h[2] = 1;
    h[3] = char(bits);
    h[8] = char((width - 1) & 0xff);
    h[9] = char((width - 1) >> 8);
    h[10] = char((height - 1) & 0xff);
    h[11] = char((height - 1) >> 8);
    h[12] = char(200); // 200 × 100 dpi
    h[14] = char(100);
    // The optional header palette starts at offset 16; leaving it empty keeps zeros there.
    h.replace(16, ega.size(), ega);
    h[65] = char(planes);
    h[66] = char(bytesPerLine);
    return h;
}

} // namespace

TEST(PcxCodec, RoundTripIsExact)
{
    Picture picture = TestSupport::patternPicture(35, 11);
    picture.setDpi(300, 150);
    // Default FormatParams give 8 bits in 3 samples, and == compares resolution as well, so the
    // 300 × 150 dpi must come back.
    Result<QByteArray> bytes = PcxCodec::encode(picture, FormatParams{});
    ASSERT_TRUE(bytes.ok());
    Result<LoadedPicture> loaded = Codecs::read(*bytes);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->params.fileType, FileType::Pcx);
    EXPECT_EQ(loaded->params.bitsPerSample, 8);
    EXPECT_EQ(loaded->params.samplesPerPixel, 3);
    EXPECT_TRUE(loaded->picture == picture);
}

TEST(PcxCodec, PaletteParametersWriteOnePlaneOfIndices)
{
    // Few colours, some of whose index bytes need escaping as runs: kept exactly.
    Picture picture(40, 6);
    // Red (x·37) mod 200 is distinct for each of the 40 columns and green varies by row, so the
    // 240 colours fit an 8-bit palette and the round trip stays exact. With that many colours,
    // indices of 0xc0 and above occur, which must be written as runs.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.row(y)[x] = qRgb((x * 37) % 200, y * 40, 0xc7);
    FormatParams params;
    params.bitsPerSample = 8;
    params.samplesPerPixel = 1;
    Result<QByteArray> bytes = PcxCodec::encode(picture, params);
    ASSERT_TRUE(bytes.ok());
    // Offset 65 holds the plane count, as set in pcxHeader.
    EXPECT_EQ(bytes->at(65), 1); // one plane
    Result<LoadedPicture> loaded = Codecs::read(*bytes);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->params.bitsPerSample, 8);
    EXPECT_EQ(loaded->params.samplesPerPixel, 1);
    EXPECT_TRUE(loaded->picture == picture);

    // Many colours: reduced to the palette size asked for.
    const Picture rich = TestSupport::patternPicture(64, 64);
    // A 4-bit palette holds at most 16 colours, so the rich pattern has to be quantised.
    params.bitsPerSample = 4;
    Result<QByteArray> reduced = PcxCodec::encode(rich, params);
    ASSERT_TRUE(reduced.ok());
    Result<LoadedPicture> back = Codecs::read(*reduced);
    ASSERT_TRUE(back.ok());
    QSet<QRgb> colours;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            colours.insert(back->picture.constRow(y)[x]);
    EXPECT_LE(colours.size(), 16);
    // The reduction loses detail, so only 20 dB is required.
    EXPECT_GT(TestSupport::psnr(rich, back->picture), 20.0);
}

TEST(PcxCodec, HandMadeVariantsDecode)
{
    // Only eight palette entries are given: index 1 red, 2 green, 3 blue and 7 white.
    const QByteArray ega = QByteArray::fromHex("000000 ff0000 00ff00 0000ff ffff00 00ffff ff00ff ffffff");
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               white = qRgb(255, 255, 255);
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<QRgb> row; // one row
    };
    // How each expected row arises. In the 1-bit case, 0x50 is 0101 0000, giving black, white,
    // black, white. In 4 planes, plane 0's byte 0x80 sets bit 0 of pixel 0 (index 1, red) and
    // plane 1's byte 0x40 sets bit 1 of pixel 1 (index 2, green). In the 4-bit case, c2 13 repeats
    // 0x13 twice, giving nibbles 1, 3, 1, 3. For the run across lines, c4 ff fills the red and
    // green lines with 0xff and c2 00 zeroes blue, so both pixels are yellow.
    const Case cases[] = {
        // 1 bit, 1 plane: black and white; an uncompressed byte below 0xc0.
        {"1-bit", pcxHeader(1, 1, 4, 1, 2) + QByteArray::fromHex("5000"), {black, white, black, white}},
        // 1 bit in 4 planes (EGA): plane p holds bit p of the index.
        {"4 planes", pcxHeader(1, 4, 2, 1, 2, ega) + QByteArray::fromHex("8000 4000 0000 0000"), {red, green}},
        // 4 bits in one plane with the header palette; a run of two.
        {"4-bit", pcxHeader(4, 1, 4, 1, 2, ega) + QByteArray::fromHex("c2 13"), {red, blue, red, blue}},
        // A run that carries on from one line to the next.
        {"run across lines", pcxHeader(8, 3, 2, 1, 2) + QByteArray::fromHex("c4ff c200"), {qRgb(255, 255, 0), qRgb(255, 255, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<LoadedPicture> loaded = PcxCodec::decode(c.bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        ASSERT_EQ(loaded->picture.width(), int(c.row.size()));
        for (int x = 0; x < loaded->picture.width(); ++x)
            EXPECT_EQ(loaded->picture.constRow(0)[x], c.row[std::size_t(x)]) << "pixel " << x;
        // Every header from pcxHeader sets 200 × 100 dpi.
        EXPECT_EQ(loaded->picture.dpiX(), 200);
        EXPECT_EQ(loaded->picture.dpiY(), 100);
    }
}

TEST(PcxCodec, MalformedFilesAreRefused)
{
    // Setting offset 4 to 5 and clearing offset 8 puts the end column before the start column.
    QByteArray reversed = pcxHeader(8, 3, 2, 1, 2);
    reversed[8] = 0; // xMax below xMin
    reversed[4] = 5;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header cut short", pcxHeader(8, 3, 2, 2, 2).left(100)},
        {"pixels cut short", pcxHeader(8, 3, 4, 4, 4) + QByteArray::fromHex("c5ff")},
        {"run value missing", pcxHeader(8, 1, 2, 1, 2) + QByteArray::fromHex("c2")},
        {"line shorter than width", pcxHeader(8, 3, 40, 1, 2) + QByteArray(200, '\0')},
        {"2 planes of 8 bits", pcxHeader(8, 2, 2, 1, 2) + QByteArray(8, '\0')},
        {"end before start", reversed + QByteArray(8, '\0')},
        {"far too large", pcxHeader(8, 1, 65535, 65535, 255) + QByteArray(8, '\0')},
    };
    // How the cases fail. A 4 × 4 picture with 3 planes of 4-byte lines needs 48 bytes, but c5 ff
    // yields only 5. A width of 40 cannot fit in 2 bytes per line. 65535 squared is meant to
    // exceed the pixel limit.
    for (const auto &c : cases)
        EXPECT_FALSE(PcxCodec::decode(c.bytes).ok()) << c.name;
}

TEST(PcxCodec, ImageMagickVariantsDecodeAsImageMagickDecodesThem)
{
    // Each variant is written by ImageMagick from a 27 × 14 picture with the listed options, and
    // our decoding must match ImageMagick's.
    ReferenceTools::expectVariantsDecodeLikeMagick(QSize(27, 14), "pcx",
        {
            {"24-bit", false, {}, 3, 8},
            {"8-bit palette", false, {"-colors", "200", "-type", "palette"}, 1, 8},
            {"16 colours", false, {"-colors", "16"}, 1, 8},
            {"32-bit with alpha", true, {}, 4, 8},
        });
}

TEST(PcxCodec, OurFilesDecodeTheSameInImageMagick)
{
    QTemporaryDir dir;
    const Picture picture = TestSupport::patternPicture(33, 7);
    FormatParams palette;
    palette.bitsPerSample = 8;
    palette.samplesPerPixel = 1;
    // The picture has only two colours, so the palette file needs no reduction and ImageMagick
    // must see exactly the same pixels.
    Picture few(17, 3, false, qRgb(200, 10, 10));
    few.row(1)[4] = qRgb(1, 2, 3);
    // Each tuple pairs a name, a picture and its parameters: default 24-bit, and an 8-bit
    // one-plane palette.
    for (const auto &[name, pic, params] :
         {std::tuple{"24-bit", picture, FormatParams{}}, std::tuple{"palette", few, palette}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath("ours.pcx");
        ASSERT_TRUE(Codecs::writeFile(path, pic, params).ok());
        Result<Picture> reference = ReferenceTools::magickDecode(path);
        ASSERT_TRUE(reference.ok()) << qPrintable(reference.error().message);
        EXPECT_TRUE(picturesMatch(*reference, pic));
    }
}

TEST(PcxCodec, DescribeNamesLayout)
{
    Result<QByteArray> bytes = PcxCodec::encode(TestSupport::patternPicture(4, 4), FormatParams{});
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(Codecs::describeFormat(*bytes), QStringLiteral("ZSoft PCX (PCX) - RLE, 24-bit RGB"));
    // The hand-made header with 1 bit in 4 planes is described as a 4-bit palette: bits times
    // planes.
    EXPECT_EQ(Codecs::describeFormat(pcxHeader(1, 4, 2, 1, 2)), QStringLiteral("ZSoft PCX (PCX) - RLE, 4-bit palette"));
}
