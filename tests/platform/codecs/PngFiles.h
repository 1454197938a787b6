#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// Builders for PNG files made by hand in the tests: the signature, a chunk with its length and
// CRC, and a header chunk.
namespace PngFiles {

inline const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}

inline QByteArray header(quint32 width, quint32 height, int depth = 8, int colourType = 2, int interlace = 0)
{
    QByteArray data(13, '\0');
    qToBigEndian<quint32>(width, data.data());
    qToBigEndian<quint32>(height, data.data() + 4);
    data[8] = char(depth);
    data[9] = char(colourType);
    data[12] = char(interlace);
    return chunk("IHDR", data);
}

} // namespace PngFiles
