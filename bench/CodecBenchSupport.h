#pragma once

#include "BenchPictures.h"
#include "support/Psnr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Helpers shared by the codec benchmarks: the picture a benchmark argument names (0 "shot",
// 1 "tall"), its pixels as packed RGB or RGBA bytes for the plain libraries, and PSNR.
namespace CodecBench {

const Picture &picture(const benchmark::State &state);
// Skips the benchmark (and says why) when the shared pictures are missing.
bool havePicture(benchmark::State &state);

std::vector<std::uint8_t> packed(const Picture &picture, int channels);

// Peak signal-to-noise ratio over the colour channels, in dB.
using TestSupport::psnr;
double psnr(const Picture &a, const std::vector<std::uint8_t> &rgb, int channels);

// Sets the "bytes" counter and a readable label.
void report(benchmark::State &state, std::size_t bytes);

} // namespace CodecBench

#define CODEC_BENCHMARK(function) BENCHMARK(function)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
