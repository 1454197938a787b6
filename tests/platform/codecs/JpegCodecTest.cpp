/*
 * Tests the baseline JPEG codec in several ways: lossy round trips against a PSNR floor for each
 * quality, recovery of the written quality from the quantisation tables, dropping of alpha, and
 * agreement with ImageMagick in both directions. Hand-built byte streams from header() and
 * oneScan, and the scan splitter splitScans, produce files that are valid up to one chosen fault.
 * Each rejection test therefore isolates one check: malformed segments, oversized frames, endless
 * progressive scans and rows beyond the format's limit. Tests that run external tools use the
 * JpegTools fixture, whose temporary directory lives for one test.
 */
#include "ReferenceTools.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable failure messages for texts.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

// Only the file type and quality are set; everything else keeps the FormatParams defaults.
FormatParams jpegParams(int quality)
{
    FormatParams params;
    params.fileType = FileType::Jpeg;
    params.jpegQuality = quality;
    return params;
}

QByteArray encoded(const Picture &picture, int quality)
{
    Result<QByteArray> bytes = Codecs::encode(picture, jpegParams(quality));
    // The error text is read only when encoding failed. On failure the test is marked failed but
    // carries on, and callers get an empty array rather than an abort.
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : qPrintable(bytes.error().message));
    return bytes.ok() ? *bytes : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if the file opens and every byte is written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A smooth picture of the kind JPEG is made for (the noisy test pattern is its worst case).
Picture smoothPicture(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        // Red follows x, green follows y and blue follows their sum, kept within 64–190. For
        // example, the last pixel of a 200 × 120 picture gets (199 + 119)·127/320 + 64 = 190.
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = qRgb(x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height) + 64);
    }
    return picture;
}

TEST(JpegCodec, RoundTripStaysAboveQualityFloor)
{
    struct Case {
        int quality;
        double minimumPsnr;
    };
    // Floors rise with quality, from 28 dB at quality 10 to 45 dB at quality 100.
    const Case cases[] = {{10, 28.0}, {50, 36.0}, {75, 38.0}, {90, 40.0}, {100, 45.0}};
    Picture picture = smoothPicture(200, 120);
    // Unequal resolutions reveal any swap of the two axes on reading.
    picture.setDpi(300, 150);
    for (const Case &c : cases) {
        Result<LoadedPicture> loaded = Codecs::read(encoded(picture, c.quality));
        ASSERT_TRUE(loaded.ok()) << c.quality;
        EXPECT_GT(TestSupport::psnr(picture, loaded->picture), c.minimumPsnr) << "quality " << c.quality;
        EXPECT_FALSE(loaded->picture.hasAlpha());
        EXPECT_EQ(loaded->picture.dpiX(), 300);
        EXPECT_EQ(loaded->picture.dpiY(), 150);
        EXPECT_EQ(loaded->params.fileType, FileType::Jpeg);
        // Reading estimates the quality from the quantisation tables and must recover exactly the
        // value that was written.
        EXPECT_EQ(loaded->params.jpegQuality, c.quality);
        EXPECT_EQ(loaded->params.bitsPerSample, 8);
        EXPECT_EQ(loaded->params.samplesPerPixel, 3);
    }
}

TEST(JpegCodec, QualityEstimateFindsEveryQualityWeWrite)
{
    const Picture picture = patternPicture(16, 16);
    // Every quality from 1 to 100 must be recovered exactly, so no two qualities may give tables
    // the estimate confuses.
    for (int quality = 1; quality <= 100; ++quality)
        EXPECT_EQ(Codecs::estimateJpegQuality(encoded(picture, quality)), quality);
}

TEST(JpegCodec, AlphaPlaneIsDroppedKeepingColours)
{
    // Fully transparent pixels still carry a colour. JPEG drops the alpha, and the colour must
    // survive within 2 levels.
    Picture picture(32, 32, true, qRgba(200, 40, 90, 0));
    Result<LoadedPicture> loaded = Codecs::read(encoded(picture, 100));
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->picture.hasAlpha());
    EXPECT_TRUE(picturesMatch(Picture(32, 32, false, qRgb(200, 40, 90)), loaded->picture, 2));
}

// Gives each test a fresh temporary directory, which goes away with the fixture; path() names
// files inside it.
class JpegTools : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(JpegTools, ImageMagickReadsOurFilesWithTheSamePixels)
{
    // Each file goes to both ImageMagick and our reader; since the bytes are the same, the two
    // decodings must agree pixel for pixel.
    for (const int quality : {30, 90}) {
        const QByteArray bytes = encoded(patternPicture(101, 53), quality);
        const QString file = path(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_TRUE(writeBytes(file, bytes));
        const Result<Picture> theirs = ReferenceTools::magickDecode(file);
        ASSERT_TRUE(theirs.ok()) << qPrintable(theirs.error().message);
        Result<LoadedPicture> ours = Codecs::read(bytes);
        ASSERT_TRUE(ours.ok());
        EXPECT_TRUE(picturesMatch(*theirs, ours->picture)) << "quality " << quality;
    }
}

// ImageMagick decodes CMYK to CMYK; this asks it for RGB.
Result<Picture> magickDecodeRgb(const QString &file)
{
    // Forces 8-bit sRGB truecolour and writes PPM to standard output, which parseNetpbm reads. A
    // failed run returns its error unchanged.
    Result<QByteArray> out = ReferenceTools::run(
        QStringLiteral("convert"), {file, "-colorspace", "sRGB", "-depth", "8", "-type", "TrueColor", "ppm:-"});
    if (!out.ok())
        return out.error();
    return ReferenceTools::parseNetpbm(*out);
}

TEST_F(JpegTools, DecodesImageMagickVariantsLikeImageMagick)
{
    struct Variant {
        const char *name;
        QStringList options;
        int samples;
        int dpi; // 0: not checked
        int tolerance;
        QString description;
    };
    // The dots-per-centimetre case expects 40 × 2.54 = 101.6, rounded to 102 dpi. Cases with an
    // empty description skip the describeFormat check.
    const Variant variants[] = {
        {"grey", {"-colorspace", "Gray"}, 1, 0, 0, "JPEG Bitmap (JPG) - Huffman, greyscale"},
        {"CMYK", {"-colorspace", "CMYK"}, 4, 0, 1, "JPEG Bitmap (JPG) - Huffman, YCCK"},
        {"progressive", {"-interlace", "JPEG"}, 3, 0, 0, "JPEG Bitmap (JPG) - progressive Huffman, YCbCr"},
        {"4:4:4", {"-sampling-factor", "1x1"}, 3, 0, 0, "JPEG Bitmap (JPG) - Huffman, YCbCr"},
        {"dots per inch", {"-units", "PixelsPerInch", "-density", "300"}, 3, 300, 0, {}},
        {"dots per centimetre", {"-units", "PixelsPerCentimeter", "-density", "40"}, 3, 102, 0, {}},
    };
    ASSERT_TRUE(ReferenceTools::savePng(smoothPicture(77, 45), path("source.png")));
    for (const Variant &v : variants) {
        // Spaces in the variant name become dashes in the file name, e.g. "dots per inch" becomes
        // dots-per-inch.jpg.
        const QString file = path(QStringLiteral("%1.jpg").arg(QString::fromLatin1(v.name).replace(' ', '-')));
        QStringList arguments{path("source.png")};
        // Every variant is written at quality 85, so each must report 85 back.
        arguments << v.options << "-quality" << "85" << file;
        const Status made = ReferenceTools::convert(arguments);
        ASSERT_TRUE(made.ok()) << v.name << ": " << qPrintable(made.error().message);
        Result<LoadedPicture> ours = Codecs::readFile(file);
        ASSERT_TRUE(ours.ok()) << v.name << ": " << qPrintable(ours.error().message);
        const Result<Picture> theirs = magickDecodeRgb(file);
        ASSERT_TRUE(theirs.ok()) << v.name << ": " << qPrintable(theirs.error().message);
        EXPECT_TRUE(picturesMatch(*theirs, ours->picture, v.tolerance)) << v.name;
        EXPECT_EQ(ours->params.samplesPerPixel, v.samples) << v.name;
        EXPECT_EQ(ours->params.jpegQuality, 85) << v.name;
        if (v.dpi) {
            EXPECT_EQ(ours->picture.dpiX(), v.dpi) << v.name;
        }
        if (!v.description.isEmpty()) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(Codecs::describeFormat(in.readAll()), v.description) << v.name;
        }
    }
}

// A minimal baseline header for a picture of the given size, for files that are right up to a
// chosen fault: SOI, one quantisation table, a frame header and nothing after.
QByteArray header(int width, int height, int components = 3, int table = 0)
{
    // The start-of-image marker comes first, then a quantisation segment of length 67: two length
    // bytes, one table byte and 64 entries of 1.
    QByteArray out("\xff\xd8", 2);
    out += QByteArray("\xff\xdb\x00\x43\x00", 5) + QByteArray(64, '\x01');
    QByteArray sof("\xff\xc0", 2);
    // The frame length counts itself and the fixed fields plus three bytes per component, e.g. 17
    // for three components.
    const int length = 8 + components * 3;
    sof += char(length >> 8);
    sof += char(length & 255);
    // Eight bits per sample; height comes before width, each big-endian in two bytes.
    sof += char(8);
    sof += char(height >> 8);
    sof += char(height & 255);
    sof += char(width >> 8);
    sof += char(width & 255);
    sof += char(components);
    for (int i = 0; i < components; ++i)
    {
        // Each component gets id i+1, 1×1 sampling and the chosen quantisation table. Only table 0
        // is defined above, so table 2 makes a frame that refers to a missing table.
        sof += char(i + 1);
        sof += '\x11';
        sof += char(table);
    }
    return out + sof;
}

// A scan of a one-component picture with a few bytes of entropy-coded data, then the end.
const QByteArray oneScan("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x12\x34\xff\xd9", 14);

TEST(JpegCodec, RejectsMalformedFiles)
{
    const QByteArray good = encoded(patternPicture(64, 64), 80);
    ASSERT_TRUE(Codecs::read(good).ok());
    // The minimal header plus oneScan must decode, so the cases built from them fail only because
    // of their own fault.
    ASSERT_TRUE(Codecs::read(header(8, 8, 1) + oneScan).ok());
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"start marker only", QByteArray("\xff\xd8\xff", 3)},
        {"segment longer than the file", QByteArray("\xff\xd8\xff\xe0\x40\x00JFIF", 10)},
        {"frame header without scan", header(16, 16) + QByteArray("\xff\xd9", 2)},
        {"zero width", header(0, 16) + QByteArray("\xff\xd9", 2)},
        {"five components", header(16, 16, 5) + QByteArray("\xff\xd9", 2)},
        {"cut in the scan data", good.left(good.size() * 2 / 3)},
        {"undefined quantisation table", header(8, 8, 1, 2) + oneScan},
    };
    // Every case must give an error rather than a picture.
    for (const Case &c : cases) {
        Result<LoadedPicture> result = Codecs::read(c.bytes);
        EXPECT_FALSE(result.ok()) << c.name;
    }
}

TEST(JpegCodec, RefusesPicturesAboveThePixelLimitBeforeDecoding)
{
    // 65000 × 65000 is 4,225,000,000 pixels. The scan holds only a few bytes, so the refusal has
    // to come from the frame header, before any decoding.
    const QByteArray huge = header(65000, 65000, 1) + oneScan;
    Result<LoadedPicture> result = Codecs::read(huge);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains("too large")) << qPrintable(result.error().message);
}

// Splits a JPEG into its header (through the tables), its scans (SOS segment with entropy-coded
// data) and the end marker.
struct Parts {
    QByteArray head;
    QList<QByteArray> scans;
};

Parts splitScans(const QByteArray &jpeg)
{
    Parts parts;
    // Starts past the two-byte start-of-image marker; each segment is then read as two marker
    // bytes and a big-endian length.
    qsizetype pos = 2;
    qsizetype firstScan = -1;
    // Needs four bytes for marker and length; the byte at pos is taken to be 0xff without a check.
    while (pos + 4 <= jpeg.size()) {
        const uchar marker = uchar(jpeg[pos + 1]);
        if (marker == 0xd9)
            break;
        const int length = (uchar(jpeg[pos + 2]) << 8) | uchar(jpeg[pos + 3]);
        // The length counts itself but not the marker, hence the extra 2. For example, a
        // quantisation segment of length 0x0043 at pos 2 ends at 71.
        qsizetype end = pos + 2 + length;
        if (marker == 0xda) {
            // Entropy-coded data runs to the next marker that is not a stuffed byte or restart.
            while (end + 1 < jpeg.size()
                   && !(uchar(jpeg[end]) == 0xff && jpeg[end + 1] != 0 && (uchar(jpeg[end + 1]) & 0xf8) != 0xd0))
                ++end;
            if (firstScan < 0)
                firstScan = pos;
            // The scan keeps its header and its entropy-coded data together in one part.
            parts.scans.append(jpeg.mid(pos, end - pos));
        } else if (firstScan < 0) {
            // Before the first scan, head grows to cover every segment read so far, the start
            // marker included.
            parts.head = jpeg.left(end);
        } else {
            parts.scans.append(jpeg.mid(pos, end - pos)); // tables between scans
        }
        pos = end;
    }
    // Stops at end-of-image or when fewer than four bytes remain; the end marker itself is not
    // stored.
    return parts;
}

TEST_F(JpegTools, RefusesEndlessProgressiveScans)
{
    ASSERT_TRUE(ReferenceTools::savePng(smoothPicture(64, 64), path("source.png")));
    ASSERT_TRUE(ReferenceTools::convert({path("source.png"), "-interlace", "JPEG", path("progressive.jpg")}).ok());
    QFile in(path("progressive.jpg"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    ASSERT_TRUE(Codecs::read(original).ok());

    const Parts parts = splitScans(original);
    // Three or more scans confirm that ImageMagick wrote a progressive file.
    ASSERT_GE(parts.scans.size(), 3);
    QByteArray hostile = parts.head;
    for (const QByteArray &scan : parts.scans)
        hostile += scan;
    // Appending the last scan 600 more times gives a file that is well formed segment by segment
    // but has an endless chain of scans. The reader must refuse it and mention scans in its
    // message.
    for (int i = 0; i < 600; ++i)
        hostile += parts.scans.last();
    hostile += QByteArray("\xff\xd9", 2);
    Result<LoadedPicture> result = Codecs::read(hostile);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains("scans")) << qPrintable(result.error().message);
}

TEST(JpegCodec, QualityEstimateIsZeroWhenItCannotTell)
{
    // Each input lacks a usable quantisation table, and 0 means the quality could not be told.
    EXPECT_EQ(Codecs::estimateJpegQuality(QByteArray()), 0);
    EXPECT_EQ(Codecs::estimateJpegQuality("GIF89a"), 0);
    // No quantisation table before the first scan.
    EXPECT_EQ(Codecs::estimateJpegQuality(QByteArray("\xff\xd8\xff\xda\x00\x02\xff\xd9", 8)), 0);
    // A flat table is no scaled standard table.
    QByteArray flat = header(8, 8);
    // Offset 7 is the first of the 64 table entries: it follows the start marker (2 bytes), the
    // segment marker (2), the length (2) and the table byte (1).
    flat.replace(7, 64, QByteArray(64, '\x20'));
    EXPECT_EQ(Codecs::estimateJpegQuality(flat), 0);
    // A table cut short.
    EXPECT_EQ(Codecs::estimateJpegQuality(QByteArray("\xff\xd8\xff\xdb\x00\x10\x00\x01\x02", 9)), 0);
}

TEST(JpegCodec, HandlesTheTallestPictureJpegCanHold)
{
    // 65500 rows is the tallest the encoder accepts, as the refusal message checked below
    // confirms.
    Picture tall(1920, 65500);
    for (int y = 0; y < tall.height(); ++y) {
        QRgb *line = tall.row(y);
        // Green and blue hold the low and high bytes of y, so every row differs, and lost or
        // shuffled rows would lower the PSNR.
        for (int x = 0; x < 1920; ++x)
            line[x] = qRgb(x & 255, y & 255, (y >> 8) & 255);
    }
    Result<LoadedPicture> loaded = Codecs::read(encoded(tall, 90));
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    ASSERT_EQ(loaded->picture.size(), tall.size());
    EXPECT_GT(TestSupport::psnr(tall, loaded->picture), 30.0);

    // 65535 rows are more than the format allows: a clear refusal, not a broken file.
    Result<QByteArray> tooTall = Codecs::encode(Picture(16, 65535), jpegParams(90));
    ASSERT_FALSE(tooTall.ok());
    EXPECT_TRUE(tooTall.error().message.contains("65500")) << qPrintable(tooTall.error().message);
}

} // namespace
