/*
 * Reads the first picture of a GIF and writes single-frame GIFs with giflib, entirely in memory.
 * Callbacks connect giflib to memory: readInput serves bytes from an Input cursor, and writeOutput
 * appends to an Output buffer grown with realloc. decode walks records up to the first image
 * descriptor, keeping the transparent index, then paints the frame's rows through a 256-entry
 * palette onto a screen-sized image in stored row order. encode quantises to at most 2^bits
 * colours, writes the screen descriptor, an optional graphic control extension, the image
 * descriptor and the rows, closes the writer and copies the buffer out. describe reads only the
 * header bytes.
 */
#include "platform/codecs/GifCodec.h"

#include "platform/imaging/ColorQuantizer.h"

#include <gif_lib.h>

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace GifCodec {

namespace {

struct Input {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;
};

int readInput(GifFileType *gif, GifByteType *out, int length)
{
    auto *input = static_cast<Input *>(gif->UserData);
    // Clamps the request to the bytes left (a negative length counts as 0), so reads at the end
    // return fewer bytes and never run past the data.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(length, 0)), input->size - input->pos);
    std::memcpy(out, input->data + input->pos, n);
    input->pos += n;
    return int(n);
}

struct DecoderCloser {
    // The null error pointer means the close result is not looked at.
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using Decoder = std::unique_ptr<GifFileType, DecoderCloser>;

Error gifError(const char *what, int code)
{
    // GifErrorString can return null for an unknown code, hence the fallback text.
    const char *reason = GifErrorString(code);
    return Error{QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(reason ? reason : "unknown error"))};
}

// The rows of an interlaced frame in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> storedRowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    // With height 10: pass 0 gives rows 0 and 8, pass 1 row 4, pass 2 rows 2 and 6, pass 3 rows 1,
    // 3, 5, 7 and 9, so each row appears exactly once.
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    }
    return order;
}

struct Output {
    unsigned char *data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool failed = false;
};

int writeOutput(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *out = static_cast<Output *>(gif->UserData);
    if (length <= 0)
        return 0;
    if (out->size + std::size_t(length) > out->capacity) {
        // Grows to the larger of double the capacity or the need plus 64 KiB, so many small writes
        // cost few reallocations; the first 13-byte write allocates 65549 bytes.
        const std::size_t capacity = std::max(out->capacity * 2, out->size + std::size_t(length) + 65536);
        auto *grown = static_cast<unsigned char *>(std::realloc(out->data, capacity));
        if (!grown) {
            // A failed realloc leaves the old block valid, and encode still frees it; answering 0
            // tells giflib that the write failed.
            out->failed = true;
            return 0;
        }
        out->data = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, bytes, std::size_t(length));
    out->size += std::size_t(length);
    return length;
}

struct EncoderCloser {
    void operator()(GifFileType *gif) const { EGifCloseFile(gif, nullptr); }
};

struct ColourMapFree {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

} // namespace

bool sniff(QByteArrayView bytes)
{
    // Both signature versions are 6 bytes long and begin the header.
    return bytes.size() >= 6 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"));
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (!sniff(bytes))
        return Error{QStringLiteral("not a GIF file")};
    Input input{reinterpret_cast<const unsigned char *>(bytes.data()), std::size_t(bytes.size()), 0};
    int code = 0;
    // Decoder closes the handle on every return below.
    Decoder gif(DGifOpen(&input, readInput, &code));
    if (!gif)
        return gifError("damaged GIF file", code);

    // Records up to the first picture: extensions (the graphic control block gives the
    // transparent index) are read, later frames never.
    int transparent = NO_TRANSPARENT_COLOR;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return gifError("damaged GIF file", gif->Error);
        if (type == TERMINATE_RECORD_TYPE)
            return Error{QStringLiteral("GIF file holds no picture")};
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            return Error{QStringLiteral("damaged GIF file: unknown record")};
        int function = 0;
        GifByteType *extension = nullptr;
        if (DGifGetExtension(gif.get(), &function, &extension) == GIF_ERROR)
            return gifError("damaged GIF file", gif->Error);
        // extension[0] is the block's length byte, and the graphic control block needs at least 4
        // bytes after it.
        if (function == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(extension[0], extension + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
        }
        // Every extension's sub-blocks must be consumed before the next record type can be read.
        while (extension) {
            if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR)
                return gifError("damaged GIF file", gif->Error);
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return gifError("damaged GIF file", gif->Error);

    const GifImageDesc &frame = gif->Image;
    // A local colour table takes precedence over the global one.
    const ColorMapObject *colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || colours->ColorCount <= 0 || !colours->Colors)
        return Error{QStringLiteral("GIF picture has no colour table")};
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return Error{QStringLiteral("GIF picture has no size")};
    // The logical screen, grown to hold a frame that overhangs it (some writers get it wrong).
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t(frame.Left) + frame.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t(frame.Top) + frame.Height);
    // Both the grown screen and the frame itself must pass the size limit before anything is
    // allocated.
    if (!Picture::sizeAllowed(width, height) || !Picture::sizeAllowed(frame.Width, frame.Height))
        return Error{QStringLiteral("GIF picture of %1 x %2 pixels is too large").arg(width).arg(height)};

    const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width == width && frame.Height == height;
    const bool hasTransparent = transparent >= 0 && transparent < colours->ColorCount;
    // Alpha is needed when an index is transparent or when part of the screen lies outside the
    // frame.
    const bool alpha = hasTransparent || !covers;
    QImage image;
    try {
        image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    } catch (const std::bad_alloc &) {
    }
    // A failed allocation shows as a null image, whether or not bad_alloc was thrown.
    if (image.isNull())
        return Error{QStringLiteral("not enough memory for the GIF picture")};
    if (!covers)
        image.fill(0u); // uncovered parts of the screen are transparent

    // 256 entries cover every value a GifPixelType can hold, so any index in a line is in range.
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
        // Indices beyond the table, which damaged files use, show black.
        const GifColorType c = i < colours->ColorCount ? colours->Colors[i] : GifColorType{0, 0, 0};
        palette[i] = qRgb(c.Red, c.Green, c.Blue);
    }
    // hasTransparent forces ARGB32 above, so the zero alpha survives in the image.
    if (hasTransparent)
        palette[transparent] = qRgba(qRed(palette[transparent]), qGreen(palette[transparent]),
                                     qBlue(palette[transparent]), 0);

    std::vector<GifPixelType> line(std::size_t(frame.Width));
    // Each DGifGetLine returns the next stored row; row maps it to its place, offset by the
    // frame's Top and Left.
    for (const int row : storedRowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            return gifError("damaged GIF file", gif->Error);
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(frame.Top + row)) + frame.Left;
        for (int x = 0; x < frame.Width; ++x)
            target[x] = palette[line[std::size_t(x)]];
    }

    LoadedPicture loaded{Picture(image), FormatParams{}};
    loaded.params.fileType = FileType::Gif;
    // BitsPerPixel is clamped to 1..8 so the params stay a valid palette depth.
    loaded.params.bitsPerSample = std::clamp(colours->BitsPerPixel, 1, 8);
    loaded.params.samplesPerPixel = 1;
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    if (picture.width() > 65535 || picture.height() > 65535)
        return Error{QStringLiteral("GIF cannot hold a picture wider or taller than 65535 pixels")};
    // Only palette parameters of 1 to 8 bits are honoured; 4×1 gives 16 colours, while 8×3 true
    // colour falls back to 8 bits and 256 colours.
    const int bits = params.samplesPerPixel == 1 && params.bitsPerSample >= 1 && params.bitsPerSample <= 8
                         ? params.bitsPerSample
                         : 8;

    ColorQuantizer::Options options;
    options.maxColours = 1 << bits;
    // Binary alpha, since a GIF has at most one fully transparent index.
    options.alpha = ColorQuantizer::AlphaMode::Binary;
    ColorQuantizer::IndexedPicture indexed;
    try {
        indexed = ColorQuantizer::quantize(picture, options);
    } catch (const std::bad_alloc &) {
        return Error{QStringLiteral("not enough memory to write the GIF picture")};
    }

    // The table of a GIF holds a power of two entries; the unused ones stay black.
    std::unique_ptr<ColorMapObject, ColourMapFree> map(GifMakeMapObject(1 << bits, nullptr));
    if (!map)
        return Error{QStringLiteral("not enough memory to write the GIF picture")};
    for (std::size_t i = 0; i < indexed.palette.size(); ++i) {
        const QRgb c = indexed.palette[i];
        map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }

    Output out;
    int code = 0;
    // An empty message means success; it is tested after the writer is closed.
    Error failure{QString()};
    {
        std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, writeOutput, &code));
        if (!gif)
            return gifError("GIF writer failed", code);
        // true selects the GIF89a header, which the graphic control extension requires.
        EGifSetGifVersion(gif.get(), true);
        bool ok = EGifPutScreenDesc(gif.get(), picture.width(), picture.height(), bits, 0, map.get()) == GIF_OK;
        if (ok && indexed.transparentIndex >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.TransparentColor = indexed.transparentIndex;
            GifByteType extension[4];
            const std::size_t length = EGifGCBToExtension(&gcb, extension);
            ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        }
        // Not interlaced, and without a local table, so the global table is used and rows go top
        // to bottom.
        ok = ok && EGifPutImageDesc(gif.get(), 0, 0, picture.width(), picture.height(), false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(std::size_t(picture.width()));
        for (int y = 0; ok && y < picture.height(); ++y) {
            std::memcpy(line.data(), indexed.row(y), line.size());
            ok = EGifPutLine(gif.get(), line.data(), picture.width()) == GIF_OK;
        }
        // Released so the deleter does not close the handle a second time. The close flushes the
        // final bytes into out and stores its error in code, so it must come before out is read.
        GifFileType *file = gif.release();
        if (EGifCloseFile(file, &code) == GIF_ERROR)
            ok = false;
        // Running out of memory takes precedence over giflib's own error text.
        if (!ok || out.failed)
            failure.message = out.failed ? QStringLiteral("not enough memory to write the GIF picture")
                                         : QStringLiteral("GIF writer failed: %1").arg(QLatin1String(GifErrorString(code)));
    }
    Result<QByteArray> result = failure;
    if (failure.message.isEmpty()) {
        try {
            result = QByteArray(reinterpret_cast<const char *>(out.data), qsizetype(out.size));
        } catch (const std::bad_alloc &) {
            result = Error{QStringLiteral("not enough memory to write the GIF picture")};
        }
    }
    // Freed on every path that reached the writer; the early returns before it leave out.data
    // null.
    std::free(out.data);
    return result;
}

QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("Graphics Interchange Format (GIF)");
    if (!sniff(bytes) || bytes.size() < 13)
        return name;
    // Byte 10 is the screen descriptor's packed field. Bit 7 flags a global table, and the low 3
    // bits n give 2 << n colours, so n = 7 gives 256.
    const uchar packed = uchar(bytes[10]);
    // Bytes 3 to 5 are the version text, "87a" or "89a".
    const QString version = QString::fromLatin1(bytes.sliced(3, 3));
    if (!(packed & 0x80))
        return QStringLiteral("%1 - LZW, %2, local colour tables").arg(name, version);
    return QStringLiteral("%1 - LZW, %2, %3 colours").arg(name, version).arg(2 << (packed & 7));
}

} // namespace GifCodec
