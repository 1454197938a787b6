/*
 * Holds the open and save rules that need no window. The filter strings are built as description
 * and pattern pairs, and parseFilter and dialogFilter turn them into file-dialog entries. A save's
 * FormatParams are filled in stages: prepareSaveParams when a dialog opens, the automatic or PNG
 * presets after that, and finalWriteParams just before a write. encodeForPreview encodes with the
 * same final adjustments and decodes the result to show what a save would produce.
 */
#include "editor/SaveRules.h"

#include "common/Folders.h"
#include "editor/Log.h"
#include "platform/codecs/Codecs.h"
#include "settings/FilenameTemplate.h"
#include "settings/TProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace SaveRules {

QString saveFilter()
{
    // Fields alternate between a description and its patterns, and parseFilter reads them two at a
    // time. So every description here must be followed by exactly one pattern field, with its
    // patterns joined by ";".
    return QStringLiteral("BMP 格式 (*.bmp)|*.bmp|GIF 格式 (*.gif)|*.gif")
        + QStringLiteral("|JPEG 格式 (*.jpg)|*.jpg|JPEG2000 (*.jp2)|*.jp2|JPEG2000 编码流 (*.j2k)|*.j2k")
        + QStringLiteral(
            "|PCX 格式 (*.pcx)|*.pcx|PNG 格式 (*.png)|*.png|PPM 格式 (*.ppm)|*.ppm|TGA 格式 (*.tga)|*.tga")
        + QStringLiteral("|TIFF 格式 (*.tif;*.tiff)|*.tif;*.tiff")
        + QStringLiteral("|Adobe PDF 格式 (*.pdf)|*.pdf");
}

QString openFilter()
{
    // The first entry puts every readable pattern in one field with no bracketed group. CUR, ICO
    // and WMF can be opened here but are not offered in saveFilter.
    return QStringLiteral(
        "所有格式|*.jpg;*.jpe;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.cur;*.ico;*.png;*.pcx;*.jp2;*.j2k;*.tga;*."
        "ppm;*.wmf"
        "|BMP 格式 (*.bmp)|*.bmp|CUR 格式 (*.cur)|*.cur|GIF 格式 (*.gif)|*.gif|ICO 格式 (*.ico)|*.ico"
        "|JPEG 格式 (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|JPEG2000 格式 (*.jp2;*.j2k)|*.jp2;*.j2k"
        "|PCX 格式 (*.pcx)|*.pcx|PNG 格式 (*.png)|*.png|PPM 格式 (*.ppm)|*.ppm|TGA 格式 (*.tga)|*.tga"
        "|TIFF 格式 (*.tif;*.tiff)|*.tif;*.tiff|WMF 格式 (*.wmf)|*.wmf");
}

QString NameFilter::dialogFilter() const
{
    // The dialog reads the patterns from the last bracketed group, separated by blanks; the
    // descriptions quote them separated by ";".
    QString text = description;
    // Example: the description "TIFF 格式 (*.tif;*.tiff)" ends with this group, so it is chopped to
    // "TIFF 格式" and returned as "TIFF 格式 (*.tif *.tiff)". A description without the group is kept
    // whole.
    const QString quoted = QLatin1Char('(') + patterns.join(QLatin1Char(';')) + QLatin1Char(')');
    if (text.endsWith(quoted))
        text.chop(quoted.size());
    text = text.trimmed();
    return text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QList<NameFilter> parseFilter(const QString &filter)
{
    QList<NameFilter> result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // The test i + 1 < size drops a trailing description that has no pattern field. Empty patterns
    // are skipped, so "*.tif;;*.tiff" gives two patterns.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result.append({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return result;
}

QStringList dialogFilters(const QString &filter)
{
    QStringList result;
    for (const NameFilter &entry : parseFilter(filter))
        result << entry.dialogFilter();
    return result;
}

const QStringList &RecognisedExtensions()
{
    static const QStringList list {QStringLiteral(".JPG"), QStringLiteral(".JPE"), QStringLiteral(".JPEG"),
        QStringLiteral(".BMP"), QStringLiteral(".GIF"), QStringLiteral(".TIF"), QStringLiteral(".TIFF"),
        QStringLiteral(".CUR"), QStringLiteral(".ICO"), QStringLiteral(".PNG"), QStringLiteral(".PCX"),
        QStringLiteral(".JP2"), QStringLiteral(".J2K"), QStringLiteral(".TGA"), QStringLiteral(".PDF")};
    return list;
}

bool isRecognisedExtension(const QString &extension)
{
    // The comparison uses the upper-cased text, so ".png" and ".PnG" both match. The dot is
    // required, so "png" does not match.
    return RecognisedExtensions().contains(extension.toUpper());
}

QString defaultSaveExtension(const QString &newImageSaveFormat)
{
    return isRecognisedExtension(newImageSaveFormat) ? newImageSaveFormat : QStringLiteral(".jpg");
}

QString extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

AutoFormat autoOutputFormat(int code)
{
    switch (code) {
    case 0:
        return {QStringLiteral(".bmp"), FileType::Bmp};
    case 1:
        return {QStringLiteral(".gif"), FileType::Gif};
    case 2:
        return {QStringLiteral(".jpg"), FileType::Jpeg};
    case 4:
        return {QStringLiteral(".tif"), FileType::Tiff};
    case 5:
        return {QStringLiteral(".pdf"), FileType::Pdf};
    default:
        return {QStringLiteral(".png"), FileType::Png};
    }
}

void prepareSaveParams(FormatParams &params, const Picture &picture, TProgramSettings &settings)
{
    // An 8-bit four-sample request drops to three samples when the picture has no alpha, so no
    // empty alpha channel is written.
    if (params.bitsPerSample == 8 && params.samplesPerPixel == 4 && !picture.hasAlpha())
        params.samplesPerPixel = 3;
    if (settings.JPEGQuality < 10 || settings.JPEGQuality > 100)
        settings.JPEGQuality = 90;
    params.jpegQuality = settings.JPEGQuality;
    params.j2kRate = 0.1;
    params.pdfCompression = PdfCompression::Jpeg;
    // Example: 1920 × 1080 at 96 dpi gives 1920 / 96 × 72 = 1440 by 810 points. Without a picture
    // or a usable dpi, the paper size keeps what params held.
    if (!picture.isEmpty() && picture.dpiX() > 0 && picture.dpiY() > 0) {
        // The page takes the picture's physical size.
        params.pdfPaperWidth = int(std::lround(double(picture.width()) / picture.dpiX() * 72.0));
        params.pdfPaperHeight = int(std::lround(double(picture.height()) / picture.dpiY() * 72.0));
    }
}

void applyAutoSaveParams(FormatParams &params, FileType type, const TProgramSettings &settings)
{
    params.fileType = type;
    switch (type) {
    case FileType::Jpeg:
        params.jpegQuality = settings.AutoJPEGQuality >= 10 && settings.AutoJPEGQuality <= 100
            ? settings.AutoJPEGQuality
            : 90;
        break;
    case FileType::Gif:
        // Values 0..6 become 2..8 bits in one sample. Out-of-range values leave the incoming bit
        // depth and sample count untouched.
        if (settings.AutoGIFColor >= 0 && settings.AutoGIFColor <= 6) {
            params.bitsPerSample = settings.AutoGIFColor + 2;
            params.samplesPerPixel = 1;
        }
        break;
    case FileType::Png:
        params.bitsPerSample = 8;
        params.samplesPerPixel = settings.AutoPNG16M ? 3 : 1;
        break;
    default:
        break;
    }
}

void applyPngPreset(FormatParams &params, const TProgramSettings &settings)
{
    params.bitsPerSample = 8;
    params.samplesPerPixel = settings.PNG16M ? 3 : 1;
}

void finalWriteParams(FormatParams &params, const QString &path)
{
    // The suffix is passed without its dot. The type comes from the name alone, whatever params
    // held before.
    params.fileType = Codecs::fileTypeForExtension(QFileInfo(path).suffix());
    params.pdfCompression = PdfCompression::Jpeg;
    if (params.fileType == FileType::Pdf)
        params.jpegQuality = 90;
}

QString proposedFolder(const TProgramSettings &settings)
{
    const QString &last = settings.lastSaveAsPath;
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return AddTrailingBackslash(last);
    return AddTrailingBackslash(QDir::homePath());
}

QString templateName(
    TProgramSettings &settings, const QString &folder, const QString &extension, bool skipExisting)
{
    // The free-name search is given the current time. The plain branch appends the expanded
    // template and the extension without checking whether such a file exists.
    if (skipExisting)
        return NextFreeFileName(settings, folder, extension, QDateTime::currentDateTime());
    return AddTrailingBackslash(folder) + ExpandFilenameTemplate(settings) + extension;
}

EncodedPreview encodeForPreview(const Picture &picture, const FormatParams &params)
{
    EncodedPreview preview;
    // The copy gets the same PDF adjustments that finalWriteParams makes, but keeps the file type
    // from params instead of deriving it from a name.
    FormatParams stored = params;
    stored.pdfCompression = PdfCompression::Jpeg;
    if (stored.fileType == FileType::Pdf)
        stored.jpegQuality = 90;
    const Result<QByteArray> bytes = Codecs::encode(picture, stored);
    if (!bytes.ok()) {
        qCWarning(lcEditor, "save preview: %ls", qUtf16Printable(bytes.error().message));
        return preview;
    }
    // The size is recorded before decoding, so a preview that cannot be read back still reports
    // its encoded size.
    preview.size = bytes->size();
    Result<LoadedPicture> decoded = Error {};
    // A PDF is never decoded. Its picture comes from a separate JPEG encode with the same
    // parameters, while the size stays that of the whole PDF.
    if (stored.fileType == FileType::Pdf) {
        FormatParams jpeg = stored;
        jpeg.fileType = FileType::Jpeg;
        const Result<QByteArray> embedded = Codecs::encode(picture, jpeg);
        if (embedded.ok())
            decoded = Codecs::read(*embedded);
        else
            decoded = embedded.error();
    } else {
        decoded = Codecs::read(*bytes);
    }
    if (decoded.ok())
        preview.after = decoded->picture;
    else
        qCWarning(lcEditor, "save preview: %ls", qUtf16Printable(decoded.error().message));
    return preview;
}

std::optional<int> jpegQualityOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The format is judged by the file's bytes, not its extension, so a renamed JPEG still reports
    // its quality.
    if (Codecs::detectFormat(bytes) != FileType::Jpeg)
        return std::nullopt;
    const int quality = Codecs::estimateJpegQuality(bytes);
    if (quality < 1 || quality > 100)
        return std::nullopt;
    return quality;
}

} // namespace SaveRules
