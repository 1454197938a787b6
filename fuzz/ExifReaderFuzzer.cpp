// Reads arbitrary bytes as the TIFF structure of an EXIF block, wrapped in a JPEG segment the
// way cameras store it, and as a PNG eXIf chunk.
#include "platform/codecs/Exif.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray tiff(reinterpret_cast<const char *>(data), qsizetype(std::min<std::size_t>(size, 65000)));

    QByteArray jpeg("\xff\xd8\xff\xe1", 4);
    const qsizetype length = tiff.size() + 6 + 2;
    jpeg += char(length >> 8);
    jpeg += char(length & 255);
    jpeg += QByteArray("Exif\0\0", 6) + tiff + QByteArray("\xff\xd9", 2);
    (void)Codecs::exifRows(Codecs::readExif(jpeg));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray chunkLength(4, '\0');
    qToBigEndian<quint32>(quint32(tiff.size()), chunkLength.data());
    png += chunkLength + "eXIf" + tiff + QByteArray(4, '\0');
    (void)Codecs::exifRows(Codecs::readExif(png));
    return 0;
}
