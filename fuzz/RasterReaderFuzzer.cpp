// Reads arbitrary bytes with one of our own raster readers (BMP, PCX, PPM, TGA, ICO), chosen at
// build time. Whatever is read must survive our writer for that format unchanged, as far as the
// format can hold it (PCX and PPM have no alpha; PPM no resolution). The writer runs with its
// default parameters: true colour, which any picture survives exactly.
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/IcoCodec.h"
#include "platform/codecs/PcxCodec.h"
#include "platform/codecs/PpmCodec.h"
#include "platform/codecs/TgaCodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Format {
    Result<LoadedPicture> (*decode)(QByteArrayView);
    Result<QByteArray> (*encode)(const Picture &, const FormatParams &);
    QString (*describe)(QByteArrayView);
    bool keepsAlpha;
};

#if defined(FUZZ_BMP)
const Format format{BmpCodec::decode, BmpCodec::encode, BmpCodec::describe, true};
#elif defined(FUZZ_PCX)
const Format format{PcxCodec::decode, PcxCodec::encode, PcxCodec::describe, false};
#elif defined(FUZZ_PPM)
const Format format{PpmCodec::decode, PpmCodec::encode, PpmCodec::describe, false};
#elif defined(FUZZ_TGA)
const Format format{TgaCodec::decode, TgaCodec::encode, TgaCodec::describe, true};
#elif defined(FUZZ_ICO)
const Format format{IcoCodec::decode, nullptr, IcoCodec::describe, true};
#else
#error "define the format to fuzz"
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Fuzzed headers claim any size; a small limit keeps runs quick and still tests the checks.
    Picture::setPixelLimit(std::int64_t(1) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)format.describe(bytes);
    Result<LoadedPicture> loaded = format.decode(bytes);
    if (!loaded.ok() || !format.encode)
        return 0;
    Picture expected = loaded->picture;
    if (!format.keepsAlpha)
        expected.setTo24Bit();
    Result<QByteArray> again = format.encode(loaded->picture, FormatParams{});
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = format.decode(*again);
    if (!back.ok())
        std::abort();
    if (format.decode == PpmCodec::decode)
        expected.setDpi(Picture::DefaultDpi, Picture::DefaultDpi);
    if (!(back->picture == expected))
        std::abort();
    return 0;
}
