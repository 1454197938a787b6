// Reads arbitrary bytes as JPEG, with the header-only helpers that look at the same bytes: the
// quality estimate, the format description and the EXIF reader.
#include "PictureFuzzSupport.h"
#include "platform/codecs/Exif.h"
#include "platform/codecs/JpegCodec.h"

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
    const int quality = Codecs::estimateJpegQuality(bytes);
    if (quality < 0 || quality > 100)
        std::abort();
    (void)JpegCodec::describe(bytes);
    (void)Codecs::exifRows(Codecs::readExif(bytes));
    Result<LoadedPicture> loaded = JpegCodec::decode(bytes);
    if (loaded.ok() && loaded->picture.isEmpty())
        std::abort();
    return 0;
}
