// JPEG at quality 90: our encoder and decoder beside libjpeg-turbo called directly with the same
// settings (default 4:2:0 sampling, integer DCT).
#include "CodecBenchSupport.h"
#include "platform/codecs/Codecs.h"

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

namespace {

// JCS_EXT_BGRX is a libjpeg-turbo colour space of four bytes per pixel in B, G, R order with the
// fourth ignored, so the picture's rows go in and come out without repacking.
constexpr J_COLOR_SPACE bgrx = JCS_EXT_BGRX;

// Compresses into a buffer that libjpeg allocates and grows through jpeg_mem_dest; the bytes are
// copied into a vector and the buffer released with std::free.
std::vector<std::uint8_t> turboEncode(const Picture &picture, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // buffer and size are filled in as compression proceeds and are read only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = bgrx;
    // jpeg_set_defaults picks its defaults from in_color_space, so it must come after that is set;
    // jpeg_set_quality then replaces the quantisation tables, TRUE forcing baseline-compatible
    // values.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them when compressing, hence the const_cast.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE *>(picture.constRow(int(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// pixels belongs to the caller and is kept across iterations; resizing to the same size keeps its
// allocation, so repeated calls time decoding rather than allocating.
void turboDecode(const std::vector<std::uint8_t> &file, std::vector<std::uint8_t> &pixels)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header and starting decompression, so output rows are BGRX, four
    // bytes per pixel, as the stride assumes: a 1920-wide picture gives 7680 bytes per row.
    cinfo.out_color_space = bgrx;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * 4;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_JpegEncode90_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    FormatParams params;
    params.fileType = FileType::Jpeg;
    params.jpegQuality = 90;
    QByteArray file;
    // Only encoding is timed; the PSNR below reads the last file back with our reader after the
    // loop.
    for (auto _ : state)
        file = *Codecs::encode(picture, params);
    CodecBench::report(state, std::size_t(file.size()));
    state.counters["psnr"] = CodecBench::psnr(picture, Codecs::read(file)->picture);
}
CODEC_BENCHMARK(BM_JpegEncode90_Ours);

void BM_JpegEncode90_Libjpeg(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::vector<std::uint8_t> file;
    for (auto _ : state)
        file = turboEncode(picture, 90);
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_JpegEncode90_Libjpeg);

void BM_JpegDecode90_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // Both decode benchmarks read one file made by libjpeg-turbo before timing starts, so the
    // readers get identical input.
    const std::vector<std::uint8_t> file = turboEncode(CodecBench::picture(state), 90);
    const QByteArrayView bytes(file.data(), qsizetype(file.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Codecs::read(bytes).ok());
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_JpegDecode90_Ours);

void BM_JpegDecode90_Libjpeg(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const std::vector<std::uint8_t> file = turboEncode(CodecBench::picture(state), 90);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state)
        turboDecode(file, pixels);
    CodecBench::report(state, file.size());
}
CODEC_BENCHMARK(BM_JpegDecode90_Libjpeg);

} // namespace
