#include "platform/codecs/PdfWriter.h"

namespace PdfWriter {

bool sniff(QByteArrayView)
{
    return false; // TODO(codecs)
}

Result<QByteArray> encode(const Picture &, const FormatParams &)
{
    return Error{QStringLiteral("writer not built yet")};
}

} // namespace PdfWriter
