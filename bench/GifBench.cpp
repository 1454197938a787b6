// GIF with 256 colours: ours (our palette, giflib's LZW) beside libimagequant's palette written
// by giflib, with the PSNR of each; decoding beside giflib's own DGifSlurp.
#include "CodecBenchSupport.h"
#include "LibimagequantBench.h"
#include "platform/codecs/Codecs.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// One 8-bit sample per pixel, so the GIF holds at most 256 palette indices.
FormatParams gif256()
{
    FormatParams params;
    params.fileType = FileType::Gif;
    params.bitsPerSample = 8;
    params.samplesPerPixel = 1;
    return params;
}

// giflib's output callback: UserData is the vector passed to EGifOpen. Returning size reports
// every byte as written.
int appendBytes(GifFileType *gif, const GifByteType *data, int size)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// A read cursor over an in-memory GIF for DGifOpen. pos stays at or below size because readBytes
// clamps it.
struct Input {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos;
};

int readBytes(GifFileType *gif, GifByteType *out, int size)
{
    auto *in = static_cast<Input *>(gif->UserData);
    // Clamps the read to the bytes that remain. With size 10 and pos 8, a request for 5 copies 2
    // and returns 2.
    const std::size_t n = std::min<std::size_t>(std::size_t(size), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

// Writes a single frame of palette indices. The colour map has 256 entries, and only the first
// palette.count are filled from the palette.
std::vector<std::uint8_t> giflibEncode(int width, int height, const liq_palette &palette,
                                       const std::vector<std::uint8_t> &indices)
{
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendBytes, &error);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (unsigned i = 0; i < palette.count; ++i)
        map->Colors[i] = {palette.entries[i].r, palette.entries[i].g, palette.entries[i].b};
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    // EGifPutLine takes a non-const pointer, so each row of the const indices is first copied into
    // this scratch line. Row y starts at y * width: with a width of 1920, row 2 starts at 3840.
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::memcpy(line.data(), indices.data() + std::size_t(y) * width, line.size());
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

void BM_GifEncode256_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    QByteArray file;
    // Only the encode is timed. The file size and the PSNR of the decoded file against the
    // original are measured once, after the loop.
    for (auto _ : state)
        file = *Codecs::encode(picture, gif256());
    CodecBench::report(state, std::size_t(file.size()));
    state.counters["psnr"] = CodecBench::psnr(picture, Codecs::read(file)->picture);
}
CODEC_BENCHMARK(BM_GifEncode256_Ours);

void BM_GifEncode256_LibimagequantGiflib(benchmark::State &state)
{
    benchLibimagequant(state, giflibEncode);
}
CODEC_BENCHMARK(BM_GifEncode256_LibimagequantGiflib);

void BM_GifDecode256_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // Encoded once outside the loop, so only the decode is timed. DoNotOptimize keeps the read
    // from being dropped.
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), gif256());
    for (auto _ : state)
        benchmark::DoNotOptimize(Codecs::read(file).ok());
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_GifDecode256_Ours);

void BM_GifDecode256_Giflib(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), gif256());
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        // Rebuilt each iteration, so every decode starts at byte 0.
        Input in{reinterpret_cast<const std::uint8_t *>(file.constData()), std::size_t(file.size()), 0};
        int error = 0;
        GifFileType *gif = DGifOpen(&in, readBytes, &error);
        DGifSlurp(gif);
        const SavedImage &image = gif->SavedImages[0];
        // The first image's own colour map is used when it has one; otherwise the screen's global
        // map is used.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const std::size_t count = std::size_t(image.ImageDesc.Width) * image.ImageDesc.Height;
        // Expands indices to four bytes per pixel (blue, green, red, alpha 255), so the timed work
        // includes building full 32-bit pixels. A 1920 × 1080 picture gives 2073600 pixels, or
        // 8294400 bytes.
        pixels.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            const GifColorType &c = map->Colors[image.RasterBits[i]];
            pixels[i * 4] = c.Blue;
            pixels[i * 4 + 1] = c.Green;
            pixels[i * 4 + 2] = c.Red;
            pixels[i * 4 + 3] = 255;
        }
        // Closed inside the loop, so each decode's cleanup is timed along with it.
        DGifCloseFile(gif, &error);
    }
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_GifDecode256_Giflib);

} // namespace
