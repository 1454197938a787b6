// Reads arbitrary bytes as a .jp2 file or a .j2k code stream through OpenJPEG. Small pictures
// that are read must come back unchanged through our writer at the lossless rate.
#include "platform/codecs/Jpeg2000Codec.h"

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
    (void)Jpeg2000Codec::describe(bytes);
    Result<LoadedPicture> loaded = Jpeg2000Codec::decode(bytes);
    if (!loaded.ok() || std::int64_t(loaded->picture.width()) * loaded->picture.height() > 4096)
        return 0;
    FormatParams lossless;
    lossless.j2kRate = 1;
    Result<QByteArray> again = Jpeg2000Codec::encodeJp2(loaded->picture, lossless);
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = Jpeg2000Codec::decode(*again);
    if (!back.ok() || !(back->picture == loaded->picture))
        std::abort();
    return 0;
}
