/*
 * Checks the GIF codec by round trips, by comparison with ImageMagick and on GIF bytes built by
 * hand. Pictures are encoded at 2 to 8 bits per pixel and read back, the colour count must fit the
 * palette, and alpha is compared after cutting it at 128, the only transparency GIF holds. The
 * GifTools fixture gives each tool test a temporary directory where ReferenceTools writes or
 * converts files for ImageMagick to decode. screen and image build a two-colour GIF and a 2×2
 * frame from which malformed, oversized and off-screen variants are derived.
 */
#include "ReferenceTools.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// gtest finds this overload for QString values and prints them quoted in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

// One palette index per pixel; bits sets the palette size to 2^bits entries.
FormatParams gifParams(int bits)
{
    FormatParams params;
    params.fileType = FileType::Gif;
    params.bitsPerSample = bits;
    params.samplesPerPixel = 1;
    return params;
}

QByteArray encoded(const Picture &picture, int bits)
{
    Result<QByteArray> bytes = Codecs::encode(picture, gifParams(bits));
    // A failure is recorded but not fatal; the empty array returned then fails to decode, so the
    // caller's own assertion stops the test.
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : qPrintable(bytes.error().message));
    return bytes.ok() ? *bytes : QByteArray();
}

Result<LoadedPicture> roundTrip(const Picture &picture, int bits)
{
    const QByteArray bytes = encoded(picture, bits);
    // Also checks that the written bytes are detected as GIF from their content.
    EXPECT_EQ(Codecs::detectFormat(bytes), FileType::Gif);
    return Codecs::read(bytes);
}

int colourCount(const Picture &picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.constRow(y)[x] | 0xff000000u);
    }
    return int(colours.size());
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets every pixel whose alpha is below 128 to transparent black and the others to opaque, the
// only transparency GIF can hold.
Picture binaryAlpha(Picture picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? 0u : (line[x] | 0xff000000u);
    }
    return picture;
}

// The colours of visible pixels and the alpha of all: what a GIF keeps.
::testing::AssertionResult sameVisiblePixels(const Picture &expected, const Picture &actual)
{
    // Both pictures are cut the same way, so the comparison ignores alpha levels and colours under
    // transparent pixels.
    return picturesMatch(binaryAlpha(expected), binaryAlpha(actual));
}

TEST(GifCodec, ColourCountFollowsBitsPerPixel)
{
    const Picture picture = patternPicture(120, 80);
    for (int bits = 2; bits <= 8; ++bits) {
        Result<LoadedPicture> loaded = roundTrip(picture, bits);
        ASSERT_TRUE(loaded.ok()) << bits << ": " << qPrintable(loaded.error().message);
        ASSERT_EQ(loaded->picture.size(), picture.size());
        // The palette must hold the colours and be used well: at 3 bits the count must be 5 to 8.
        EXPECT_LE(colourCount(loaded->picture), 1 << bits) << bits;
        EXPECT_GT(colourCount(loaded->picture), (1 << bits) / 2) << bits;
        EXPECT_FALSE(loaded->picture.hasAlpha());
        EXPECT_EQ(loaded->params.fileType, FileType::Gif);
        EXPECT_EQ(loaded->params.bitsPerSample, bits);
        EXPECT_EQ(loaded->params.samplesPerPixel, 1);
    }
}

TEST(GifCodec, PicturesWithFewColoursStayExact)
{
    Picture picture(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.row(y)[x] = qRgb((x / 8) * 30, (y / 8) * 40, 90); // 8 × 6 = 48 colours
    }
    // 48 colours fit a 64-entry palette, so no colour has to be approximated.
    Result<LoadedPicture> loaded = roundTrip(picture, 6);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(picturesMatch(picture, loaded->picture));
}

TEST(GifCodec, TransparencyIsKept)
{
    const Picture picture = patternPicture(70, 50, true);
    // Both the smallest and the largest palette must keep the cut-off alpha.
    for (const int bits : {2, 8}) {
        Result<LoadedPicture> loaded = roundTrip(picture, bits);
        ASSERT_TRUE(loaded.ok());
        ASSERT_TRUE(loaded->picture.hasAlpha());
        // The transparent entry counts within the palette size.
        EXPECT_LE(colourCount(loaded->picture), 1 << bits);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = qAlpha(loaded->picture.constRow(y)[x]);
                ASSERT_EQ(alpha, qAlpha(picture.constRow(y)[x]) < 128 ? 0 : 255) << x << "," << y;
            }
        }
    }
    // A picture with an alpha plane keeps it, even when nothing is transparent yet.
    Result<LoadedPicture> opaque = roundTrip(Picture(8, 8, true, qRgba(1, 2, 3, 255)), 8);
    ASSERT_TRUE(opaque.ok());
    EXPECT_TRUE(opaque->picture.hasAlpha());
    EXPECT_TRUE(picturesMatch(Picture(8, 8, true, qRgba(1, 2, 3, 255)), opaque->picture));
}

class GifTools : public ::testing::Test {
protected:
    // Each test gets its own QTemporaryDir, removed with its contents when the fixture is
    // destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(GifTools, ImageMagickReadsOurFilesWithTheSamePixels)
{
    struct Case {
        const char *name;
        bool alpha;
        int bits;
    };
    // The transparent case uses 8 bits, so one palette entry goes to transparency.
    const Case cases[] = {{"256.gif", false, 8}, {"16.gif", false, 4}, {"transparent.gif", true, 8}};
    for (const Case &c : cases) {
        const QByteArray bytes = encoded(patternPicture(83, 41, c.alpha), c.bits);
        ASSERT_TRUE(writeBytes(path(c.name), bytes));
        const Result<Picture> theirs = ReferenceTools::magickDecode(path(c.name));
        ASSERT_TRUE(theirs.ok()) << c.name << ": " << qPrintable(theirs.error().message);
        Result<LoadedPicture> ours = Codecs::read(bytes);
        ASSERT_TRUE(ours.ok()) << c.name;
        EXPECT_TRUE(sameVisiblePixels(*theirs, ours->picture)) << c.name;
    }
}

TEST_F(GifTools, DecodesImageMagickVariantsLikeImageMagick)
{
    struct Variant {
        const char *name;
        bool alphaSource;
        QStringList options;
        bool alpha;
        QRect frame; // where the first frame sits on the logical screen; null: all of it
    };
    const Variant variants[] = {
        {"plain", false, {}, false, {}},
        {"16 colours", false, {"-colors", "16"}, false, {}},
        {"interlaced with transparency", true, {"-interlace", "GIF"}, true, {}},
        {"frame inside a larger screen", false, {"-repage", "120x90+7+11"}, true, {7, 11, 61, 37}},
    };
    // Two 61 × 37 sources, one with alpha, to which ImageMagick applies each variant's options.
    ASSERT_TRUE(ReferenceTools::savePng(patternPicture(61, 37), path("opaque.png")));
    ASSERT_TRUE(ReferenceTools::savePng(patternPicture(61, 37, true), path("alpha.png")));
    for (const Variant &v : variants) {
        // The file is named after the variant, spaces turned into dashes.
        const QString file = path(QStringLiteral("%1.gif").arg(QString::fromLatin1(v.name).replace(' ', '-')));
        QStringList arguments{path(v.alphaSource ? "alpha.png" : "opaque.png")};
        arguments << v.options << file;
        const Status made = ReferenceTools::convert(arguments);
        ASSERT_TRUE(made.ok()) << v.name << ": " << qPrintable(made.error().message);
        Result<LoadedPicture> ours = Codecs::readFile(file);
        ASSERT_TRUE(ours.ok()) << v.name << ": " << qPrintable(ours.error().message);
        // The repaged variant has alpha although its source is opaque, because the screen around
        // the frame is transparent.
        EXPECT_EQ(ours->picture.hasAlpha(), v.alpha) << v.name;
        const Result<Picture> theirs = ReferenceTools::magickDecode(file);
        ASSERT_TRUE(theirs.ok()) << v.name << ": " << qPrintable(theirs.error().message);
        if (v.frame.isNull()) {
            EXPECT_TRUE(sameVisiblePixels(*theirs, ours->picture)) << v.name;
            continue;
        }
        // ImageMagick gives the frame alone; around it, the screen stays transparent.
        EXPECT_EQ(ours->picture.size(), QSize(120, 90)) << v.name;
        EXPECT_TRUE(sameVisiblePixels(*theirs, ours->picture.copy(v.frame))) << v.name;
        // The corners lie outside the frame at (7, 11) and must be transparent black.
        EXPECT_EQ(ours->picture.constRow(0)[0], 0u) << v.name;
        EXPECT_EQ(ours->picture.constRow(89)[119], 0u) << v.name;
    }
}

// A GIF header and logical screen descriptor with a two-colour global table.
QByteArray screen(int width, int height, bool globalTable = true)
{
    QByteArray out("GIF89a", 6);
    out += char(width & 255);
    out += char(width >> 8);
    out += char(height & 255);
    out += char(height >> 8);
    // 0x80 sets the global table flag with size field 0, which means 2^(0+1) = 2 entries;
    // background index and aspect ratio follow as zeros.
    out += char(globalTable ? 0x80 : 0x00);
    out += QByteArray(2, '\0');
    if (globalTable)
        out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    return out;
}

// An image descriptor without a local table and LZW data for a 2×2 picture of colour 1.
QByteArray image(int left, int top, int width, int height)
{
    QByteArray out(1, ',');
    // A frame's position and size are 16-bit little-endian values after the ',' separator.
    for (int v : {left, top, width, height}) {
        out += char(v & 255);
        out += char(v >> 8);
    }
    // Packed byte 0: no local table and no interlace.
    out += '\0';
    // Minimum code size 2, then codes clear, 1, 1, 6 ("1 1"), 1, end: four pixels of colour 1.
    out += QByteArray("\x02\x03\x4c\x1c\x05\x00", 6);
    return out;
}

TEST(GifCodec, RejectsMalformedFiles)
{
    const QByteArray good = screen(2, 2) + image(0, 0, 2, 2) + ";";
    Result<LoadedPicture> check = Codecs::read(good);
    ASSERT_TRUE(check.ok()) << qPrintable(check.error().message);
    // Colour 1 of the global table is white, so the 2×2 frame reads as white.
    EXPECT_TRUE(picturesMatch(Picture(2, 2, false, qRgb(255, 255, 255)), check->picture));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // "unknown record" has a byte that is neither a frame, an extension nor the trailer; "frame
    // larger than its data" declares 200 × 200 but holds LZW data for four pixels.
    const Case cases[] = {
        {"signature only", QByteArray("GIF89a")},
        {"screen cut short", screen(2, 2).left(9)},
        {"no picture", screen(2, 2) + ";"},
        {"no colour table", screen(2, 2, false) + image(0, 0, 2, 2) + ";"},
        {"empty frame", screen(2, 2) + image(0, 0, 0, 2) + ";"},
        {"image data cut short", good.left(good.size() - 4)},
        {"unknown record", screen(2, 2) + "\x07" + image(0, 0, 2, 2)},
        {"frame larger than its data", screen(2, 2) + image(0, 0, 200, 200) + ";"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(Codecs::read(c.bytes).ok()) << c.name;
}

TEST(GifCodec, RefusesPicturesAboveThePixelLimitBeforeDecoding)
{
    // 65535 × 65535 is about 4.3 billion pixels; the LZW data covers four, so the "too large"
    // message shows the size was refused before decoding began.
    const QByteArray huge = screen(65535, 65535) + image(0, 0, 65535, 65535) + ";";
    Result<LoadedPicture> result = Codecs::read(huge);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains("too large")) << qPrintable(result.error().message);
}

TEST(GifCodec, FrameOutsideTheScreenGrowsThePicture)
{
    // A 2×2 frame at (3, 1) reaches x = 5 and y = 3, so the picture grows to 5 × 3 and the area
    // the frame does not cover is transparent.
    const QByteArray overhang = screen(2, 2) + image(3, 1, 2, 2) + ";";
    Result<LoadedPicture> loaded = Codecs::read(overhang);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->picture.size(), QSize(5, 3));
    EXPECT_TRUE(loaded->picture.hasAlpha());
    EXPECT_EQ(loaded->picture.constRow(0)[0], 0u);
    EXPECT_EQ(loaded->picture.constRow(2)[4], qRgba(255, 255, 255, 255));
}

TEST(GifCodec, Describes)
{
    // At 4 bits the description reports 2^4 = 16 colours.
    EXPECT_EQ(Codecs::describeFormat(encoded(patternPicture(8, 8), 4)),
              "Graphics Interchange Format (GIF) - LZW, 89a, 16 colours");
}

TEST(GifCodec, RefusesPicturesBeyondTheFormatsSize)
{
    // GIF stores width and height in 16 bits, so 65536 cannot be written.
    Result<QByteArray> wide = Codecs::encode(Picture(65536, 2), gifParams(8));
    ASSERT_FALSE(wide.ok());
    EXPECT_TRUE(wide.error().message.contains("65535"));
}

} // namespace
