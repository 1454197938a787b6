// Reads arbitrary bytes as TIFF through libtiff. Whatever is read must survive our writer
// unchanged, and libtiff must never print or abort.
#include "platform/codecs/TiffCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Picture::setPixelLimit(std::int64_t(1) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)TiffCodec::describe(bytes);
    Result<LoadedPicture> loaded = TiffCodec::decode(bytes);
    if (!loaded.ok())
        return 0;
    Result<QByteArray> again = TiffCodec::encode(loaded->picture, FormatParams{});
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = TiffCodec::decode(*again);
    if (!back.ok() || !(back->picture == loaded->picture))
        std::abort();
    return 0;
}
