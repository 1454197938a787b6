#include "platform/codecs/Jpeg2000Codec.h"

namespace Jpeg2000Codec {

bool sniffJp2(QByteArrayView)
{
    return false; // TODO(codecs)
}

bool sniffJ2k(QByteArrayView)
{
    return false; // TODO(codecs)
}

Result<LoadedPicture> decode(QByteArrayView)
{
    return Error{QStringLiteral("reader not built yet")};
}

Result<QByteArray> encodeJp2(const Picture &, const FormatParams &)
{
    return Error{QStringLiteral("writer not built yet")};
}

Result<QByteArray> encodeJ2k(const Picture &, const FormatParams &)
{
    return Error{QStringLiteral("writer not built yet")};
}

QString describe(QByteArrayView)
{
    return QString();
}

} // namespace Jpeg2000Codec
