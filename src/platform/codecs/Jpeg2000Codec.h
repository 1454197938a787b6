/*
 * Declares the JPEG 2000 codec's functions: two byte sniffers, a decoder that returns a loaded
 * picture, two encoders that take format parameters, and a describer.
 */
#pragma once

#include "platform/codecs/Codecs.h"

namespace Jpeg2000Codec {

bool sniffJp2(QByteArrayView bytes);
bool sniffJ2k(QByteArrayView bytes);
Result<LoadedPicture> decode(QByteArrayView bytes);
Result<QByteArray> encodeJp2(const Picture &picture, const FormatParams &params);
Result<QByteArray> encodeJ2k(const Picture &picture, const FormatParams &params);
QString describe(QByteArrayView bytes);

} // namespace Jpeg2000Codec
