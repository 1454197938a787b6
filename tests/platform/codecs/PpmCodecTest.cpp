/*
 * Tests the PNM codec against itself, against hand-written files and against ImageMagick. An
 * encoded picture is read back through Codecs::read, which must detect the format from the bytes
 * alone. Hand-written P1 to P6 files check sample scaling, clamping and comment handling, and a
 * list of broken headers and bodies must each be refused. The ImageMagick tests depend on
 * ReferenceTools being able to start the external convert program, and run in both directions:
 * files it writes are decoded by our reader, and files we write are decoded by it.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/PpmCodec.h"

#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

TEST(PpmCodec, RoundTripIsExactAndDropsAlpha)
{
    const Picture opaque = TestSupport::patternPicture(31, 9);
    Result<QByteArray> bytes = PpmCodec::encode(opaque, FormatParams{});
    ASSERT_TRUE(bytes.ok());
    // The encoder is expected to write binary P6 with width, height and maxval 255, each on its
    // own line.
    EXPECT_TRUE(bytes->startsWith("P6\n31 9\n255\n"));
    Result<LoadedPicture> loaded = Codecs::read(*bytes);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->params.fileType, FileType::Ppm);
    EXPECT_EQ(loaded->params.bitsPerSample, 8);
    EXPECT_EQ(loaded->params.samplesPerPixel, 3);
    // An opaque 8-bit picture fits PPM exactly, so plain equality is required here rather than
    // picturesMatch.
    EXPECT_TRUE(loaded->picture == opaque);

    Picture translucent = TestSupport::patternPicture(31, 9, true);
    Result<QByteArray> flat = PpmCodec::encode(translucent, FormatParams{});
    ASSERT_TRUE(flat.ok());
    Result<LoadedPicture> back = Codecs::read(*flat);
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(back->picture.hasAlpha());
    // PPM keeps no alpha, so the expected picture is the translucent source reduced to 24-bit
    // before comparing.
    translucent.setTo24Bit();
    EXPECT_TRUE(picturesMatch(translucent, back->picture));
}

TEST(PpmCodec, HandWrittenFilesDecode)
{
    const QRgb k = qRgb(0, 0, 0);
    const QRgb w = qRgb(255, 255, 255);
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<QRgb> pixels; // 3 × 1 unless told
        int bits;
    };
    // Worked values: the P4 byte 0x40 is bits 010, and a 1 bit is black, so the pixels are white,
    // black, white. With maxval 1000, the sample 500 scales to 127.5 and rounds to 128, and 1000
    // needs 10 bits. With maxval 15, the sample 99 clamps to 15, which is white. With maxval
    // 65535, the samples 0x8000 and 0x0101 become 128 and 1.
    const Case cases[] = {
        {"ASCII bitmap, digits run together", "P1\n# a comment\n3 1\n101", {k, w, k}, 1},
        {"binary bitmap", QByteArray("P4 3 1\n") + char(0x40), {w, k, w}, 1},
        {"ASCII grey with maxval 1000", "P2 3 1 1000\n0 500 1000\n", {k, qRgb(128, 128, 128), w}, 10},
        {"ASCII grey, values above maxval clamp", "P2 3 1 15\n15 99 0", {w, w, k}, 4},
        {"ASCII colour with comments between fields", "P3\n#c1\n3 #c2\n1\n255\n255 0 0  0 255 0 #c3\n 0 0 255",
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, 8},
        {"binary grey 16-bit big-endian", QByteArray("P5\n3 1 65535\n") + QByteArray::fromHex("00000000ffff"),
         {k, k, w}, 16},
        {"binary colour 16-bit", QByteArray("P6 1 1 65535\n") + QByteArray::fromHex("ffff80000101"),
         {qRgb(255, 128, 1)}, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<LoadedPicture> loaded = PpmCodec::decode(c.bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        const Picture &p = loaded->picture;
        ASSERT_EQ(p.width(), int(c.pixels.size()));
        ASSERT_EQ(p.height(), 1);
        for (int x = 0; x < p.width(); ++x)
            EXPECT_EQ(p.constRow(0)[x], c.pixels[std::size_t(x)]) << "pixel " << x;
        EXPECT_EQ(loaded->params.bitsPerSample, c.bits);
        // None of these formats stores a resolution, so every case expects the reader's 96 dpi
        // default.
        EXPECT_EQ(p.dpiX(), 96);
    }
}

TEST(PpmCodec, MalformedFilesAreRefused)
{
    // Each case fails for a different reason: a missing size, a missing height, zero width, maxval
    // 0 or above 65535, no separator after maxval, 3 of 6 pixel bytes, 3 of 8 bytes for 16-bit
    // samples, 4 of 6 ASCII samples, a non-digit sample, a bitmap digit of 2, 1 of 4 packed PBM
    // bytes (9 pixels need 2 bytes per row), 10^10 pixels, and a width that overflows int.
    const char *const cases[] = {
        "P6\n",
        "P6 2\n",
        "P6 0 5 255\n",
        "P6 2 2 0\n",
        "P6 2 2 70000\n",
        "P6 2 2 255",
        "P6 2 1 255\nabc",
        "P5 2 2 65535\n\x01\x02\x03",
        "P3 2 1 255\n1 2 3 4",
        "P2 2 1 255\n1 x",
        "P1 2 2\n1 0 1 2",
        "P4 9 2\n\xff",
        "P6 100000 100000 255\n",
        "P6 99999999999 1 255\n",
    };
    for (const char *bytes : cases) {
        Result<LoadedPicture> loaded = PpmCodec::decode(QByteArrayView(bytes));
        EXPECT_FALSE(loaded.ok()) << bytes;
    }
}

TEST(PpmCodec, ImageMagickVariantsDecodeAsImageMagickDecodesThem)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.png");
    // A 29×13 pattern, saved with Qt's PNG writer, is the single source that convert turns into
    // each variant.
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(29, 13), source));
    struct Case {
        const char *name;
        QStringList options;
        const char *file;
        int bits;
        int samples;
        int tolerance;
    };
    // ImageMagick narrows 16-bit grey to 8 bits by truncating where we round to nearest, so
    // those cases may differ by one.
    const Case cases[] = {
        {"binary PPM", {}, "a.ppm", 8, 3, 0},
        {"ASCII PPM", {"-compress", "none"}, "a.ppm", 8, 3, 0},
        {"16-bit PPM", {"-depth", "16"}, "a.ppm", 16, 3, 0},
        {"binary PGM", {"-colorspace", "gray"}, "a.pgm", 8, 1, 0},
        {"ASCII PGM", {"-colorspace", "gray", "-compress", "none"}, "a.pgm", 8, 1, 0},
        {"16-bit PGM", {"-colorspace", "gray", "-depth", "16"}, "a.pgm", 16, 1, 1},
        {"16-bit ASCII PGM", {"-colorspace", "gray", "-depth", "16", "-compress", "none"}, "a.pgm", 16, 1, 1},
        {"binary PBM", {"-monochrome"}, "a.pbm", 1, 1, 0},
        {"ASCII PBM", {"-monochrome", "-compress", "none"}, "a.pbm", 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(ReferenceTools::magickWrite(source, c.options, path));
        LoadedPicture ours;
        EXPECT_TRUE(ReferenceTools::decodesLikeMagick(path, ours, 0, c.tolerance));
        EXPECT_EQ(ours.params.bitsPerSample, c.bits);
        EXPECT_EQ(ours.params.samplesPerPixel, c.samples);
    }
}

TEST(PpmCodec, OurFilesDecodeTheSameInImageMagick)
{
    QTemporaryDir dir;
    const Picture picture = TestSupport::patternPicture(33, 5);
    const QString path = dir.filePath("ours.ppm");
    ASSERT_TRUE(Codecs::writeFile(path, picture, FormatParams{}).ok());
    Result<Picture> reference = ReferenceTools::magickDecode(path);
    ASSERT_TRUE(reference.ok()) << qPrintable(reference.error().message);
    EXPECT_TRUE(picturesMatch(*reference, picture));
}

TEST(PpmCodec, DescribeNamesVariant)
{
    // The description combines the magic number's family, binary or ASCII coding, and a depth
    // taken from maxval, so 65535 reads as 16-bit while P4 is 1-bit.
    EXPECT_EQ(Codecs::describeFormat("P6 1 1 255\n\x01\x02\x03"), QStringLiteral("Portable Pixmap (PPM) - binary, 24-bit RGB"));
    EXPECT_EQ(Codecs::describeFormat("P2 1 1 65535\n7"), QStringLiteral("Portable Graymap (PGM) - ASCII, 16-bit grey"));
    EXPECT_EQ(Codecs::describeFormat("P4 1 1\n\x80"),
              QStringLiteral("Portable Bitmap (PBM) - binary, 1-bit black and white"));
}
