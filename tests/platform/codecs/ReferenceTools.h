#pragma once

#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Independent decoders and encoders that our codecs are checked against: ImageMagick, libtiff's
// tools and OpenJPEG's tools, always started with argument lists.
namespace ReferenceTools {

// Runs a program and returns what it wrote to standard output, or an error with its messages.
Result<QByteArray> run(const QString &program, const QStringList &arguments);

// ImageMagick's convert with the given arguments.
Status convert(const QStringList &arguments);

// One frame of a file as ImageMagick decodes it, 8 bits per channel; the picture has an alpha
// plane when ImageMagick reports one.
Result<Picture> magickDecode(const QString &path, int frame = 0);

// Pixels of a PAM (P7) or binary PPM/PGM stream with 8-bit samples.
Result<Picture> parseNetpbm(const QByteArray &bytes);

// Writes a picture as PNG with Qt's own writer (alpha kept), as a source for the tools.
bool savePng(const Picture &picture, const QString &path);

} // namespace ReferenceTools
