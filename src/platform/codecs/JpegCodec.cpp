#include "platform/codecs/JpegCodec.h"

namespace JpegCodec {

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

} // namespace JpegCodec

int Codecs::estimateJpegQuality(QByteArrayView)
{
    return 0; // TODO(codecs)
}
