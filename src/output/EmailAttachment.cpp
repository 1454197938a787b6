/*
 * Keeps the e-mail dialog's choices as indices into fixed lists, repairs them against those lists
 * on loading and turns them into encoder parameters. encode produces the attachment bytes plus a
 * preview decoded from them, or from a separate JPEG for PDF. The remaining functions build the
 * size label and suggest the file name. They also check a typed name, place the e-mail folder
 * under the settings folder and prune files older than KeepAttachmentsSeconds.
 */
#include "output/EmailAttachment.h"

#include "platform/codecs/Codecs.h"
#include "settings/FilenameTemplate.h"
#include "settings/TProgramSettings.h"

#include <QDir>
#include <QFileInfo>

namespace EmailAttachment {

namespace {

int validIndex(int index, qsizetype count, int fallback)
{
    // Example: index 8 with count 8, or index −1, gives the fallback.
    return index >= 0 && index < count ? index : fallback;
}

} // namespace

const QStringList &formatItems()
{
    // The order matches the Format enum and the stored EmailFormat indices, so reordering these
    // items changes what stored settings mean.
    static const QStringList items = {QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPG"),
                                      QStringLiteral("PNG"), QStringLiteral("TIF"), QStringLiteral("PDF")};
    return items;
}

const QStringList &gifColourItems()
{
    static const QStringList items = {QStringLiteral("4"),  QStringLiteral("8"),   QStringLiteral("16"),
                                      QStringLiteral("32"), QStringLiteral("64"),  QStringLiteral("128"),
                                      QStringLiteral("256")};
    return items;
}

const QStringList &jpegQualityItems()
{
    static const QStringList items = {QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
                                      QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                                      QStringLiteral("90"), QStringLiteral("100")};
    return items;
}

const QStringList &pngColourItems()
{
    static const QStringList items = {QStringLiteral("256"), QStringLiteral("16M")};
    return items;
}

Choice loadChoice(const TProgramSettings &settings)
{
    Choice choice;
    choice.format = validIndex(settings.EmailFormat, formatItems().size(), Png);
    // Index 6 is "90" in the quality list and "256" in the GIF colour list.
    choice.jpegQuality = validIndex(settings.JPEGEmailQuality, jpegQualityItems().size(), 6);
    choice.gifColours = validIndex(settings.GIFEmailQuality, gifColourItems().size(), 6);
    choice.png16M = settings.PNGEmail16M;
    return choice;
}

void storeChoice(TProgramSettings &settings, const Choice &choice)
{
    // Stored unchecked; loadChoice repairs out-of-range indices when reading them back.
    settings.EmailFormat = choice.format;
    settings.JPEGEmailQuality = choice.jpegQuality;
    settings.GIFEmailQuality = choice.gifColours;
    settings.PNGEmail16M = choice.png16M;
}

FormatParams formatParams(const Choice &choice)
{
    FormatParams params;
    // A format outside 0..5 matches no case and leaves the parameters at their defaults.
    switch (choice.format) {
    case Bmp:
        params.fileType = FileType::Bmp;
        break;
    case Gif:
        params.fileType = FileType::Gif;
        params.samplesPerPixel = 1;
        // Example: index 0 ("4") gives 2 bits and index 6 ("256") gives 8; an index outside the
        // list counts as 6.
        params.bitsPerSample = 2 + validIndex(choice.gifColours, gifColourItems().size(), 6);
        break;
    case Jpg:
        params.fileType = FileType::Jpeg;
        // value() gives "90" for an index outside the list, so −1 encodes at quality 90.
        params.jpegQuality = jpegQualityItems().value(choice.jpegQuality, QStringLiteral("90")).toInt();
        break;
    case Png:
        params.fileType = FileType::Png;
        // "16M" writes three samples per pixel, "256" one.
        params.samplesPerPixel = choice.png16M ? 3 : 1;
        break;
    case Tif:
        params.fileType = FileType::Tiff;
        break;
    case Pdf:
        params.fileType = FileType::Pdf;
        // PDF always compresses its picture as JPEG at 90, whatever quality index the choice
        // holds.
        params.pdfCompression = PdfCompression::Jpeg;
        params.jpegQuality = 90;
        break;
    }
    return params;
}

QString qualityCaption(int format)
{
    switch (format) {
    case Gif:
    case Png:
        return QStringLiteral("颜色 :");
    case Jpg:
        return QStringLiteral("品质 :");
    default:
        return QString();
    }
}

Result<Encoded> encode(const Picture &picture, const Choice &choice)
{
    const FormatParams params = formatParams(choice);
    Result<QByteArray> bytes = Codecs::encode(picture, params);
    // An encoding failure returns the error at once, with no preview attempted.
    if (!bytes)
        return bytes.error();
    Encoded encoded;
    encoded.bytes = std::move(bytes).value();

    // We have no PDF reader; the page holds the picture as a JPEG at the same quality, which is
    // what the preview shows.
    QByteArray shown = encoded.bytes;
    if (params.fileType == FileType::Pdf) {
        FormatParams jpeg;
        jpeg.fileType = FileType::Jpeg;
        jpeg.jpegQuality = params.jpegQuality;
        Result<QByteArray> intermediate = Codecs::encode(picture, jpeg);
        if (!intermediate)
            return intermediate.error();
        shown = std::move(intermediate).value();
    }
    // A preview that cannot be made leaves the preview empty; the attachment is still good.
    if (Result<LoadedPicture> decoded = Codecs::read(shown))
        encoded.preview = decoded->picture;
    return encoded;
}

QString sizeLabel(qint64 bytes)
{
    // Example: 1 byte or 1024 bytes give 1, 1025 give 2; zero or negative gives "0KB".
    const qint64 kilobytes = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    QString digits = QString::number(kilobytes);
    // Separators are inserted from the right, so the earlier positions stay valid: "1234567" gets
    // commas at 4 and then 1, giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits + QStringLiteral("KB");
}

QString suggestedFileName(TProgramSettings &settings, int format, const QDateTime &now)
{
    // A format outside the list falls back to "png".
    return ExpandFilenameTemplate(settings, now) + QLatin1Char('.')
           + formatItems().value(format, formatItems().at(Png)).toLower();
}

QString bareFileName(const QString &typed)
{
    const QString name = typed.trimmed();
    // The name is trimmed first, so " .. " is rejected too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QString();
    return name;
}

QString emailFolder(const QString &settingsFolder)
{
    if (settingsFolder.isEmpty())
        return QString();
    // Example: "/home/u/conf" gives "/home/u/conf/Email/".
    return QDir(settingsFolder).filePath(QStringLiteral("Email")) + QLatin1Char('/');
}

int removeOldAttachments(const QString &folder, const QDateTime &now)
{
    if (folder.isEmpty())
        return 0;
    // A file modified exactly at the cut-off is kept.
    const QDateTime cutOff = now.addSecs(-KeepAttachmentsSeconds);
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        if (file.lastModified() < cutOff && QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace EmailAttachment
