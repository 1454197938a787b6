#pragma once

#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class TProgramSettings;

// The rules of the editor's open and save commands that need no window: the dialogs' filters,
// the default extension of a save, the automatic-save format, the format parameters a save starts
// with, and the names it proposes.
namespace SaveRules {

// The save dialog's filter as "description|patterns|..." pairs: BMP, GIF, JPEG, JPEG 2000 (.jp2),
// JPEG 2000 code stream (.j2k), PCX, PNG, PPM, TGA, TIFF, PDF.
QString saveFilter();
// The open dialog's filter: all formats first, then one entry per format.
QString openFilter();

struct NameFilter {
    QString description; // "TIFF 格式 (*.tif;*.tiff)"
    QStringList patterns; // "*.tif", "*.tiff"
    // The entry as a file dialog takes it: the description with its patterns in the form the
    // dialog parses, "TIFF 格式 (*.tif *.tiff)".
    QString dialogFilter() const;
};
// Splits a "description|patterns|..." filter into its entries, in order.
QList<NameFilter> parseFilter(const QString &filter);
QStringList dialogFilters(const QString &filter);

// ".JPG", ".JPE", ".JPEG", ".BMP", ".GIF", ".TIF", ".TIFF", ".CUR", ".ICO", ".PNG", ".PCX", ".JP2",
// ".J2K", ".TGA", ".PDF": the extensions a save may take as the next save's default.
const QStringList &RecognisedExtensions();
// `extension` (with its dot) is recognised, whatever its letter case.
bool isRecognisedExtension(const QString &extension);
// The extension of a new save: `newImageSaveFormat` when recognised, else ".jpg".
QString defaultSaveExtension(const QString &newImageSaveFormat);
// The extension of a written file name, with its dot ("" when it has none).
QString extensionOf(const QString &path);

// AutoOutputFormat: 0 BMP, 1 GIF, 2 JPEG, 3 PNG, 4 TIFF, 5 PDF; anything else PNG.
struct AutoFormat {
    QString extension;
    FileType type;
};
AutoFormat autoOutputFormat(int code);

// The parameters every save dialog starts from (PrepareSaveDialog): no alpha samples for a
// picture without alpha, JPEGQuality (corrected to 90 when outside 10..100), JPEG 2000 rate 0.1,
// JPEG compression in PDF, and a PDF page of the picture's physical size.
void prepareSaveParams(FormatParams &params, const Picture &picture, TProgramSettings &settings);
// The automatic save's parameters for `type` from AutoJPEGQuality, AutoGIFColor and AutoPNG16M.
void applyAutoSaveParams(FormatParams &params, FileType type, const TProgramSettings &settings);
// PNG's colour preset of a new save dialog: true colour when PNG16M, else 256 colours.
void applyPngPreset(FormatParams &params, const TProgramSettings &settings);
// What every write does to the parameters: the file type from the name's extension, JPEG
// compression in PDF, and quality 90 for a PDF's picture.
void finalWriteParams(FormatParams &params, const QString &path);

// The folder a save dialog opens in: lastSaveAsPath when it is an existing folder, else the
// home folder; always with a trailing "/".
QString proposedFolder(const TProgramSettings &settings);
// folder + the expanded file-name template + extension. With `skipExisting`, while the template
// holds "#" and a file of that name exists, the template is expanded again (each expansion uses
// up a counter value).
QString templateName(
    TProgramSettings &settings, const QString &folder, const QString &extension, bool skipExisting);

// A picture as a save with `params` would store it: the file's size (0 when the format cannot be
// written) and the picture decoded from it (empty when it cannot be read back). A PDF is measured
// whole, and its picture is the JPEG it embeds.
struct EncodedPreview {
    std::int64_t size = 0;
    Picture after;
};
EncodedPreview encodeForPreview(const Picture &picture, const FormatParams &params);

// The quality a JPEG file was written with when it can be told (1..100).
std::optional<int> jpegQualityOfFile(const QString &path);

} // namespace SaveRules
