#include "platform/codecs/IcoCodec.h"

namespace IcoCodec {

bool sniffIco(QByteArrayView)
{
    return false; // TODO(codecs)
}

bool sniffCur(QByteArrayView)
{
    return false; // TODO(codecs)
}

Result<LoadedPicture> decode(QByteArrayView)
{
    return Error{QStringLiteral("reader not built yet")};
}

QString describe(QByteArrayView)
{
    return QString();
}

} // namespace IcoCodec
