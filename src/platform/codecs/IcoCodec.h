/*
 * Declares icon and cursor detection, decoding to one picture, and a text description.
 */
#pragma once

#include "platform/codecs/Codecs.h"

namespace IcoCodec {

bool sniffIco(QByteArrayView bytes);
bool sniffCur(QByteArrayView bytes);
Result<LoadedPicture> decode(QByteArrayView bytes);
QString describe(QByteArrayView bytes);

} // namespace IcoCodec
