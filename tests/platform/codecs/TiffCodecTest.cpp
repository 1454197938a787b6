/*
 * Tests the TIFF codec in four ways. It round-trips pictures through encode and read. It checks
 * the files it writes against libtiff's command-line tools and ImageMagick, and decodes variants
 * those tools produce. It also feeds small hand-built byte streams straight to TiffCodec::decode.
 * tinyTiff and rgbEntries assemble minimal little-endian files so a test can set or override
 * single tags such as orientation, compression or strip offset. capturedStderr redirects
 * descriptor 2 around a call so the malformed-file test can require that decoding prints nothing.
 * premultiplied brings both sides of a comparison into the same alpha form.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/TiffCodec.h"

#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

using TestSupport::picturesMatch;

namespace {

// A little-endian TIFF with one strip placed right after the header and the IFD after it.
// Entries are tag → (type, count, value); SHORT and LONG values sit in the entry itself.
QByteArray tinyTiff(std::map<int, std::tuple<int, int, std::uint32_t>> entries, const QByteArray &strip)
{
    // Appends the low byte before the high byte, matching the "II" little-endian marker; for
    // example 274 becomes 0x12, 0x01.
    auto le16 = [](QByteArray &out, int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto le32 = [](QByteArray &out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    QByteArray out("II*\0", 4);
    // The IFD follows the 8-byte header and the strip, rounded up to an even offset because TIFF
    // wants word-aligned offsets: a 6-byte strip gives 14, and a 5-byte strip gives 8 + 5 + 1 =
    // 14.
    const std::uint32_t ifd = 8 + std::uint32_t(strip.size() + (strip.size() & 1));
    le32(out, ifd);
    out += strip;
    // The pad byte makes the IFD really start at the offset already written into the header.
    if (strip.size() & 1)
        out.append('\0');
    // StripOffsets defaults to 8, right after the header where the strip was placed; tests that
    // set tag 273 themselves point it elsewhere.
    if (!entries.count(273))
        entries[273] = {4, 1, 8};
    // Entries come out in std::map order, so tags are written in ascending order, which TIFF
    // requires within an IFD.
    le16(out, int(entries.size()));
    for (const auto &[tag, entry] : entries) {
        const auto [type, count, value] = entry;
        le16(out, tag);
        le16(out, type);
        le32(out, std::uint32_t(count));
        // A SHORT value fills the first two bytes of the four-byte value field and the rest is
        // zero; any other type has its value written as a full 32-bit word.
        if (type == 3) {
            le16(out, int(value));
            le16(out, 0);
        } else {
            le32(out, value);
        }
    }
    // A next-IFD offset of 0 ends the chain, so every file built here has one page.
    le32(out, 0);
    return out;
}

// Standard TIFF tags for one uncompressed strip: width, height, 8 bits per sample, compression 1,
// photometric 2 (RGB), 3 samples, and rows per strip equal to the height. stripBytes must match
// the strip's length for the decoder to find all pixels.
std::map<int, std::tuple<int, int, std::uint32_t>> rgbEntries(int width, int height, int stripBytes)
{
    return {{256, {4, 1, std::uint32_t(width)}}, {257, {4, 1, std::uint32_t(height)}}, {258, {3, 1, 8}},
            {259, {3, 1, 1}}, {262, {3, 1, 2}}, {277, {3, 1, 3}}, {278, {4, 1, std::uint32_t(height)}},
            {279, {4, 1, std::uint32_t(stripBytes)}}};
}

// Runs `work` with the process's standard error sent to a file and returns what was written.
template <typename Work>
QByteArray capturedStderr(Work work)
{
    // The temporary directory and its capture file are removed when the function returns, after
    // the file has been read.
    QTemporaryDir dir;
    const QString path = dir.filePath("stderr.txt");
    // Flushing first keeps text already buffered in stdio from landing in the capture.
    std::fflush(stderr);
    // A duplicate of the real stderr is kept so descriptor 2 can be restored afterwards.
    const int saved = dup(2);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // From here on, anything written to descriptor 2 goes to the file, whether through stdio or
    // direct writes.
    dup2(fd, 2);
    work();
    // Flushing again before restoring pushes text buffered during work into the file rather than
    // to the real stderr.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    QFile file(path);
    // The fallback text is not empty, so a capture that cannot be read fails the empty-output
    // expectation instead of passing it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("cannot read the capture");
}

// Works on its own copy; opaque pictures come back unchanged.
Picture premultiplied(Picture picture)
{
    if (picture.hasAlpha()) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.row(y)[x] = qPremultiply(picture.row(y)[x]);
    }
    return picture;
}

} // namespace

// The horizontal and vertical dpi differ, so a mix-up between the two would show in the read-back
// picture.
TEST(TiffCodec, RoundTripIsExactWithResolution)
{
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        Picture picture = TestSupport::patternPicture(61, 29, alpha);
        picture.setDpi(300, 150);
        Result<QByteArray> bytes = TiffCodec::encode(picture, FormatParams{});
        ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.error().message);
        Result<LoadedPicture> loaded = Codecs::read(*bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, FileType::Tiff);
        EXPECT_EQ(loaded->params.bitsPerSample, 8);
        EXPECT_EQ(loaded->params.samplesPerPixel, alpha ? 4 : 3);
        EXPECT_TRUE(picturesMatch(picture, loaded->picture));
        EXPECT_TRUE(loaded->picture == picture);
    }
}

// tiffinfo must report Deflate compression and the resolution, and must list an unassociated extra
// alpha sample exactly when the picture has alpha.
TEST(TiffCodec, OurFilesReadTheSameWithLibtiffToolsAndImageMagick)
{
    QTemporaryDir dir;
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        Picture picture = TestSupport::patternPicture(70, 41, alpha);
        picture.setDpi(200, 100);
        const QString path = dir.filePath("ours.tif");
        ASSERT_TRUE(Codecs::writeFile(path, picture, FormatParams{}).ok());

        Result<QByteArray> info = ReferenceTools::run("tiffinfo", {path});
        ASSERT_TRUE(info.ok()) << qPrintable(info.error().message);
        EXPECT_TRUE(info->contains("Compression Scheme: AdobeDeflate")) << info->constData();
        EXPECT_TRUE(info->contains("Resolution: 200, 100 pixels/inch")) << info->constData();
        EXPECT_EQ(info->contains("Extra Samples: 1<unassoc-alpha>"), alpha) << info->constData();

        Result<Picture> magick = ReferenceTools::magickDecode(path);
        ASSERT_TRUE(magick.ok()) << qPrintable(magick.error().message);
        EXPECT_EQ(magick->hasAlpha(), alpha);
        EXPECT_TRUE(picturesMatch(*magick, picture));

        // tiff2rgba decodes with libtiff's own RGBA path into premultiplied RGBA; compared
        // premultiplied, where both roundings stay within one step each.
        const QString rgba = dir.filePath("rgba.tif");
        ASSERT_TRUE(ReferenceTools::run("tiff2rgba", {"-c", "none", path, rgba}).ok());
        Result<LoadedPicture> converted = Codecs::readFile(rgba);
        ASSERT_TRUE(converted.ok()) << qPrintable(converted.error().message);
        // Allows a difference of 2 per channel, one step of rounding for each decoder.
        EXPECT_TRUE(picturesMatch(premultiplied(picture), premultiplied(converted->picture), 2));
    }
}

TEST(TiffCodec, ImageMagickVariantsDecodeAsImageMagickDecodesThem)
{
    QTemporaryDir dir;
    const QString opaque = dir.filePath("opaque.png");
    const QString translucent = dir.filePath("translucent.png");
    const QString second = dir.filePath("second.png");
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(47, 35), opaque));
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(47, 35, true), translucent));
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(20, 10), second));
    // alpha, bits and samples are what our decoder should report; tolerance is how far it may
    // differ from ImageMagick's decoding.
    struct Case {
        const char *name;
        QStringList sources;
        QStringList options;
        bool alpha;
        int bits;
        int samples;
        int tolerance;
    };
    const Case cases[] = {
        {"RGB uncompressed", {opaque}, {"-compress", "none"}, false, 8, 3, 0},
        {"RGB LZW", {opaque}, {"-compress", "lzw"}, false, 8, 3, 0},
        {"RGB Deflate", {opaque}, {"-compress", "zip"}, false, 8, 3, 0},
        {"RGB PackBits", {opaque}, {"-compress", "rle"}, false, 8, 3, 0},
        {"RGB JPEG", {opaque}, {"-compress", "jpeg"}, false, 8, 3, 1},
        {"RGBA unassociated", {translucent}, {}, true, 8, 4, 0},
        // Colours are stored premultiplied, so faint pixels lose precision on the way back.
        {"RGBA associated", {translucent}, {"-define", "tiff:alpha=associated"}, true, 8, 4, 1},
        {"grey", {opaque}, {"-colorspace", "gray"}, false, 8, 1, 0},
        {"grey 16-bit", {opaque}, {"-colorspace", "gray", "-depth", "16"}, false, 16, 1, 1},
        {"RGB 16-bit", {opaque}, {"-depth", "16"}, false, 16, 3, 0},
        {"bilevel", {opaque}, {"-monochrome", "-depth", "1", "-compress", "none"}, false, 1, 1, 0},
        {"bilevel Group 4", {opaque}, {"-monochrome", "-compress", "group4"}, false, 1, 1, 0},
        // 16-bit colour map entries: ImageMagick narrows them by truncation, we round.
        {"palette", {opaque}, {"-type", "palette"}, false, 8, 1, 1},
        {"CMYK", {opaque}, {"-colorspace", "cmyk"}, false, 8, 4, 1},
        {"separate planes", {opaque}, {"-interlace", "plane", "-compress", "lzw"}, false, 8, 3, 0},
        {"tiles", {translucent}, {"-define", "tiff:tile-geometry=16x16", "-compress", "zip"}, true, 8, 4, 0},
        {"rotated by its orientation tag", {opaque}, {"-orient", "right-top"}, false, 8, 3, 0},
        {"mirrored by its orientation tag", {opaque}, {"-orient", "bottom-right"}, false, 8, 3, 0},
        {"several pages", {opaque, second}, {"-compress", "lzw"}, false, 8, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("variant.tif");
        // Sources, then options, then the output path form the convert arguments; two sources
        // produce a two-page file.
        Status made = ReferenceTools::convert(c.sources + c.options + QStringList{path});
        ASSERT_TRUE(made.ok()) << qPrintable(made.error().message);
        LoadedPicture ours;
        // A fresh LoadedPicture is filled by the comparison and then checked for alpha, depth and
        // sample count.
        EXPECT_TRUE(ReferenceTools::decodesLikeMagick(path, ours, 0, c.tolerance));
        EXPECT_EQ(ours.picture.hasAlpha(), c.alpha);
        EXPECT_EQ(ours.params.bitsPerSample, c.bits);
        EXPECT_EQ(ours.params.samplesPerPixel, c.samples);
    }
}

TEST(TiffCodec, LibtiffToolVariantsDecode)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.tif");
    const Picture picture = TestSupport::patternPicture(48, 32);
    ASSERT_TRUE(Codecs::writeFile(source, picture, FormatParams{}).ok());
    struct Case {
        const char *name;
        QStringList options;
        int tolerance;       // against ImageMagick's reading of the same file
        double minimumPsnr;  // against the original; 0: exact
    };
    const Case cases[] = {
        {"YCbCr JPEG", {"-c", "jpeg:95", "-r", "16"}, 1, 20}, // chroma subsampled: a noisy pattern suffers
        {"LZW tiles of 16", {"-c", "lzw", "-t", "-w", "16", "-l", "16"}, 0, 0},
        {"separate planes in strips of 5", {"-p", "separate", "-r", "5"}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("variant.tif");
        // tiffcp re-encodes the file we wrote, so the original picture is known exactly for the
        // checks below.
        Result<QByteArray> made = ReferenceTools::run("tiffcp", c.options + QStringList{source, path});
        ASSERT_TRUE(made.ok()) << qPrintable(made.error().message);
        LoadedPicture ours;
        EXPECT_TRUE(ReferenceTools::decodesLikeMagick(path, ours, 0, c.tolerance));
        // A minimum of 0 demands an exact match with the original; lossy JPEG is judged by PSNR
        // instead.
        if (c.minimumPsnr == 0) {
            EXPECT_TRUE(picturesMatch(picture, ours.picture));
        } else {
            EXPECT_GE(TestSupport::psnr(picture, ours.picture), c.minimumPsnr);
        }
    }
}

TEST(TiffCodec, ResolutionInCentimetresIsConverted)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.png");
    const QString path = dir.filePath("cm.tif");
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(8, 8), source));
    // The resolution is stored as 50 × 20 pixels per centimetre.
    ASSERT_TRUE(ReferenceTools::magickWrite(source, {"-units", "PixelsPerCentimeter", "-density", "50x20"}, path));
    Result<LoadedPicture> loaded = Codecs::readFile(path);
    ASSERT_TRUE(loaded.ok());
    // 50 px/cm × 2.54 = 127 dpi; 20 × 2.54 = 50.8, expected as 51, so conversion rounds to the
    // nearest integer.
    EXPECT_EQ(loaded->picture.dpiX(), 127);
    EXPECT_EQ(loaded->picture.dpiY(), 51);
}

TEST(TiffCodec, HandMadeFileDecodes)
{
    // A 2 × 1 RGB strip of 6 bytes: a red pixel then a blue one.
    const QByteArray bytes = tinyTiff(rgbEntries(2, 1, 6), QByteArray::fromHex("ff0000 0000ff"));
    Result<LoadedPicture> loaded = TiffCodec::decode(bytes);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->picture.constRow(0)[0], qRgb(255, 0, 0));
    EXPECT_EQ(loaded->picture.constRow(0)[1], qRgb(0, 0, 255));
    // The file has no resolution tags, so 96 dpi is expected as the default.
    EXPECT_EQ(loaded->picture.dpiX(), 96);
}

TEST(TiffCodec, EveryOrientationTurnsPixelsExactlyAndAddsNoAlpha)
{
    // A 3 × 2 picture, stored as written; each orientation says where its first row and column
    // belong. Expected pictures as rows of pixel numbers (stored pixel i = row * 3 + column).
    const QByteArray pixels = QByteArray::fromHex("010203 040506 07080a 0b0c0d 0e0f10 111213");
    // Pixel i occupies bytes 3i to 3i+2 of the strip; for example, pixel 4 is 0e0f10.
    auto stored = [&](int i) {
        return qRgb(uchar(pixels[3 * i]), uchar(pixels[3 * i + 1]), uchar(pixels[3 * i + 2]));
    };
    // Orientations 5 to 8 swap the axes, so their expected pictures are 2 wide and 3 tall. With 6,
    // the first stored row becomes the right column, giving rows {3,0}, {4,1}, {5,2}.
    const struct {
        int orientation;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {1, {{0, 1, 2}, {3, 4, 5}}}, {2, {{2, 1, 0}, {5, 4, 3}}}, {3, {{5, 4, 3}, {2, 1, 0}}},
        {4, {{3, 4, 5}, {0, 1, 2}}}, {5, {{0, 3}, {1, 4}, {2, 5}}}, {6, {{3, 0}, {4, 1}, {5, 2}}},
        {7, {{5, 2}, {4, 1}, {3, 0}}}, {8, {{2, 5}, {1, 4}, {0, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        auto entries = rgbEntries(3, 2, 18);
        // Tag 274 is Orientation, written as a SHORT.
        entries[274] = {3, 1, std::uint32_t(c.orientation)};
        Result<LoadedPicture> loaded = TiffCodec::decode(tinyTiff(entries, pixels));
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_FALSE(loaded->picture.hasAlpha());
        // Size is asserted first so the pixel loop cannot index past the decoded picture.
        ASSERT_EQ(loaded->picture.height(), int(c.rows.size()));
        ASSERT_EQ(loaded->picture.width(), int(c.rows[0].size()));
        for (int y = 0; y < loaded->picture.height(); ++y) {
            for (int x = 0; x < loaded->picture.width(); ++x) {
                EXPECT_EQ(loaded->picture.constRow(y)[x], stored(c.rows[std::size_t(y)][std::size_t(x)]))
                    << x << "," << y;
            }
        }
    }
}

TEST(TiffCodec, MalformedFilesAreRefusedSilently)
{
    // Returns a modified copy, so overrides can be nested to change several tags of the same base.
    auto with = [](std::map<int, std::tuple<int, int, std::uint32_t>> entries, int tag,
                   std::tuple<int, int, std::uint32_t> value) {
        entries[tag] = value;
        return entries;
    };
    const QByteArray pixels = QByteArray::fromHex("ff0000 0000ff");
    const auto base = rgbEntries(2, 1, 6);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header only", QByteArray("II*\0\0\0\0\0", 8)},
        {"IFD beyond the end", QByteArray("II*\0\xff\xff\0\0", 8)},
        {"zero width", tinyTiff(with(base, 256, {4, 1, 0}), pixels)},
        {"beyond the pixel limit", tinyTiff(with(with(base, 256, {4, 1, 100000}), 257, {4, 1, 100000}), pixels)},
        {"strip runs past the end", tinyTiff(with(base, 273, {4, 1, 125}), pixels)}, // 3 of 6 bytes there
        {"strip offset past the end", tinyTiff(with(base, 273, {4, 1, 99999}), pixels)},
        {"floating-point samples", tinyTiff(with(with(base, 258, {3, 1, 32}), 339, {3, 1, 3}), pixels)},
        {"4-bit palette without colour map",
         tinyTiff(with(with(with(base, 262, {3, 1, 3}), 277, {3, 1, 1}), 258, {3, 1, 4}), pixels)},
        {"unknown compression", tinyTiff(with(base, 259, {3, 1, 60000}), pixels)},
        {"LZW stream of garbage", tinyTiff(with(base, 259, {3, 1, 5}), pixels)},
    };
    // Each case must fail to decode, and neither decode nor describe may print anything;
    // describe's result itself is not checked.
    for (const auto &c : cases) {
        bool failed = false;
        const QByteArray printed = capturedStderr([&] {
            failed = !TiffCodec::decode(c.bytes).ok();
            TiffCodec::describe(c.bytes);
        });
        EXPECT_TRUE(failed) << c.name;
        EXPECT_TRUE(printed.isEmpty()) << c.name << ": " << printed.constData();
    }
}

TEST(TiffCodec, DescribeNamesCompressionAndColourModel)
{
    Result<QByteArray> bytes = TiffCodec::encode(TestSupport::patternPicture(4, 4, true), FormatParams{});
    ASSERT_TRUE(bytes.ok());
    // Default parameters produce Deflate, and a picture with alpha is described as 32-bit RGBA;
    // the hand-made uncompressed 3-sample file is 24-bit RGB.
    EXPECT_EQ(Codecs::describeFormat(*bytes), QStringLiteral("TIFF Bitmap (TIF) - Deflate, 32-bit RGBA"));
    EXPECT_EQ(Codecs::describeFormat(tinyTiff(rgbEntries(2, 1, 6), QByteArray(6, '\0'))),
              QStringLiteral("TIFF Bitmap (TIF) - uncompressed, 24-bit RGB"));
}
