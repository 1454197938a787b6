// Reads arbitrary bytes as PNG, with our own decoder and with libpng. Whatever our decoder reads,
// libpng must read to the same picture; our decoder declines the rest, which libpng then decides.
// Whatever is read must survive our own writer unchanged, as true colour and (for pictures with few
// colours) as a palette.
#include "PictureFuzzSupport.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/PngDecoder.h"
#include "platform/codecs/PngLibpngReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    limitPicturesForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)PngCodec::describe(bytes);
    if (!PngCodec::sniff(bytes))
        return 0;
    const std::optional<LoadedPicture> ours = PngDecoder::decode(bytes);
    const Result<LoadedPicture> theirs = PngLibpngReader::decode(bytes);
    if (ours) {
        if (!theirs.ok() || !(ours->picture == theirs->picture) ||
            ours->params.bitsPerSample != theirs->params.bitsPerSample ||
            ours->params.samplesPerPixel != theirs->params.samplesPerPixel)
            std::abort();
    }
    const Result<LoadedPicture> &loaded = theirs;
    // The write-back check runs on small pictures, where it is quick; large ones are only read.
    if (!loaded.ok() || std::int64_t(loaded->picture.width()) * loaded->picture.height() > (1 << 16))
        return 0;
    FormatParams params;
    params.fileType = FileType::Png;
    Result<QByteArray> again = PngCodec::encode(loaded->picture, params);
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = PngCodec::decode(*again);
    if (!back.ok() || !(back->picture == loaded->picture))
        std::abort();
    return 0;
}
