/*
 * Declares GIF detection, decoding into a picture, encoding with format parameters, and text
 * descriptions.
 */
#pragma once

#include "platform/codecs/Codecs.h"

namespace GifCodec {

bool sniff(QByteArrayView bytes);
Result<LoadedPicture> decode(QByteArrayView bytes);
Result<QByteArray> encode(const Picture &picture, const FormatParams &params);
QString describe(QByteArrayView bytes);

} // namespace GifCodec
