/*
 * Declares the PDF writer's entry points: a header check and the encoder.
 */
#pragma once

#include "platform/codecs/Codecs.h"

namespace PdfWriter {

bool sniff(QByteArrayView bytes);
Result<QByteArray> encode(const Picture &picture, const FormatParams &params);

} // namespace PdfWriter
