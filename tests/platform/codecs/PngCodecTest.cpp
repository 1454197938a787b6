/*
 * Checks the PNG codec through Codecs in four ways: pictures encoded and read back, written files
 * decoded by ImageMagick through ReferenceTools, ImageMagick-made variants read by the codec, and
 * hand-assembled byte streams from PngFiles that must be refused. Requests go in as bitsPerSample
 * and samplesPerPixel, where one sample per pixel asks for a palette. The tests also check what
 * the reader reports back in LoadedPicture::params. One test lowers the global pixel limit on
 * Picture and restores it before it ends.
 */
#include "PngFiles.h"
#include "ReferenceTools.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

// One sample per pixel selects the palette writer and three or four true colour; bits per sample
// then bounds the palette size or sets the sample depth.
FormatParams pngParams(int bitsPerSample, int samplesPerPixel)
{
    FormatParams params;
    params.fileType = FileType::Png;
    params.bitsPerSample = bitsPerSample;
    params.samplesPerPixel = samplesPerPixel;
    return params;
}

int colourCount(const Picture &picture)
{
    QSet<QRgb> colours;
    // Without an alpha plane the alpha byte is masked out, so only red, green and blue tell
    // colours apart.
    const QRgb mask = picture.hasAlpha() ? 0xffffffffu : 0x00ffffffu;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.constRow(y)[x] & mask);
    }
    return int(colours.size());
}

// A picture made of exactly `colours` distinct colours (with varied alpha when asked).
Picture fewColours(int width, int height, int colours, bool withAlpha)
{
    Picture picture(width, height, withAlpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour index cycles over the pixels in reading order. Blue is 255 - i, so any
            // count up to 256 gives that many distinct colours. At 40 × 30 with 200 colours, each
            // colour appears six times.
            const int i = (x + y * width) % colours;
            picture.row(y)[x] = qRgba(i * 37 % 256, i * 91 % 256, 255 - i, withAlpha ? (i * 53) % 256 : 255);
        }
    }
    return picture;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only when every byte was written, not merely when the file opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Picture roundTrip(const Picture &picture, const FormatParams &params, FormatParams *readParams = nullptr)
{
    Result<QByteArray> bytes = Codecs::encode(picture, params);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : qPrintable(bytes.error().message));
    // On failure an empty picture comes back, so the caller never dereferences a failed result.
    if (!bytes.ok())
        return {};
    EXPECT_EQ(Codecs::detectFormat(*bytes), FileType::Png);
    Result<LoadedPicture> loaded = Codecs::read(*bytes);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : qPrintable(loaded.error().message));
    if (!loaded.ok())
        return {};
    // readParams receives what the reader reports about the file, such as the stored depth and
    // sample count.
    if (readParams)
        *readParams = loaded->params;
    return loaded->picture;
}

TEST(PngCodec, TrueColourRoundTripIsExact)
{
    // A single pixel and odd sizes such as 257 × 31, whose rows hold 257 × 3 = 771 bytes.
    const QSize sizes[] = {{1, 1}, {3, 2}, {257, 31}};
    for (const bool alpha : {false, true}) {
        for (const QSize size : sizes) {
            Picture picture = patternPicture(size.width(), size.height(), alpha);
            // Unequal horizontal and vertical resolutions reveal whether the two were swapped.
            picture.setDpi(150, 72);
            FormatParams read;
            const Picture back = roundTrip(picture, pngParams(8, 3), &read);
            EXPECT_TRUE(picturesMatch(picture, back)) << size.width() << "x" << size.height() << " alpha " << alpha;
            EXPECT_EQ(back.hasAlpha(), alpha);
            EXPECT_EQ(back.dpiX(), 150);
            EXPECT_EQ(back.dpiY(), 72);
            EXPECT_EQ(read.fileType, FileType::Png);
            EXPECT_EQ(read.bitsPerSample, 8);
            // With alpha, the writer stores four samples although three were asked.
            EXPECT_EQ(read.samplesPerPixel, alpha ? 4 : 3);
        }
    }
}

TEST(PngCodec, FourSamplesWithoutAlphaPlaneWritesRgb)
{
    FormatParams read;
    const Picture picture = patternPicture(20, 10);
    EXPECT_TRUE(picturesMatch(picture, roundTrip(picture, pngParams(8, 4), &read)));
    // Four samples are asked for an opaque picture, yet the file holds three, since there is no
    // alpha to store.
    EXPECT_EQ(read.samplesPerPixel, 3);
}

TEST(PngCodec, PaletteKeepsFewColoursExactly)
{
    for (const bool alpha : {false, true}) {
        // Both 60 and 200 colours fit a 256-entry palette, so the round trip must be exact.
        const Picture picture = fewColours(40, 30, alpha ? 60 : 200, alpha);
        FormatParams read;
        const Picture back = roundTrip(picture, pngParams(8, 1), &read);
        EXPECT_TRUE(picturesMatch(picture, back)) << "alpha " << alpha;
        EXPECT_EQ(back.hasAlpha(), alpha);
        EXPECT_EQ(read.bitsPerSample, 8);
        EXPECT_EQ(read.samplesPerPixel, 1);
    }
}

TEST(PngCodec, PaletteHoldsAtMostTheColoursAsked)
{
    const Picture picture = patternPicture(120, 90);
    for (int bits = 1; bits <= 8; ++bits) {
        FormatParams read;
        const Picture back = roundTrip(picture, pngParams(bits, 1), &read);
        ASSERT_EQ(back.size(), picture.size());
        // The quantiser must use at most 2^bits colours but more than half of them: 6 bits allows
        // up to 64 and needs more than 32.
        EXPECT_LE(colourCount(back), 1 << bits) << bits << " bits";
        EXPECT_GT(colourCount(back), (1 << bits) / 2) << bits << " bits";
        EXPECT_EQ(read.samplesPerPixel, 1);
        // PNG allows palette depths of 1, 2, 4 and 8 only, so a request for 3 bits is stored as 4
        // and 5 to 7 as 8, while the colour count still follows the bits asked.
        EXPECT_EQ(read.bitsPerSample, bits == 3 ? 4 : bits > 4 ? 8 : bits);
    }
    // At 8 bits the quantised picture must stay above 30 dB PSNR against the source.
    EXPECT_GT(TestSupport::psnr(picture, roundTrip(picture, pngParams(8, 1))), 30.0);
}

TEST(PngCodec, PaletteKeepsAlphaThroughTransparencyChunk)
{
    const Picture picture = patternPicture(64, 48, true);
    // In a palette file alpha travels in the tRNS chunk, yet the picture must still come back with
    // an alpha plane and at most 256 colours.
    const Picture back = roundTrip(picture, pngParams(8, 1));
    ASSERT_TRUE(back.hasAlpha());
    EXPECT_LE(colourCount(back), 256);
    // Fully transparent and fully opaque areas stay so.
    Picture halves(16, 16, true, qRgba(10, 20, 30, 255));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            halves.row(y)[x] = qRgba(0, 0, 0, 0);
    }
    EXPECT_TRUE(picturesMatch(halves, roundTrip(halves, pngParams(4, 1))));
}

// Each test gets its own temporary directory for the files handed to ImageMagick.
class PngTools : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(PngTools, ImageMagickReadsOurFilesWithTheSamePixels)
{
    struct Case {
        const char *name;
        bool alpha;
        int bits;
        int samples;
    };
    // Covers true colour with and without alpha, an 8-bit palette with and without tRNS, and a
    // 1-bit palette.
    const Case cases[] = {
        {"rgb.png", false, 8, 3},        {"rgba.png", true, 8, 4},       {"palette.png", false, 8, 1},
        {"palette-trns.png", true, 8, 1}, {"palette-1bit.png", false, 1, 1},
    };
    for (const Case &c : cases) {
        const Picture picture = patternPicture(97, 45, c.alpha);
        Result<QByteArray> bytes = Codecs::encode(picture, pngParams(c.bits, c.samples));
        ASSERT_TRUE(bytes.ok());
        ASSERT_TRUE(writeBytes(path(c.name), *bytes));
        const Result<Picture> theirs = ReferenceTools::magickDecode(path(c.name));
        ASSERT_TRUE(theirs.ok()) << c.name << ": " << qPrintable(theirs.error().message);
        Result<LoadedPicture> ours = Codecs::read(*bytes);
        ASSERT_TRUE(ours.ok()) << c.name;
        EXPECT_TRUE(picturesMatch(*theirs, ours->picture)) << c.name;
        // Only the true-colour files are lossless against the source; palette files are quantised,
        // so for them only our reading and ImageMagick's are compared.
        if (c.samples == 3 || c.samples == 4) {
            EXPECT_TRUE(picturesMatch(picture, *theirs)) << c.name;
        }
    }
}

TEST_F(PngTools, DecodesImageMagickVariantsLikeImageMagick)
{
    struct Variant {
        const char *name;
        bool alphaSource;
        QStringList options; // between the source and the output name
        QString output;      // with ImageMagick's format prefix
        bool alpha;
        int bits;
        int samples;
        int tolerance;
    };
    // Each variant is made by ImageMagick from one of two files written by our own encoder, then
    // read by both; bits and samples are what our reader must report.
    const Variant variants[] = {
        {"grey 8-bit", false, {"-colorspace", "Gray", "-define", "png:color-type=0", "-define", "png:bit-depth=8"},
         "PNG:grey8.png", false, 8, 1, 0},
        {"grey 2-bit", false, {"-colorspace", "Gray", "-define", "png:color-type=0", "-define", "png:bit-depth=2"},
         "PNG:grey2.png", false, 2, 1, 0},
        {"grey with alpha", true, {"-colorspace", "Gray", "-define", "png:color-type=4"}, "PNG:greyalpha.png",
         true, 8, 2, 0},
        {"palette", false, {"-colors", "200"}, "PNG8:palette.png", false, 8, 1, 0},
        {"palette with tRNS", true, {}, "PNG8:palette-trns.png", true, 8, 1, 0},
        {"16-bit RGB", false, {"-depth", "16"}, "PNG48:rgb16.png", false, 16, 3, 0},
        {"16-bit RGBA", true, {"-depth", "16"}, "PNG64:rgba16.png", true, 16, 4, 0},
        {"interlaced", true, {"-interlace", "PNG"}, "PNG32:interlaced.png", true, 8, 4, 0},
    };
    const Picture opaque = patternPicture(61, 37);
    const Picture translucent = patternPicture(61, 37, true);
    ASSERT_TRUE(writeBytes(path("opaque.png"), *Codecs::encode(opaque, pngParams(8, 3))));
    ASSERT_TRUE(writeBytes(path("alpha.png"), *Codecs::encode(translucent, pngParams(8, 3))));
    for (const Variant &v : variants) {
        QStringList arguments{path(v.alphaSource ? "alpha.png" : "opaque.png")};
        arguments << v.options;
        // "PNG:grey8.png" splits into the prefix PNG and the name grey8.png; the name moves into
        // the temporary directory, then the prefix is put back for ImageMagick.
        const QString prefix = v.output.section(':', 0, 0);
        const QString file = path(v.output.section(':', 1));
        arguments << prefix + QLatin1Char(':') + file;
        const Status made = ReferenceTools::convert(arguments);
        ASSERT_TRUE(made.ok()) << v.name << ": " << qPrintable(made.error().message);

        Result<LoadedPicture> ours = Codecs::readFile(file);
        ASSERT_TRUE(ours.ok()) << v.name << ": " << qPrintable(ours.error().message);
        const Result<Picture> theirs = ReferenceTools::magickDecode(file);
        ASSERT_TRUE(theirs.ok()) << v.name << ": " << qPrintable(theirs.error().message);
        EXPECT_TRUE(picturesMatch(*theirs, ours->picture, v.tolerance)) << v.name;
        EXPECT_EQ(ours->picture.hasAlpha(), v.alpha) << v.name;
        EXPECT_EQ(ours->params.bitsPerSample, v.bits) << v.name;
        EXPECT_EQ(ours->params.samplesPerPixel, v.samples) << v.name;
    }
}

TEST_F(PngTools, ReadsResolutionFromPhysChunk)
{
    ASSERT_TRUE(writeBytes(path("src.png"), *Codecs::encode(patternPicture(8, 8), pngParams(8, 3))));
    // pHYs holds pixels per metre, so getting 300 and 150 back checks the reader's conversion to
    // whole dots per inch.
    ASSERT_TRUE(ReferenceTools::convert({path("src.png"), "-units", "PixelsPerInch", "-density", "300x150",
                                         path("dense.png")})
                    .ok());
    Result<LoadedPicture> loaded = Codecs::readFile(path("dense.png"));
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->picture.dpiX(), 300);
    EXPECT_EQ(loaded->picture.dpiY(), 150);
}

using PngFiles::chunk;
using PngFiles::header;
using PngFiles::signature;

// One 2x2 RGB picture compressed with zlib, for files that are right up to a chosen fault.
QByteArray idat2x2()
{
    // Two rows, each one filter byte and two RGB pixels: 2 × (1 + 6) = 14 bytes; the explicit
    // length keeps the embedded zero bytes.
    const QByteArray raw("\0\xff\0\0\0\xff\0\0\0\0\0\xff\xff\xff\xff", 14);
    // 64 bytes is ample for deflating 14; compress() then shrinks size to the bytes it produced.
    QByteArray packed(64, '\0');
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    packed.resize(qsizetype(size));
    return chunk("IDAT", packed);
}

TEST(PngCodec, RejectsMalformedFiles)
{
    const QByteArray iend = chunk("IEND", {});
    const QByteArray good = signature + header(2, 2) + idat2x2() + iend;
    ASSERT_TRUE(Codecs::read(good).ok()) << qPrintable(Codecs::read(good).error().message);

    QByteArray badCrc = good;
    // Offset 8 + 8 + 13 skips the signature, the header chunk's length and type, and its 13 data
    // bytes, landing on the first byte of its CRC.
    badCrc[8 + 8 + 13] = char(badCrc[8 + 8 + 13] ^ 1);
    QByteArray garbageIdat
        = signature + header(2, 2) + chunk("IDAT", QByteArray("\x78\x9c\xff\xff\xff\xff", 6)) + iend;
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case breaks one thing in an otherwise valid file. The 25-byte header chunk cut to 15
    // stops inside its data. Dropping the last 20 bytes of the good file removes the 12-byte end
    // chunk and 8 bytes of the image data chunk, its CRC included.
    const Case cases[] = {
        {"signature only", signature},
        {"header chunk cut short", signature + header(2, 2).left(15)},
        {"header CRC wrong", badCrc},
        {"zero width", signature + header(0, 2) + idat2x2() + iend},
        {"bit depth 4 in RGB", signature + header(2, 2, 4, 2) + idat2x2() + iend},
        {"unknown colour type", signature + header(2, 2, 8, 5) + idat2x2() + iend},
        {"no image data", signature + header(2, 2) + iend},
        {"image data cut short", good.left(good.size() - 20)},
        {"image data not deflate", garbageIdat},
        {"palette picture without palette", signature + header(2, 2, 8, 3) + idat2x2() + iend},
    };
    for (const Case &c : cases) {
        Result<LoadedPicture> result = Codecs::read(c.bytes);
        EXPECT_FALSE(result.ok()) << c.name;
        // Every refusal must carry a message.
        if (!result.ok()) {
            EXPECT_FALSE(result.error().message.isEmpty()) << c.name;
        }
    }
}

TEST(PngCodec, RefusesPicturesAboveThePixelLimitBeforeReading)
{
    // The header claims 2^30 x 2^30 pixels; the file holds almost nothing.
    const QByteArray huge = signature + header(1u << 30, 1u << 30) + idat2x2() + chunk("IEND", {});
    Result<LoadedPicture> result = Codecs::read(huge);
    ASSERT_FALSE(result.ok());
    // The header claims 2^60 pixels; the refusal must say the picture is too large.
    EXPECT_TRUE(result.error().message.contains("too large")) << qPrintable(result.error().message);

    const QByteArray small = *Codecs::encode(patternPicture(20, 20), pngParams(8, 3));
    const std::int64_t limit = Picture::pixelLimit();
    // The limit is global: at 100, a 20 × 20 = 400-pixel file fails. It is restored so that the
    // next read and later tests see the usual limit.
    Picture::setPixelLimit(100);
    EXPECT_FALSE(Codecs::read(small).ok());
    Picture::setPixelLimit(limit);
    EXPECT_TRUE(Codecs::read(small).ok());
}

// True colour at this size is covered with the other formats in LargePictureTest; this is the
// palette writer's turn, whose quantiser sees 125 million pixels.
TEST(PngCodec, PaletteHandlesTallPictures)
{
    // 1920 × 65535 = 125,827,200 pixels.
    Picture tall(1920, 65535);
    for (int y = 0; y < tall.height(); ++y) {
        QRgb *line = tall.row(y);
        // Every 64th column takes a colour that changes with the row, and one black pixel per row
        // moves diagonally, giving far more than 256 colours to quantise.
        const QRgb band = qRgb(y % 251, (y / 256) % 256, 200);
        for (int x = 0; x < 1920; x += 64)
            line[x] = band;
        line[y % 1920] = qRgb(0, 0, 0);
    }
    Result<QByteArray> bytes = Codecs::encode(tall, pngParams(8, 1));
    ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.error().message);
    Result<LoadedPicture> back = Codecs::read(*bytes);
    ASSERT_TRUE(back.ok()) << qPrintable(back.error().message);
    ASSERT_EQ(back->picture.size(), tall.size());
    // With that many colours the result cannot be exact; PSNR above 30 dB bounds the loss.
    EXPECT_GT(TestSupport::psnr(tall, back->picture), 30.0);
}

TEST(PngCodec, DescribesColourModel)
{
    EXPECT_EQ(Codecs::describeFormat(*Codecs::encode(patternPicture(4, 4), pngParams(8, 3))),
              "Portable Network Graphics (PNG) - Deflate, RGB, 8 bit");
    EXPECT_EQ(Codecs::describeFormat(*Codecs::encode(patternPicture(4, 4, true), pngParams(8, 3))),
              "Portable Network Graphics (PNG) - Deflate, RGB with alpha, 8 bit");
    // Sixteen colours fit in four bits, so the writer stores a 4-bit palette although 8 bits were
    // asked.
    EXPECT_EQ(Codecs::describeFormat(*Codecs::encode(fewColours(4, 4, 16, false), pngParams(8, 1))),
              "Portable Network Graphics (PNG) - Deflate, palette, 4 bit");
}

} // namespace
