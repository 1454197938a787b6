#include "BenchPictures.h"
#include "CopyYardstick.h"

#include "effects/EdgeEffects.h"
#include "platform/imaging/SoftShadow.h"

#include <benchmark/benchmark.h>

namespace {

// Argument 0 picks the picture: 0 "shot" (1920 × 1080), 1 "tall" (1920 × 20000).
using BenchPictures::missing;

// The soft shadow alone (alpha plane, blur, shift, shade) at offset 3, darkness 8. Each benchmark
// here reports its time over a warm copy of the picture in the same run (x_copy).
void BM_SoftShadow(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    const SoftShadow::Params params{static_cast<double>(state.range(1)), 3, 3, qRgb(0, 0, 0), 80};
    CopyYardstick yardstick;
    for (auto _ : state) {
        yardstick.start();
        Picture result = SoftShadow::apply(picture, params);
        benchmark::DoNotOptimize(result);
        yardstick.stop();
    }
    yardstick.report(state, picture);
}

// The whole routine as a capture runs it: argument 1 is the blur (0 = no shadow), argument 2
// the tear (0 none, 3 bottom and right), argument 3 the watermark (0 none, 1 a 200 × 80 one).
void BM_ApplyEdgeEffects(benchmark::State &state)
{
    const Picture &picture = BenchPictures::byArgument(state);
    if (missing(state, picture))
        return;
    EdgeEffectParams params;
    params.shadowBlur = static_cast<int>(state.range(1));
    params.shadowOffset = params.shadowBlur > 0 ? 3 : 0;
    params.shadowDark = 8;
    params.tornSides = static_cast<int>(state.range(2));
    params.tornDepth = params.tornSides > 0 ? 10 : 0;
    Picture watermark;
    if (state.range(3) != 0) {
        watermark = Picture(200, 80, true, qRgba(30, 60, 200, 160));
        params.watermarkPos = 6;
        params.watermarkX = -35;
        params.watermarkY = -35;
        params.watermarkOpacity = 8;
    }
    CopyYardstick yardstick;
    for (auto _ : state) {
        yardstick.start();
        Picture result = picture;
        benchmark::DoNotOptimize(ApplyEdgeEffects(result, params, watermark));
        benchmark::DoNotOptimize(result);
        yardstick.stop();
    }
    yardstick.report(state, picture);
}

} // namespace

// Warmed up, so that the figures are those of a program that has shown pictures of the size
// before (the picture memory pool then has buffers for the results); the first run on a fresh
// machine pays for mapping new memory. Google Benchmark 1.7 ignores a benchmark's own warm-up
// time unless its minimum time is set too, hence MinTime.
BENCHMARK(BM_SoftShadow)->ArgNames({"tall", "blur"})->ArgsProduct({{0, 1}, {3, 10}})
    ->MinWarmUpTime(1.0)->MinTime(0.5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ApplyEdgeEffects)->ArgNames({"tall", "blur", "tear", "mark"})
    ->Args({0, 3, 0, 0})->Args({0, 10, 0, 0})->Args({0, 0, 3, 0})->Args({0, 0, 0, 1})->Args({0, 3, 3, 1})
    ->Args({1, 3, 0, 0})->Args({1, 10, 0, 0})->Args({1, 0, 3, 0})->Args({1, 0, 0, 1})->Args({1, 3, 3, 1})
    ->MinWarmUpTime(1.0)->MinTime(0.5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
