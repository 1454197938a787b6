/*
 * Times libimagequant's whole round per iteration: packing the picture as RGBA, quantising,
 * remapping to one index per pixel and handing palette and indices to the caller's writer. The
 * colours the indices stand for are copied out with timing paused, so the PSNR reported rests on
 * the last iteration's buffer, beside the last file's size.
 */
#include "LibimagequantBench.h"

#include "CodecBenchSupport.h"

void benchLibimagequant(benchmark::State &state, const PaletteWriter &write)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    const int width = picture.width();
    const int height = picture.height();
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> remapped(std::size_t(width) * height * 3);
    for (auto _ : state) {
        const std::vector<std::uint8_t> rgba = CodecBench::packed(picture, 4);
        liq_attr *attr = liq_attr_create();
        liq_image *image = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
        liq_result *result = nullptr;
        if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
            state.SkipWithError("libimagequant failed");
            return;
        }
        // Set on the result before remapping, which is where dithering would apply.
        liq_set_dithering_level(result, 0.0f);
        std::vector<std::uint8_t> indices(std::size_t(width) * height);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette &palette = *liq_get_palette(result);
        file = write(width, height, palette, indices);
        state.PauseTiming();
        // Pixel 10 with index 5 writes palette entry 5's r, g, b to bytes 30, 31 and 32.
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const liq_color &c = palette.entries[indices[i]];
            remapped[i * 3] = c.r;
            remapped[i * 3 + 1] = c.g;
            remapped[i * 3 + 2] = c.b;
        }
        state.ResumeTiming();
        liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attr);
    }
    CodecBench::report(state, file.size());
    state.counters["psnr"] = CodecBench::psnr(picture, remapped, 3);
}
