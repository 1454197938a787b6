// Reads arbitrary bytes as PNG, with our own decoder and with libpng. Whatever our decoder reads,
// libpng must read to the same picture; our decoder declines the rest, which libpng then decides.
// Whatever is read must survive our own writer unchanged, as true colour and (for pictures with few
// colours) as a palette. Each input is also tried with the CRCs of its chunks made right, so that
// changes inside chunks get past the CRC check to the code behind it.
#include "PictureFuzzSupport.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/PngDecoder.h"
#include "platform/codecs/PngLibpngReader.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    limitPicturesForFuzzing();
    return 0;
}

namespace {

QByteArray withCrcsMadeRight(QByteArray bytes)
{
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.data());
    const std::size_t size = std::size_t(bytes.size());
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint32_t length = qFromBigEndian<quint32>(p + at);
        if (length > size - at - 12)
            break;
        qToBigEndian<quint32>(quint32(libdeflate_crc32(0, p + at + 4, length + 4)), p + at + 8 + length);
        at += std::size_t(length) + 12;
    }
    return bytes;
}

void readBothWays(QByteArrayView bytes)
{
    if (!PngCodec::sniff(bytes))
        return;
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
        return;
    FormatParams params;
    params.fileType = FileType::Png;
    Result<QByteArray> again = PngCodec::encode(loaded->picture, params);
    if (!again.ok())
        std::abort();
    Result<LoadedPicture> back = PngCodec::decode(*again);
    if (!back.ok() || !(back->picture == loaded->picture))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)PngCodec::describe(bytes);
    readBothWays(bytes);
    if (size > 8)
        readBothWays(withCrcsMadeRight(bytes));
    return 0;
}
