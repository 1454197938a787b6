#include "platform/codecs/WmfReader.h"

namespace WmfReader {

bool sniff(QByteArrayView)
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

} // namespace WmfReader
