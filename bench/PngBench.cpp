// PNG: our encoder and decoder beside libpng doing the same work (zlib level 6, every filter
// tried per row, as libpng does by default), and our palette beside libimagequant's. The decode
// rows: ours, libpng's own fastest interface into a buffer it reuses, and our reader over libpng
// (which still takes interlaced and damaged files, and read every file before).
#include "CodecBenchSupport.h"
#include "LibimagequantBench.h"
#include "platform/codecs/Codecs.h"
#include "platform/codecs/PngLibpngReader.h"

#include <png.h>

#include <cstring>

namespace {

// Our encoder's 8-bit PNG settings; the RGB benchmarks pass 3 samples per pixel, the palette
// benchmark 1.
FormatParams pngParams(int samples)
{
    FormatParams params;
    params.fileType = FileType::Png;
    params.bitsPerSample = 8;
    params.samplesPerPixel = samples;
    return params;
}

// libpng's write callback: each piece of output is appended to the vector that png_set_write_fn
// registered and png_get_io_ptr hands back.
void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Flushing has nothing to do, since the output is collected in memory.
void noFlush(png_structp) {}

// libpng writing the picture as 24-bit RGB from its BGRX rows.
std::vector<std::uint8_t> libpngEncodeRgb(const Picture &picture)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 6);
    // Filters are chosen before png_write_info writes the header, along with the compression
    // level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, picture.width(), picture.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Transforms are set after png_write_info and are applied by png_write_row: bgr swaps B and R,
    // and the filler setting drops the byte after each pixel, so four-byte BGRX rows become
    // three-byte RGB without copying.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < picture.height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(picture.constRow(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writes libimagequant's palette and indices as an 8-bit palette PNG; unlike the RGB writer it
// sets no filters, so libpng's own choice applies.
std::vector<std::uint8_t> libpngEncodePalette(int width, int height, const liq_palette &palette,
                                              const std::vector<std::uint8_t> &indices)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // 256 is the most entries a PNG palette holds; only the first palette.count are filled and
    // passed to png_set_PLTE.
    png_color colours[256];
    for (unsigned i = 0; i < palette.count; ++i)
        colours[i] = {palette.entries[i].r, palette.entries[i].g, palette.entries[i].b};
    png_set_PLTE(png, info, colours, int(palette.count));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, indices.data() + std::size_t(y) * width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's simplified png_image interface; the struct must be zeroed and given its version before
// png_image_begin_read_from_memory reads the header.
void libpngDecode(const std::vector<std::uint8_t> &file, std::vector<std::uint8_t> &pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    // Chosen after the header is read, so png_image_finish_read converts whatever the file holds
    // to four-byte BGRA; PNG_IMAGE_SIZE then gives width × height × 4 bytes for the default row
    // stride.
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 lets libpng derive the row length from width and format; no background or
    // colour map is needed for BGRA output.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
}

void BM_PngEncodeRgb_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    // Only the last file's size is kept, and only its size is reported.
    for (auto _ : state)
        bytes = std::size_t(Codecs::encode(picture, pngParams(3))->size());
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_PngEncodeRgb_Ours);

void BM_PngEncodeRgb_Libpng(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = libpngEncodeRgb(picture).size();
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_PngEncodeRgb_Libpng);

void BM_PngDecodeRgb_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // The three RGB decode benchmarks read a file libpng wrote once before timing, so every reader
    // decodes the same bytes.
    const std::vector<std::uint8_t> file = libpngEncodeRgb(CodecBench::picture(state));
    const QByteArrayView bytes(file.data(), qsizetype(file.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Codecs::read(bytes).ok());
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_PngDecodeRgb_Ours);

void BM_PngDecodeRgb_Libpng(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const std::vector<std::uint8_t> file = libpngEncodeRgb(CodecBench::picture(state));
    std::vector<std::uint8_t> pixels;
    for (auto _ : state)
        libpngDecode(file, pixels);
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_PngDecodeRgb_Libpng);

void BM_PngDecodeRgb_LibpngReader(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const std::vector<std::uint8_t> file = libpngEncodeRgb(CodecBench::picture(state));
    const QByteArrayView bytes(file.data(), qsizetype(file.size()));
    // The reader over libpng, timed on the same file as our reader and libpng's simplified
    // interface.
    for (auto _ : state)
        benchmark::DoNotOptimize(PngLibpngReader::decode(bytes).ok());
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_PngDecodeRgb_LibpngReader);

void BM_PngEncodePalette_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    QByteArray file;
    for (auto _ : state)
        file = *Codecs::encode(picture, pngParams(1));
    CodecBench::report(state, std::size_t(file.size()));
    // After timing, the last file is read back by our reader and compared with the picture,
    // measuring the palette's colour loss.
    state.counters["psnr"] = CodecBench::psnr(picture, Codecs::read(file)->picture);
}
CODEC_BENCHMARK(BM_PngEncodePalette_Ours);

// libimagequant's palette (no dithering, like ours by default) written by libpng.
void BM_PngEncodePalette_Libimagequant(benchmark::State &state)
{
    // libpngEncodePalette is the writer, so libpng's writing is timed together with
    // libimagequant's quantising.
    benchLibimagequant(state, libpngEncodePalette);
}
CODEC_BENCHMARK(BM_PngEncodePalette_Libimagequant);

} // namespace
