#pragma once

#include "platform/codecs/Codecs.h"

// PNG through libpng: every file PngDecoder does not take (interlaced, damaged or unusual ones)
// is read here, so those keep libpng's outcome; tests also hold PngDecoder's pictures against it.
namespace PngLibpngReader {

// Reads a file whose signature has been checked.
Result<LoadedPicture> decode(QByteArrayView bytes);

} // namespace PngLibpngReader
