// Reads arbitrary bytes as GIF. A picture read from a GIF has at most 256 colours, so our writer
// must give back the same visible pixels and transparency (unless the frame leaves part of the
// screen transparent beside a full table).
#include "PictureFuzzSupport.h"
#include "platform/codecs/GifCodec.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    limitPicturesForFuzzing();
    return 0;
}

namespace {

// Pixels as a GIF keeps them: transparent ones all alike.
Picture visible(Picture picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                line[x] = 0;
        }
    }
    return picture;
}

// True when our writer can keep every visible colour: at most 256, or 255 beside the
// transparent entry.
bool fitsPalette(const Picture &picture)
{
    std::unordered_set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                colours.insert(line[x]);
        }
        if (colours.size() > 256)
            return false;
    }
    return colours.size() <= (picture.hasAlpha() ? 255u : 256u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)GifCodec::describe(bytes);
    Result<LoadedPicture> loaded = GifCodec::decode(bytes);
    // The write-back check runs on small pictures, where it is quick; large ones are only read.
    if (!loaded.ok() || std::int64_t(loaded->picture.width()) * loaded->picture.height() > (1 << 16))
        return 0;
    FormatParams params;
    params.fileType = FileType::Gif;
    params.bitsPerSample = 8;
    params.samplesPerPixel = 1;
    Result<QByteArray> again = GifCodec::encode(loaded->picture, params);
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = GifCodec::decode(*again);
    if (!back.ok())
        std::abort();
    if (fitsPalette(loaded->picture) && !(visible(back->picture) == visible(loaded->picture)))
        std::abort();
    return 0;
}
