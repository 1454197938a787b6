#pragma once

#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TProgramSettings;

// The e-mail dialog's choices and the work behind them, apart from any widget: the format and
// quality lists, their stored indices, the encoded attachment with its preview, the size label,
// the attachment's file name and the folder it is written to.
namespace EmailAttachment {

// Positions in the "文件格式:" list; EmailFormat stores them.
enum Format { Bmp = 0, Gif = 1, Jpg = 2, Png = 3, Tif = 4, Pdf = 5 };

const QStringList &formatItems();
// "4" ... "256": index i writes 2 + i bits per pixel.
const QStringList &gifColourItems();
// "30" ... "100".
const QStringList &jpegQualityItems();
// "256", "16M".
const QStringList &pngColourItems();

// What the dialog's lists hold.
struct Choice {
    int format = Png;
    int jpegQuality = 6; // index into jpegQualityItems
    int gifColours = 6;  // index into gifColourItems
    bool png16M = true;

    bool operator==(const Choice &) const = default;
};

// The stored choice, with indices outside their lists replaced by the defaults.
Choice loadChoice(const TProgramSettings &settings);
void storeChoice(TProgramSettings &settings, const Choice &choice);

// The encoder's parameters for a choice.
FormatParams formatParams(const Choice &choice);

// "颜色 :" for GIF and PNG, "品质 :" for JPG, empty (the label is hidden) for the others.
QString qualityCaption(int format);

// The attachment's bytes and what the preview shows: the bytes decoded again, so the preview
// shows the compression's effect (for PDF, the JPEG the page holds).
struct Encoded {
    QByteArray bytes;
    Picture preview;
};
Result<Encoded> encode(const Picture &picture, const Choice &choice);

// ceil(bytes / 1024) with thousands separators, then "KB".
QString sizeLabel(qint64 bytes);

// The name the file-name template gives, plus "." and the format's name in lower case.
QString suggestedFileName(TProgramSettings &settings, int format, const QDateTime &now);

// The typed name with surrounding blanks removed, when it is a bare file name; empty when it is
// blank or reaches into a folder ("/", "." or "..").
QString bareFileName(const QString &typed);

// The folder the attachments are written to, inside the settings folder, with a trailing "/".
QString emailFolder(const QString &settingsFolder);

// The mail program reads an attachment some time after the hand-off returns, so attachments
// stay in the e-mail folder and are removed once they are older than this.
inline constexpr qint64 KeepAttachmentsSeconds = 24 * 60 * 60;

// Removes the plain files directly in `folder` last modified more than a day before `now`.
// Returns how many were removed.
int removeOldAttachments(const QString &folder, const QDateTime &now);

} // namespace EmailAttachment
