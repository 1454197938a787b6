#include "platform/codecs/BmpCodec.h"

namespace BmpCodec {

bool sniff(QByteArrayView)
{
    return false; // TODO(codecs)
}

Result<LoadedPicture> decode(QByteArrayView)
{
    return Error{QStringLiteral("reader not built yet")};
}

Result<QByteArray> encode(const Picture &, const FormatParams &)
{
    return Error{QStringLiteral("writer not built yet")};
}

QString describe(QByteArrayView)
{
    return QString();
}

} // namespace BmpCodec
