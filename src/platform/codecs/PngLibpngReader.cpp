#include "platform/codecs/PngLibpngReader.h"

#include "platform/codecs/PngFormat.h"
#include "platform/picture/PictureMemory.h"

#include <png.h>

#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace PngLibpngReader {

namespace {

// libpng reports errors by calling our handler, which must not return. The handler records the
// message and jumps back to the setjmp() in readHeader() or readRows(); those functions hold no
// object with a destructor, so the jump skips nothing but libpng's own frames.
struct ReadState {
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    char message[200] = {};
};

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<ReadState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
    // Warnings are about ancillary data we can do without; a damaged picture raises an error.
}

void onRead(png_structp png, png_bytep out, png_size_t length)
{
    auto *state = static_cast<ReadState *>(png_get_io_ptr(png));
    if (length > state->size - state->pos)
        png_error(png, "the file is truncated");
    std::memcpy(out, state->data + state->pos, length);
    state->pos += length;
}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int channels = 0;
    int passes = 1;
    bool alpha = false;
    bool hasPhys = false;
    png_uint_32 physX = 0;
    png_uint_32 physY = 0;
};

// Reads everything before the pixels and sets up the transformations that turn any PNG into
// 8-bit BGRA (or BGRX) rows laid out as QImage's ARGB32 / RGB32.
bool readHeader(png_structp png, png_infop info, Header *header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &colourType, &interlace,
                 nullptr, nullptr);
    // libpng sizes its row buffers from the header at the update below: a width of two billion
    // asks for gigabytes. The caller refuses such sizes; nothing more is set up for them.
    if (!Picture::sizeAllowed(header->width, header->height))
        return true;
    header->channels = png_get_channels(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    header->alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;

    int unit = 0;
    if (png_get_pHYs(png, info, &header->physX, &header->physY, &unit) && unit == PNG_RESOLUTION_METER)
        header->hasPhys = true;

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && header->bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    // libpng's scaling rounds exactly as Samples::from16 does (the tests hold the two readers to
    // the same pixels on 16-bit files).
    if (header->bitDepth == 16)
        png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        if (!header->alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        if (header->alpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(header->width) * 4)
        png_error(png, "unexpected row layout");
    return true;
}

bool readRows(png_structp png, unsigned char *bits, std::size_t stride, png_uint_32 height, int passes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, bits + y * stride, nullptr);
    }
    return true;
}

struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
};

} // namespace

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    ReadState state;
    state.data = reinterpret_cast<const unsigned char *>(bytes.data());
    state.size = std::size_t(bytes.size());
    ReadGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!guard.png)
        return Error{QStringLiteral("PNG reader could not start")};
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info)
        return Error{QStringLiteral("PNG reader could not start")};
    png_set_read_fn(guard.png, &state, onRead);
    // Text, colour profiles and unknown chunks are of no use to us; skipping them keeps hostile
    // compressed chunks away from the inflater.
    png_set_keep_unknown_chunks(guard.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static const png_byte skipped[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf\0";
    png_set_keep_unknown_chunks(guard.png, PNG_HANDLE_CHUNK_NEVER, skipped, 6);
    png_set_user_limits(guard.png, 0x7fffffff, 0x7fffffff);

    Header header;
    if (!readHeader(guard.png, guard.info, &header))
        return Error{QStringLiteral("damaged PNG file: %1").arg(QString::fromUtf8(state.message))};
    if (!Picture::sizeAllowed(header.width, header.height)) {
        return Error{QStringLiteral("PNG picture of %1 x %2 pixels is too large")
                         .arg(header.width)
                         .arg(header.height)};
    }

    QImage image = PictureMemory::allocate(int(header.width), int(header.height),
                                           header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return Error{QStringLiteral("not enough memory for the PNG picture")};
    if (!readRows(guard.png, image.bits(), std::size_t(image.bytesPerLine()), header.height, header.passes))
        return Error{QStringLiteral("damaged PNG file: %1").arg(QString::fromUtf8(state.message))};

    std::optional<std::pair<std::uint32_t, std::uint32_t>> phys;
    if (header.hasPhys)
        phys = std::pair(header.physX, header.physY);
    return PngFormat::loadedPicture(image, phys, header.bitDepth, header.channels);
}

} // namespace PngLibpngReader
