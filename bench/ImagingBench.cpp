#include "BenchPictures.h"
#include "CopyYardstick.h"

#include "platform/imaging/ColourAdjust.h"
#include "platform/imaging/Lanczos.h"
#include "platform/imaging/Resample.h"
#include "platform/imaging/RotateFlip.h"
#include "platform/imaging/SharpenBlur.h"
#include "platform/imaging/ViewReduction.h"

#include <benchmark/benchmark.h>

#ifdef QUORBEL_WITH_VIPS
#include <vips/vips.h>
#endif

#include <cmath>

// Picture operations of the size and colour dialogs. Resize and blur run beside libvips doing
// the same work on the same picture in the same run (BM_Vips*), when libvips is installed.
namespace {

// Argument 0 picks the picture: 0 "shot" (1920 × 1080), 1 "tall" (1920 × 20000).
using BenchPictures::missing;

QSize scaled(const Picture &picture, int percent)
{
    return QSize(std::max(1, int(std::lround(picture.width() * percent / 100.0))),
        std::max(1, int(std::lround(picture.height() * percent / 100.0))));
}

// Argument 1: the target size in percent.
void BM_Lanczos3(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    const QSize target = scaled(picture, int(state.range(1)));
    for (auto _ : state) {
        Picture result = Imaging::resampleLanczos3(picture, target);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Lanczos3)
    ->Args({0, 50})
    ->Args({0, 150})
    ->Args({1, 50})
    ->Args({1, 150})
    ->Unit(benchmark::kMillisecond);

// Argument 1: the radius.
void BM_Blur(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Picture copy = picture;
        state.ResumeTiming();
        Imaging::blur(copy, QRegion(copy.rect()), int(state.range(1)));
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Blur)->Args({0, 3})->Args({0, 10})->Args({1, 3})->Args({1, 10})->Unit(benchmark::kMillisecond);

// The brightness, contrast and gamma dialog's full-size work, in its order.
void BM_BrightnessContrastGamma(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    for (auto _ : state) {
        Picture copy = picture;
        const QRegion all(copy.rect());
        Imaging::addOffsets(copy, all, 20, 20, 20);
        Imaging::adjustContrast(copy, all, 15);
        Imaging::adjustGamma(copy, all, 1.3, 1.3, 1.3);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BrightnessContrastGamma)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Hsl(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    for (auto _ : state) {
        Picture copy = picture;
        Imaging::adjustHsl(copy, QRegion(copy.rect()), 20, -30, 10);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Hsl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A slider move: the 200 × 150 after-thumbnail made again from the before one.
void BM_ThumbnailSliderMove(benchmark::State &state)
{
    const Picture &picture = BenchPictures::shot();
    if (missing(state, picture))
        return;
    const Picture thumbnail = Imaging::resample(picture, QSize(200, 113), Imaging::ResampleFilter::Linear);
    for (auto _ : state) {
        Picture after = thumbnail;
        const QRegion all(after.rect());
        Imaging::addOffsets(after, all, 20, 20, 20);
        Imaging::adjustContrast(after, all, 15);
        Imaging::adjustGamma(after, all, 1.3, 1.3, 1.3);
        Imaging::adjustHsl(after, all, 20, -30, 10);
        benchmark::DoNotOptimize(after);
    }
}
BENCHMARK(BM_ThumbnailSliderMove)->Unit(benchmark::kMicrosecond);

// The right-angle turns and mirror images alone, without the editor's undo point; argument 1:
// 0 rotate left, 1 rotate right, 2 flip horizontally, 3 flip vertically. Beside each, its time
// over a warm copy of the picture in the same run (x_copy).
void BM_RotateFlip(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    using Operation = Picture (*)(const Picture &);
    constexpr Operation operations[] = {Imaging::rotateLeft, Imaging::rotateRight, Imaging::flipHorizontal,
                                        Imaging::flipVertical};
    const Operation operation = operations[state.range(1)];
    CopyYardstick yardstick;
    for (auto _ : state) {
        yardstick.start();
        Picture result = operation(picture);
        benchmark::DoNotOptimize(result);
        yardstick.stop();
    }
    yardstick.report(state, picture);
}
BENCHMARK(BM_RotateFlip)->ArgNames({"tall", "op"})->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->MinWarmUpTime(0.5)->MinTime(0.5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The last step of a reduced view: a screenful of the half-size level of "tall" brought to 33 %
// (960 × 1636 → 634 × 1080), what each repaint at that zoom costs once its level exists.
void BM_ReduceAreaScreenful(benchmark::State &state)
{
    const Picture &picture = BenchPictures::tall();
    if (missing(state, picture))
        return;
    const QImage level = Imaging::halveImage(picture.image());
    const QRectF source(0, 2000, 960, 1636.363636);
    for (auto _ : state)
        benchmark::DoNotOptimize(Imaging::reduceArea(level, source, QSize(634, 1080)).constBits());
}
BENCHMARK(BM_ReduceAreaScreenful)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#ifdef QUORBEL_WITH_VIPS
// The picture's pixels as a libvips image of four 8-bit bands, without a copy.
VipsImage *vipsImageOf(const Picture &picture)
{
    static const bool started = VIPS_INIT("bench_imaging") == 0;
    if (!started)
        return nullptr;
    return vips_image_new_from_memory(picture.image().constBits(), size_t(picture.image().sizeInBytes()),
        picture.width(), picture.height(), 4, VIPS_FORMAT_UCHAR);
}

// Runs the pipeline to the end into memory, as our operations do.
void finish(benchmark::State &state, VipsImage *out)
{
    if (!out) {
        state.SkipWithError(vips_error_buffer());
        return;
    }
    VipsImage *memory = vips_image_new_memory();
    if (vips_image_write(out, memory))
        state.SkipWithError(vips_error_buffer());
    g_object_unref(memory);
    g_object_unref(out);
}

void BM_VipsResizeLanczos3(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    VipsImage *in = vipsImageOf(picture);
    const double scale = state.range(1) / 100.0;
    for (auto _ : state) {
        VipsImage *out = nullptr;
        vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
        finish(state, out);
    }
    g_object_unref(in);
}
BENCHMARK(BM_VipsResizeLanczos3)
    ->Args({0, 50})
    ->Args({0, 150})
    ->Args({1, 50})
    ->Args({1, 150})
    ->Unit(benchmark::kMillisecond);

// The same sigma as our radius, and its kernel cut where ours is (1/255 of the peak).
void BM_VipsGaussblur(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    VipsImage *in = vipsImageOf(picture);
    const double sigma = Imaging::blurSigma(int(state.range(1)));
    for (auto _ : state) {
        VipsImage *out = nullptr;
        vips_gaussblur(in, &out, sigma, "min_ampl", 1.0 / 255, nullptr);
        finish(state, out);
    }
    g_object_unref(in);
}
BENCHMARK(BM_VipsGaussblur)
    ->Args({0, 3})
    ->Args({0, 10})
    ->Args({1, 3})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace
