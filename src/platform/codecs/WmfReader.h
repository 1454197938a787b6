/*
 * Entry points of the metafile codec: detection, decoding and description.
 */
#pragma once

#include "platform/codecs/Codecs.h"

namespace WmfReader {

bool sniff(QByteArrayView bytes);
Result<LoadedPicture> decode(QByteArrayView bytes);
QString describe(QByteArrayView bytes);

} // namespace WmfReader
