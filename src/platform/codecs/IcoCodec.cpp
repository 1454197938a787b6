#include "platform/codecs/IcoCodec.h"

#include "platform/codecs/BmpDib.h"
#include "platform/codecs/CodecIo.h"
#include "platform/codecs/PngCodec.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace IcoCodec {

namespace {

constexpr int DirectoryHeaderSize = 6;
constexpr int EntrySize = 16;
constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";

enum ResourceType { IconType = 1, CursorType = 2 };

// One image of the file as it really is: its own header counts, not the directory's bytes,
// which writers often fill carelessly.
struct Image {
    QByteArrayView data;
    bool png = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bits = 0; // bits per pixel
    int order = 0;
};

Error error(const char *text)
{
    return Error{QString::fromLatin1(text)};
}

bool sniffType(QByteArrayView bytes, int type)
{
    if (bytes.size() < DirectoryHeaderSize + EntrySize)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const int count = CodecIo::peekU16le(p + 4);
    if (CodecIo::peekU16le(p) != 0 || CodecIo::peekU16le(p + 2) != type || count == 0)
        return false;
    // The first entry: reserved byte zero, some bytes, data after the directory.
    const std::uint8_t *entry = p + DirectoryHeaderSize;
    const std::uint32_t size = CodecIo::peekU32le(entry + 8);
    const std::uint32_t offset = CodecIo::peekU32le(entry + 12);
    return entry[3] == 0 && size > 0 && offset >= std::uint32_t(DirectoryHeaderSize + EntrySize * count);
}

int pngChannels(int colourType)
{
    switch (colourType) {
    case 0: case 3: return 1;
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// Reads the directory and the header of every image it lists; entries whose data lies outside
// the file or cannot be made sense of are left out.
Result<std::vector<Image>> readImages(QByteArrayView bytes)
{
    CodecIo::Reader in(bytes);
    in.u16le();
    const int type = in.u16le();
    const int count = in.u16le();
    if (!in.ok() || (type != IconType && type != CursorType))
        return error("not an icon or cursor file");
    if (count == 0)
        return error("icon file holds no images");
    if (in.remaining() < std::int64_t(count) * EntrySize)
        return error("icon directory is truncated");
    std::vector<Image> images;
    for (int i = 0; i < count; ++i) {
        in.skip(8);
        const std::uint32_t size = in.u32le();
        const std::uint32_t offset = in.u32le();
        if (offset >= std::uint64_t(bytes.size()) || size == 0)
            continue;
        Image image;
        image.order = i;
        image.data = bytes.sliced(offset, std::min<std::int64_t>(size, bytes.size() - offset));
        if (image.data.startsWith(QByteArrayView(PngSignature, 8))) {
            CodecIo::Reader png(image.data);
            png.skip(16);
            image.png = true;
            // PNG sizes are at most 2^31 - 1; larger values are damage, kept from overflowing.
            image.width = std::min<std::uint32_t>(png.u32be(), 0x7fffffff);
            image.height = std::min<std::uint32_t>(png.u32be(), 0x7fffffff);
            const int depth = png.u8();
            image.bits = depth * pngChannels(png.u8());
            if (!png.ok())
                continue;
        } else {
            Result<BmpDib::Header> header = BmpDib::readHeader(image.data, BmpDib::Purpose::Icon);
            if (!header.ok())
                continue;
            image.width = header->width;
            image.height = header->height;
            image.bits = header->bitCount;
        }
        images.push_back(image);
    }
    if (images.empty())
        return error("icon file holds no readable image");
    // Largest first, then deepest, then in file order.
    std::stable_sort(images.begin(), images.end(), [](const Image &a, const Image &b) {
        const std::int64_t areaA = a.width * a.height;
        const std::int64_t areaB = b.width * b.height;
        if (areaA != areaB)
            return areaA > areaB;
        return a.bits > b.bits;
    });
    return images;
}

Result<LoadedPicture> decodeImage(const Image &image)
{
    if (image.png) {
        Result<LoadedPicture> loaded = PngCodec::decode(image.data);
        if (!loaded.ok())
            return Error{QStringLiteral("PNG image in icon: %1").arg(loaded.error().message)};
        return loaded;
    }
    Result<BmpDib::Dib> dib = BmpDib::decode(image.data, -1, BmpDib::Purpose::Icon);
    if (!dib.ok())
        return dib.error();
    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(std::move(dib->image), 0, 0);
    if (image.bits <= 8) {
        loaded.params.bitsPerSample = image.bits;
        loaded.params.samplesPerPixel = 1;
    } else if (image.bits == 16) {
        loaded.params.bitsPerSample = 5;
        loaded.params.samplesPerPixel = 3;
    } else {
        loaded.params.bitsPerSample = 8;
        loaded.params.samplesPerPixel = image.bits / 8;
    }
    return loaded;
}

} // namespace

bool sniffIco(QByteArrayView bytes)
{
    return sniffType(bytes, IconType);
}

bool sniffCur(QByteArrayView bytes)
{
    return sniffType(bytes, CursorType);
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    Result<std::vector<Image>> images = readImages(bytes);
    if (!images.ok())
        return images.error();
    // The best image that decodes; the error of the best one when none does. A directory may
    // list one broken bitmap thousands of times, each costing a full decode before it fails:
    // data is tried once, and all tries together decode at most twice the largest picture.
    std::optional<Error> firstError;
    std::set<std::pair<const char *, qsizetype>> tried;
    std::int64_t budget = 2 * Picture::pixelLimit();
    for (const Image &image : *images) {
        if (!tried.insert({image.data.data(), image.data.size()}).second)
            continue;
        // Sizes beyond the limit are refused before anything is allocated, so they cost nothing.
        const std::int64_t pixels = Picture::sizeAllowed(image.width, image.height) ? image.width * image.height : 0;
        if (firstError && pixels > budget)
            continue;
        budget -= pixels;
        Result<LoadedPicture> loaded = decodeImage(image);
        if (loaded.ok())
            return loaded;
        if (!firstError)
            firstError = loaded.error();
    }
    return *firstError;
}

QString describe(QByteArrayView bytes)
{
    const bool cursor = sniffCur(bytes);
    const QString name = cursor ? QStringLiteral("Windows Cursor (CUR)") : QStringLiteral("Windows Icon (ICO)");
    Result<std::vector<Image>> images = readImages(bytes);
    if (!images.ok())
        return name;
    const Image &best = images->front();
    return QStringLiteral("%1 - %2 %3, largest %4x%5 %6%7-bit")
        .arg(name)
        .arg(images->size())
        .arg(images->size() == 1 ? QStringLiteral("image") : QStringLiteral("images"))
        .arg(best.width)
        .arg(best.height)
        .arg(best.png ? QStringLiteral("PNG ") : QString())
        .arg(best.bits);
}

} // namespace IcoCodec
