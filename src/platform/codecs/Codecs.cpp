/*
 * Routes every format operation through the codec table, looking up a row either by what the bytes
 * contain or by FileType and calling that row's function pointers. A missing row, reader or writer
 * comes back as an Error instead of a call. Reading runs detectFormat, then codecFor, then the
 * row's decode, and stamps the detected type on the result. Writing picks the type, encodes in
 * memory and only then streams the bytes through a QSaveFile that is committed at the end.
 */
#include "platform/codecs/Codecs.h"

#include "platform/codecs/CodecTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Codecs {

FileType detectFormat(QByteArrayView bytes)
{
    // The first row whose sniff accepts the bytes wins, so table order decides between formats
    // whose signatures overlap; rows with a null sniff are never found by content.
    for (const CodecEntry &entry : codecTable()) {
        if (entry.sniff && entry.sniff(bytes))
            return entry.type;
    }
    return FileType::Unknown;
}

FileType fileTypeForExtension(const QString &extension)
{
    // Lower-cases and drops one leading dot to match the table's spelling, so ".TIF", "TIF" and
    // "tif" all become "tif".
    QString ext = extension.toLower();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    for (const CodecEntry &entry : codecTable()) {
        // Each extensions list ends with a null pointer; when two rows list the same extension the
        // earlier row wins.
        for (const char *const *e = entry.extensions; *e; ++e) {
            if (ext == QLatin1String(*e))
                return entry.type;
        }
    }
    return FileType::Unknown;
}

QString defaultExtension(FileType type)
{
    const CodecEntry *entry = codecFor(type);
    // extensions[0] is the row's default, so "jpg" becomes ".jpg"; a type with no row gives an
    // empty string.
    return entry ? QLatin1Char('.') + QLatin1String(entry->extensions[0]) : QString();
}

QString formatName(FileType type)
{
    const CodecEntry *entry = codecFor(type);
    return entry ? QString::fromUtf8(entry->name) : QString();
}

bool canRead(FileType type)
{
    const CodecEntry *entry = codecFor(type);
    return entry && entry->decode;
}

bool canWrite(FileType type)
{
    const CodecEntry *entry = codecFor(type);
    return entry && entry->encode;
}

Result<LoadedPicture> read(QByteArrayView bytes)
{
    const FileType type = detectFormat(bytes);
    const CodecEntry *entry = codecFor(type);
    if (!entry)
        return Error{QStringLiteral("unknown picture format")};
    if (!entry->decode)
        return Error{QStringLiteral("%1 files cannot be read").arg(QLatin1String(entry->name))};
    Result<LoadedPicture> result = entry->decode(bytes);
    // The type comes from detection and overwrites whatever decode put there, so params.fileType
    // names the row that actually read the data.
    if (result.ok())
        result->params.fileType = type;
    return result;
}

Result<LoadedPicture> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("cannot open %1: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    // readAll hands back whatever it got, so only the error state tells a failed read apart from a
    // short file.
    if (file.error() != QFileDevice::NoError)
        return Error{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return read(bytes);
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    // Checked before the lookup, so an empty picture fails the same way for every format.
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    const CodecEntry *entry = codecFor(params.fileType);
    if (!entry || !entry->encode)
        return Error{QStringLiteral("no writer for this format")};
    return entry->encode(picture, params);
}

Status writeFile(const QString &path, const Picture &picture, const FormatParams &params)
{
    FormatParams chosen = params;
    // An explicit type wins; only Unknown falls back to the suffix, e.g. "out.PNG" gives Png. An
    // unknown suffix stays Unknown and encode then reports that there is no writer.
    if (chosen.fileType == FileType::Unknown)
        chosen.fileType = fileTypeForExtension(QFileInfo(path).suffix());
    Result<QByteArray> bytes = encode(picture, chosen);
    if (!bytes.ok())
        return bytes.error();

    // Returning before commit() discards the temporary, so every early return below leaves the
    // target as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("cannot create %1: %2").arg(path, file.errorString())};
    // A short write carries no reason; writing the rest again makes the system say why it stops.
    for (qint64 written = 0; written < bytes->size();) {
        // step is the number of bytes actually taken; the next pass resumes at offset written.
        const qint64 step = file.write(bytes->constData() + written, bytes->size() - written);
        if (step <= 0) {
            // The reason is taken before cancelling, which replaces it with its own.
            const QString reason = file.errorString();
            file.cancelWriting();
            return Error{QStringLiteral("cannot write %1: %2").arg(path, reason)};
        }
        written += step;
    }
    if (!file.commit())
        return Error{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

QString describeFormat(QByteArrayView bytes)
{
    // Content of no known format has no row and gives an empty string.
    const CodecEntry *entry = codecFor(detectFormat(bytes));
    if (!entry)
        return QString();
    if (entry->describe)
        return entry->describe(bytes);
    // Fallback without a describe function: a name "JPEG" with extensions[0] "jpg" gives "JPEG
    // (JPG)".
    return QStringLiteral("%1 (%2)").arg(QLatin1String(entry->name),
                                          QString::fromLatin1(entry->extensions[0]).toUpper());
}

} // namespace Codecs
