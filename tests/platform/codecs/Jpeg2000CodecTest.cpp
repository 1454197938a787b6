/*
 * Checks the JPEG 2000 codec in both container forms, the .jp2 file and the bare code stream,
 * through the generic Codecs entry points and through Jpeg2000Codec::decode. Helpers build format
 * parameters and a synthetic screen-like picture. Each test encodes, reads the bytes back and
 * checks pixels by PSNR or exact match, along with sample counts and resolution. Interoperability
 * is checked both ways with opj_decompress, opj_compress and ImageMagick through ReferenceTools,
 * writing into a QTemporaryDir. Malformed and oversized code streams must be refused, and
 * describeFormat must name the wavelet that the rate selects.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/Jpeg2000Codec.h"

#include "ReferenceTools.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::picturesMatch;

namespace {

// The rate defaults to 0.1, a tenth of the uncompressed size. The lossless tests pass 1.0, and the
// describe test shows that 1.0 gives the 5/3 wavelet while the default gives 9/7.
FormatParams j2kParams(FileType type, double rate = 0.1)
{
    FormatParams params;
    params.fileType = type;
    params.j2kRate = rate;
    return params;
}

// Peak signal-to-noise ratio of the alpha planes alone.
double alphaPsnr(const Picture &a, const Picture &b)
{
    // Sums squared alpha differences over every pixel of a; b is indexed with a's coordinates, so
    // it must be at least as large.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double d = qAlpha(a.constRow(y)[x]) - qAlpha(b.constRow(y)[x]);
            sum += d * d;
        }
    const double mse = sum / (double(a.width()) * a.height());
    // Identical planes give mse 0, where the log would be infinite, so 99 is returned instead.
    // Example: every alpha off by 1 gives mse 1 and 10·log10(65025) ≈ 48.1 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A screen-like picture: flat areas, text-like strokes and a gradient.
Picture screenPicture(int width, int height, bool alpha = false)
{
    // Starts from an opaque light grey fill; only the top quarter and the stroke pattern overwrite
    // it.
    Picture picture(width, height, alpha, qRgba(240, 240, 240, 255));
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < width; ++x) {
            // The top quarter is a horizontal red gradient; with alpha, its opacity falls by one
            // per row, e.g. from 255 to 234 over the 22 top rows of a 90-row picture. Below that,
            // pixels where x/3 + y/7 is a multiple of 5 become dark strokes, except in the last
            // two rows of every seven.
            if (y < height / 4)
                line[x] = qRgba(x * 255 / width, 80, 160, alpha ? 255 - y : 255);
            else if ((x / 3 + y / 7) % 5 == 0 && (y % 7) < 5)
                line[x] = qRgba(20, 20, 20, 255);
        }
    }
    return picture;
}

// Each cross-format test runs once for the .jp2 container and once for the bare code stream.
const FileType bothTypes[] = {FileType::Jpeg2000, FileType::J2k};

} // namespace

TEST(Jpeg2000Codec, LossyRoundTripKeepsQualityAndRate)
{
    const Picture picture = screenPicture(301, 157);
    // Uncompressed RGB is 3 × 301 × 157 = 141771 bytes. The default rate therefore allows about
    // 14177 bytes and 0.02 about 2835, each plus 600 bytes of slack.
    const double raw = 3.0 * picture.width() * picture.height();
    for (const FileType type : bothTypes) {
        // Labels any failure inside the loop with the format being checked.
        SCOPED_TRACE(qPrintable(Codecs::formatName(type)));
        Result<QByteArray> normal = Codecs::encode(picture, j2kParams(type));
        Result<QByteArray> small = Codecs::encode(picture, j2kParams(type, 0.02));
        ASSERT_TRUE(normal.ok()) << qPrintable(normal.error().message);
        ASSERT_TRUE(small.ok());
        // The rate is the fraction of the uncompressed size.
        EXPECT_LE(normal->size(), raw * 0.1 + 600);
        EXPECT_LE(small->size(), raw * 0.02 + 600);
        // The lower rate must actually cost fewer bytes, not merely stay under its own cap.
        EXPECT_LT(small->size(), normal->size());
        Result<LoadedPicture> loaded = Codecs::read(*normal);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, type);
        EXPECT_EQ(loaded->params.bitsPerSample, 8);
        EXPECT_EQ(loaded->params.samplesPerPixel, 3);
        // An opaque picture is written with three components, so no alpha plane comes back.
        EXPECT_FALSE(loaded->picture.hasAlpha());
        EXPECT_GE(TestSupport::psnr(picture, loaded->picture), 38.0);
        Result<LoadedPicture> rough = Codecs::read(*small);
        ASSERT_TRUE(rough.ok());
        // The 0.02 rate only has to stay recognisable: 18 dB, against 38 dB for the default rate.
        EXPECT_GE(TestSupport::psnr(picture, rough->picture), 18.0);
    }
}

TEST(Jpeg2000Codec, AlphaTravelsAsAFourthComponent)
{
    const Picture picture = screenPicture(120, 90, true);
    for (const FileType type : bothTypes) {
        SCOPED_TRACE(qPrintable(Codecs::formatName(type)));
        Result<QByteArray> bytes = Codecs::encode(picture, j2kParams(type));
        ASSERT_TRUE(bytes.ok());
        Result<LoadedPicture> loaded = Codecs::read(*bytes);
        ASSERT_TRUE(loaded.ok());
        ASSERT_TRUE(loaded->picture.hasAlpha());
        // Alpha travels as a fourth component; alphaPsnr then checks that plane on its own as well
        // as the whole picture.
        EXPECT_EQ(loaded->params.samplesPerPixel, 4);
        EXPECT_GE(TestSupport::psnr(picture, loaded->picture), 35.0);
        EXPECT_GE(alphaPsnr(picture, loaded->picture), 35.0);
    }
}

TEST(Jpeg2000Codec, RateOfOneIsLossless)
{
    for (const bool alpha : {false, true}) {
        // Both an opaque and a translucent pattern must survive bit for bit.
        Picture picture = TestSupport::patternPicture(67, 45, alpha);
        // Unequal horizontal and vertical resolutions show whether the two axes get swapped on the
        // way back.
        picture.setDpi(300, 150);
        Result<QByteArray> jp2 = Codecs::encode(picture, j2kParams(FileType::Jpeg2000, 1.0));
        ASSERT_TRUE(jp2.ok());
        Result<LoadedPicture> loaded = Codecs::read(*jp2);
        ASSERT_TRUE(loaded.ok());
        // The .jp2 file carries the resolution; exact pixels and resolution come back.
        EXPECT_TRUE(loaded->picture == picture) << "alpha " << alpha;

        Result<QByteArray> j2k = Codecs::encode(picture, j2kParams(FileType::J2k, 1.0));
        ASSERT_TRUE(j2k.ok());
        Result<LoadedPicture> bare = Codecs::read(*j2k);
        ASSERT_TRUE(bare.ok());
        EXPECT_TRUE(picturesMatch(picture, bare->picture));
        EXPECT_EQ(bare->picture.dpiX(), 96); // a bare code stream has no resolution
    }
}

TEST(Jpeg2000Codec, PicturesOfOddSizesEncode)
{
    // Single rows and columns limit the resolution levels. (Pictures large enough to be split
    // into tiles are covered by the large-picture test.)
    for (const QSize size : {QSize(1, 1), QSize(1, 37), QSize(53, 1), QSize(5, 3)}) {
        // Packs the size into one number for the trace, e.g. 53 × 1 becomes 5300001.
        SCOPED_TRACE(size.width() * 100000 + size.height());
        const Picture picture = TestSupport::patternPicture(size.width(), size.height());
        // Rate 1.0 makes the round trip lossless, so even a single pixel or row must come back
        // unchanged.
        Result<QByteArray> bytes = Codecs::encode(picture, j2kParams(FileType::J2k, 1.0));
        ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.error().message);
        Result<LoadedPicture> loaded = Codecs::read(*bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_TRUE(picturesMatch(picture, loaded->picture));
    }
}

TEST(Jpeg2000Codec, OurFilesDecodeTheSameWithOpjDecompress)
{
    QTemporaryDir dir;
    for (const FileType type : bothTypes) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 alpha %2").arg(Codecs::formatName(type)).arg(alpha).toStdString());
            const Picture picture = screenPicture(97, 61, alpha);
            // defaultExtension gives the file the suffix of its type, so the external decoder sees
            // .jp2 or .j2k to match the content.
            const QString path = dir.filePath(QStringLiteral("ours") + Codecs::defaultExtension(type));
            ASSERT_TRUE(Codecs::writeFile(path, picture, j2kParams(type)).ok());
            const QString png = dir.filePath("decoded.png");
            // The reference decoder writes a PNG, which QImage loads for the comparison.
            Result<QByteArray> run = ReferenceTools::run("opj_decompress", {"-quiet", "-i", path, "-o", png});
            ASSERT_TRUE(run.ok()) << qPrintable(run.error().message);
            const Picture reference{QImage(png)};
            ASSERT_FALSE(reference.isEmpty());
            // The reference decoder must also find an alpha component exactly when one was
            // written.
            EXPECT_EQ(reference.hasAlpha(), alpha);
            Result<LoadedPicture> ours = Codecs::readFile(path);
            ASSERT_TRUE(ours.ok());
            // Both decoders read the same lossy file, so their results are compared against each
            // other rather than against the source picture.
            EXPECT_TRUE(picturesMatch(reference, ours->picture));
        }
    }
}

TEST(Jpeg2000Codec, ForeignFilesDecodeAsTheirToolsDecodeThem)
{
    QTemporaryDir dir;
    const Picture opaque = TestSupport::patternPicture(70, 50);
    const QString source = dir.filePath("source.png");
    const QString translucent = dir.filePath("translucent.png");
    // Two sources: an opaque pattern for exact comparisons and a translucent one for the alpha
    // cases.
    ASSERT_TRUE(ReferenceTools::savePng(opaque, source));
    ASSERT_TRUE(ReferenceTools::savePng(TestSupport::patternPicture(70, 50, true), translucent));
    struct Case {
        const char *name;
        const char *tool; // "opj" for opj_compress, else ImageMagick
        bool translucent;
        QStringList options;
        const char *file;
        bool exact; // lossless from the opaque source: must equal it
    };
    // Each case gives the encoder, its options and the output file name, whose suffix decides
    // between .jp2 and .j2k output.
    const Case cases[] = {
        {"lossless code stream in tiles of 16", "opj", false, {"-t", "16,16", "-n", "4"}, "tiles.j2k", true},
        {"lossless jp2, RPCL order, 3 levels", "opj", false, {"-p", "RPCL", "-n", "3"}, "rpcl.jp2", true},
        {"lossy irreversible jp2 in tiles", "opj", false, {"-I", "-r", "20", "-t", "32,24", "-n", "4"}, "lossy.jp2",
         false},
        {"no colour transform", "opj", false, {"-mct", "0"}, "nomct.j2k", true},
        {"RGBA in tiles", "opj", true, {"-t", "16,16", "-n", "3"}, "tiled-alpha.jp2", false},
        {"ImageMagick grey", "magick", false, {"-colorspace", "gray"}, "grey.jp2", false},
        {"ImageMagick with alpha", "magick", true, {}, "alpha.jp2", false},
        {"ImageMagick 16-bit code stream", "magick", false, {"-depth", "16"}, "deep.j2k", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.file));
        const QString from = c.translucent ? translucent : source;
        // The case options follow the input and output arguments on the opj_compress command line.
        if (QByteArrayView(c.tool) == "opj") {
            Result<QByteArray> made = ReferenceTools::run("opj_compress", QStringList{"-i", from, "-o", path} + c.options);
            ASSERT_TRUE(made.ok()) << qPrintable(made.error().message);
        } else {
            ASSERT_TRUE(ReferenceTools::magickWrite(from, c.options, path));
        }
        LoadedPicture ours;
        // Compares our decoding of the file with ImageMagick's, and fills ours for the checks
        // below.
        EXPECT_TRUE(ReferenceTools::decodesLikeMagick(path, ours, 0, 1));
        EXPECT_EQ(ours.picture.hasAlpha(), c.translucent);
        // Only lossless cases made from the opaque source can be held to the original pixels;
        // lossy and alpha cases rely on the ImageMagick comparison above.
        if (c.exact) {
            EXPECT_TRUE(picturesMatch(opaque, ours.picture));
        }
    }
}

TEST(Jpeg2000Codec, MalformedFilesAreRefused)
{
    // A small valid code stream serves as the base that the altered cases start from.
    Result<QByteArray> good = Codecs::encode(TestSupport::patternPicture(40, 30), j2kParams(FileType::J2k));
    ASSERT_TRUE(good.ok());
    // SIZ of a code stream: marker, length, capabilities, then Xsiz and Ysiz.
    QByteArray huge = *good;
    huge.replace(8, 8, QByteArray::fromHex("0001000000010000")); // 65536 × 65536
    QByteArray manyComponents = *good;
    manyComponents[40] = 9; // Csiz low byte
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"code stream cut in half", good->left(good->size() / 2)},
        {"only the markers", QByteArray::fromHex("ff4fff51")},
        {"beyond the pixel limit", huge},
        {"nine components", manyComponents},
        {"jp2 signature then nothing", QByteArray::fromHex("0000000c6a5020200d0a870a")},
        {"jp2 signature then garbage", QByteArray::fromHex("0000000c6a5020200d0a870a") + QByteArray(200, '\x55')},
    };
    for (const auto &c : cases) {
        Result<LoadedPicture> loaded = Jpeg2000Codec::decode(c.bytes);
        // Every case must end in an error rather than a picture.
        EXPECT_FALSE(loaded.ok()) << c.name;
    }
}

TEST(Jpeg2000Codec, DescribeNamesWaveletAndComponents)
{
    const Picture picture = TestSupport::patternPicture(16, 16, true);
    Result<QByteArray> jp2 = Codecs::encode(picture, j2kParams(FileType::Jpeg2000));
    Result<QByteArray> j2k = Codecs::encode(picture, j2kParams(FileType::J2k, 1.0));
    ASSERT_TRUE(jp2.ok() && j2k.ok());
    // The default rate of 0.1 yields the irreversible 9/7 wavelet and rate 1.0 the reversible 5/3.
    // "32-bit RGBA" comes from the alpha in the pattern picture.
    EXPECT_EQ(Codecs::describeFormat(*jp2), QStringLiteral("JPEG 2000 (JP2) - wavelet 9/7, 32-bit RGBA"));
    EXPECT_EQ(Codecs::describeFormat(*j2k), QStringLiteral("JPEG 2000 code stream (J2K) - wavelet 5/3, 32-bit RGBA"));
}
