/*
 * Walks the JPEG marker segments from just after SOI, skipping fill bytes and the length-free
 * markers, and hands each payload to the visitor.
 */
#include "platform/codecs/JpegMarkers.h"

namespace JpegMarkers {

bool forEachSegment(QByteArrayView bytes, const std::function<bool(int, QByteArrayView)> &visit)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    qsizetype pos = 2;
    while (pos < size) {
        if (data[pos] != 0xff)
            return false;
        // Any number of fill bytes may precede a marker.
        while (pos < size && data[pos] == 0xff)
            ++pos;
        if (pos >= size)
            return false;
        const int marker = data[pos++];
        // End of image or start of scan ends the header walk successfully.
        if (marker == 0xd9 || marker == SOS)
            return true;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // stand-alone markers without a length
        if (size - pos < 2)
            return false;
        const int length = (data[pos] << 8) | data[pos + 1];
        // The length counts its own two bytes, so 2 means an empty payload.
        if (length < 2 || length > size - pos)
            return false;
        // A false from visit is a deliberate stop, so the walk still reports success.
        if (!visit(marker, bytes.sliced(pos + 2, length - 2)))
            return true;
        pos += length;
    }
    return false;
}

} // namespace JpegMarkers
