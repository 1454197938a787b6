#pragma once

#include "platform/codecs/Codecs.h"

#include <optional>

// Our own reader for the PNG files pictures are normally kept in: chunks checked by their CRC, the
// image data inflated in one go by libdeflate, our own unfilter and conversion to the Picture
// layout, giving exactly the pixels, resolution and format details libpng's path gives.
//
// It reads only files it can vouch for from start to end of the image data. For everything else
// (interlaced pictures, any damage, chunks out of order, values libpng would correct or complain
// about) it returns nothing, and the caller hands the file to libpng, so such files keep libpng's
// outcome exactly.
namespace PngDecoder {

// Reads a file whose signature has been checked.
std::optional<LoadedPicture> decode(QByteArrayView bytes);

} // namespace PngDecoder
