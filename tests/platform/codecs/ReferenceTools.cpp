/*
 * Runs ImageMagick's convert as a child process and turns its output into pictures that can be
 * compared with the project's own codecs. All process control goes through run. convert,
 * magickDecode and magickWrite build argument lists on top of it. magickDecode asks for 8-bit PAM
 * on standard output, and parseNetpbm turns that into pixels. decodesLikeMagick pairs this
 * reference with Codecs::readFile, and expectVariantsDecodeLikeMagick repeats the
 * write-then-compare cycle for each variant inside a temporary directory.
 */
#include "ReferenceTools.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace ReferenceTools {

Result<QByteArray> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return Error{QStringLiteral("cannot start %1").arg(program)};
    // Closing standard input means a tool that reads it sees end-of-file instead of blocking until
    // the 300-second timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(300000)) {
        // The process is killed and then reaped, so no child is left running when process goes out
        // of scope.
        process.kill();
        process.waitForFinished();
        return Error{QStringLiteral("%1 did not finish").arg(program)};
    }
    // A crash and a non-zero exit code both count as failure, and the tool's standard error goes
    // into the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return Error{QStringLiteral("%1 %2 failed: %3")
                         .arg(program, arguments.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(process.readAllStandardError()))};
    }
    return process.readAllStandardOutput();
}

Status convert(const QStringList &arguments)
{
    Result<QByteArray> out = run(QStringLiteral("convert"), arguments);
    if (!out.ok())
        return out.error();
    return {};
}

// Header lines have the form "KEY value". The first line starting with the key and a space wins,
// so "WIDTH" cannot match a longer key, and an absent key is an error.
Result<QByteArray> headerValue(const QByteArray &header, const QByteArray &key)
{
    for (const QByteArray &line : header.split('\n')) {
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1).trimmed();
    }
    return Error{QStringLiteral("PAM header lacks %1").arg(QString::fromLatin1(key))};
}

Result<Picture> parseNetpbm(const QByteArray &bytes)
{
    int width = 0;
    int height = 0;
    int depth = 0;
    bool alpha = false;
    qsizetype dataStart = 0;
    if (bytes.startsWith("P7\n")) {
        const qsizetype end = bytes.indexOf("ENDHDR\n");
        if (end < 0)
            return Error{QStringLiteral("PAM header not terminated")};
        const QByteArray header = bytes.left(end);
        // Pixel data starts right after "ENDHDR\n", which is 7 bytes long.
        dataStart = end + 7;
        auto w = headerValue(header, "WIDTH"), h = headerValue(header, "HEIGHT"), d = headerValue(header, "DEPTH"),
             m = headerValue(header, "MAXVAL"), t = headerValue(header, "TUPLTYPE");
        if (!w.ok() || !h.ok() || !d.ok() || !m.ok() || !t.ok())
            return Error{QStringLiteral("PAM header incomplete")};
        // Only 8-bit samples are decoded, which matches the -depth 8 that magickDecode requests.
        if (*m != "255")
            return Error{QStringLiteral("PAM maxval is not 255")};
        width = w->toInt();
        height = h->toInt();
        depth = d->toInt();
        // A tuple type such as RGB_ALPHA or GRAYSCALE_ALPHA gives the picture an alpha plane.
        alpha = t->endsWith("_ALPHA");
    } else if (bytes.startsWith("P6\n") || bytes.startsWith("P5\n")) {
        // The header ImageMagick writes: "P6\n<w> <h>\n255\n".
        const QList<QByteArray> lines = bytes.left(64).split('\n');
        if (lines.size() < 4)
            return Error{QStringLiteral("short PNM header")};
        const QList<QByteArray> size = lines[1].split(' ');
        width = size.value(0).toInt();
        height = size.value(1).toInt();
        depth = bytes[1] == '6' ? 3 : 1;
        // The data starts after three lines and their newlines; for example, "P6\n29 13\n255\n"
        // gives 2 + 5 + 3 + 3 = 13.
        dataStart = lines[0].size() + lines[1].size() + lines[2].size() + 3;
    } else {
        return Error{QStringLiteral("not a PAM or PNM stream")};
    }
    // The product is taken in qsizetype, so a large width times height cannot overflow int before
    // it is compared with the bytes available.
    if (width <= 0 || height <= 0 || depth < 1 || depth > 4
        || bytes.size() - dataStart < qsizetype(width) * height * depth)
        return Error{QStringLiteral("PAM data truncated")};
    Picture picture(width, height, alpha);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + dataStart;
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < width; ++x, p += depth) {
            // Depth 1 is grey, 2 is grey with alpha, 3 is RGB, and 4 is RGBA.
            switch (depth) {
            case 1: line[x] = qRgb(p[0], p[0], p[0]); break;
            case 2: line[x] = qRgba(p[0], p[0], p[0], p[1]); break;
            case 3: line[x] = qRgb(p[0], p[1], p[2]); break;
            default: line[x] = qRgba(p[0], p[1], p[2], p[3]); break;
            }
        }
    }
    return picture;
}

Result<Picture> magickDecode(const QString &path, int frame)
{
    // "path[frame]" selects one frame, -auto-orient applies the orientation the file declares, and
    // sRGB turns CMYK and grey into RGB. "pam:-" sends the 8-bit PAM to standard output.
    Result<QByteArray> out = run(QStringLiteral("convert"),
                                 {QStringLiteral("%1[%2]").arg(path).arg(frame), QStringLiteral("-auto-orient"),
                                  QStringLiteral("-colorspace"), QStringLiteral("sRGB"), QStringLiteral("-depth"),
                                  QStringLiteral("8"), QStringLiteral("pam:-")});
    if (!out.ok())
        return out.error();
    return parseNetpbm(*out);
}

bool savePng(const Picture &picture, const QString &path)
{
    return picture.image().save(path, "PNG");
}

::testing::AssertionResult decodesLikeMagick(const QString &path, LoadedPicture &ours, int frame, int tolerance)
{
    // The reference is decoded first, and each failure message names which decoder failed.
    Result<Picture> reference = magickDecode(path, frame);
    if (!reference.ok())
        return ::testing::AssertionFailure() << "ImageMagick: " << qPrintable(reference.error().message);
    Result<LoadedPicture> loaded = Codecs::readFile(path);
    if (!loaded.ok())
        return ::testing::AssertionFailure() << "our reader: " << qPrintable(loaded.error().message);
    // Our result is copied out before the pixels are compared, so callers can check the layout
    // even when the pixels differ.
    ours = *loaded;
    return TestSupport::picturesMatch(*reference, ours.picture, tolerance);
}

::testing::AssertionResult magickWrite(const QString &source, const QStringList &options, const QString &output)
{
    // convert reads the source, applies the options in order and then writes the output, whose
    // extension picks the format.
    Status status = convert(QStringList{source} + options + QStringList{output});
    if (!status.ok())
        return ::testing::AssertionFailure() << qPrintable(status.error().message);
    return ::testing::AssertionSuccess();
}

void expectVariantsDecodeLikeMagick(
    QSize size, const QString &extension, const std::vector<MagickVariant> &variants)
{
    // Both sources are written once. Every variant then overwrites the same variant file, so each
    // one is checked before the next replaces it.
    QTemporaryDir dir;
    const QString opaque = dir.filePath("opaque.png");
    const QString translucent = dir.filePath("translucent.png");
    ASSERT_TRUE(savePng(TestSupport::patternPicture(size.width(), size.height()), opaque));
    ASSERT_TRUE(savePng(TestSupport::patternPicture(size.width(), size.height(), true), translucent));
    for (const MagickVariant &variant : variants) {
        SCOPED_TRACE(variant.name);
        const QString path = dir.filePath("variant." + extension);
        ASSERT_TRUE(magickWrite(variant.alpha ? translucent : opaque, variant.options, path));
        LoadedPicture ours;
        EXPECT_TRUE(decodesLikeMagick(path, ours));
        // Whether the file is read with alpha must follow whether it was written from the
        // translucent source.
        EXPECT_EQ(ours.picture.hasAlpha(), variant.alpha);
        if (variant.bits != 0) {
            EXPECT_EQ(ours.params.bitsPerSample, variant.bits);
        }
        EXPECT_EQ(ours.params.samplesPerPixel, variant.samples);
    }
}

} // namespace ReferenceTools
