#pragma once

#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>

// Our own PNG writer. It chooses the row filters itself (screenshots compress best unfiltered,
// photographs with prediction) and compresses the whole picture in one go with libdeflate,
// which gives smaller files than libpng over zlib in about half the time.
namespace PngEncoder {

// 8-bit RGB, or RGBA when the picture has an alpha plane.
Result<QByteArray> encodeTrueColour(const Picture &picture);

// An indexed picture of at most maxColours colours (2..256) chosen for the picture; the alpha
// plane, when there is one, is kept per palette entry through the tRNS chunk.
Result<QByteArray> encodePalette(const Picture &picture, int maxColours);

} // namespace PngEncoder
