#include "BenchPictures.h"

#include "platform/imaging/SoftShadow.h"

#include <benchmark/benchmark.h>

namespace {

const Picture &pictureFor(int which)
{
    return which == 0 ? BenchPictures::shot() : BenchPictures::tall();
}

// The whole soft shadow (alpha plane, blur, shift and shade) at offset 3, darkness 8.
void BM_SoftShadow(benchmark::State &state)
{
    const Picture &picture = pictureFor(static_cast<int>(state.range(0)));
    const SoftShadow::Params params{static_cast<double>(state.range(1)), 3, 3, qRgb(0, 0, 0), 80};
    for (auto _ : state) {
        Picture result = SoftShadow::apply(picture, params);
        benchmark::DoNotOptimize(result);
    }
}

} // namespace

BENCHMARK(BM_SoftShadow)->ArgNames({"tall", "blur"})->Args({0, 3})->Args({0, 10})->Args({1, 3})->Args({1, 10})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
