#pragma once

#include "platform/picture/Result.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <cstdint>

// Device-independent bitmaps: the header, masks, palette and pixels that follow the file header
// in a .bmp file, make up the images of icons and cursors, and travel inside metafile records.
namespace BmpDib {

enum class Purpose {
    File,     // a .bmp file: a 32-bit plane may carry alpha
    Icon,     // an icon image: the height counts the AND mask too, which follows the colour pixels
    Metafile, // a metafile bitmap: the fourth byte of 32-bit pixels is unused
};

enum Compression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitFields = 6,
};

// What the header says, without decoding pixels.
struct Header {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // of the picture (for icons without the AND mask)
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = Rgb;
    std::uint32_t colorsUsed = 0;
    std::int32_t xPixelsPerMetre = 0;
    std::int32_t yPixelsPerMetre = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool os2 = false;                      // OS/2 core or 2.x header
    std::int64_t paletteStart = 0;         // offset of the palette from the start of the header
    int paletteEntrySize = 4;
    std::int64_t paletteEntries = 0; // entries the header declares (before checking the bytes)
};

struct Dib {
    QImage image; // Format_ARGB32 when the bitmap can carry alpha, else Format_RGB32
    Header header;
};

Result<Header> readHeader(QByteArrayView dib, Purpose purpose);

// Decodes a bitmap. `pixelOffset` is where the pixels start, counted from the start of the header;
// a negative value means right after the palette.
Result<Dib> decode(QByteArrayView dib, std::int64_t pixelOffset, Purpose purpose);

// "RLE8", "bitfields", ... for format descriptions.
QString compressionName(std::uint32_t compression);

} // namespace BmpDib
