#pragma once

#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// A picture as read from a file, with the parameters it was stored with (file type, bits per
// sample, samples per pixel; the JPEG quality estimated from the file for JPEGs).
struct LoadedPicture {
    Picture picture;
    FormatParams params;
};

namespace Codecs {

// The format of a file judged by its content alone, never by its name.
FileType detectFormat(QByteArrayView bytes);

// The format a file name asks for when writing, by its extension (case-insensitive).
FileType fileTypeForExtension(const QString &extension);
// The default extension of a format, with its dot, lower case (".jpg", ".tif", ...).
QString defaultExtension(FileType type);
// The short name of a format ("JPEG", "PNG", ...).
QString formatName(FileType type);

bool canRead(FileType type);
bool canWrite(FileType type);

// Reads a picture from the bytes of a file. The format is detected from the content.
Result<LoadedPicture> read(QByteArrayView bytes);
Result<LoadedPicture> readFile(const QString &path);

// Encodes a picture in params.fileType.
Result<QByteArray> encode(const Picture &picture, const FormatParams &params);

// Writes a picture to a file through a temporary file in the same folder that is renamed into
// place, so a failed write leaves any existing file untouched. The format is params.fileType,
// or the one the file name's extension asks for when params.fileType is Unknown.
Status writeFile(const QString &path, const Picture &picture, const FormatParams &params);

// A one-line description of a file's format for the viewer: name, default extension in capitals
// in brackets, and compression or colour model, e.g. "JPEG Bitmap (JPG) - Huffman, YCbCr".
QString describeFormat(QByteArrayView bytes);

// The quality 1..100 a JPEG was most likely written with, judged from its quantisation tables;
// 0 when it cannot tell (not a JPEG, no tables, tables of no known scale).
int estimateJpegQuality(QByteArrayView bytes);

} // namespace Codecs
