#pragma once

#include "platform/picture/Picture.h"

// The shared benchmark pictures, so figures compare with other tools measured on the same input:
// "shot" is s1.png (1920×1080); "tall" is s1.png … s19.png stacked and cut to 1920×20000, the
// size of a long scrolling capture. The folder is QUORBEL_BENCH_PICTURES, else the shared one
// beside the checkout. Each is loaded once; an empty picture means the files are missing.
namespace benchmark {
class State;
}

namespace BenchPictures {
const Picture &shot();
const Picture &tall();
// The picture a benchmark's argument 0 picks: 0 "shot", 1 "tall".
const Picture &byArgument(const benchmark::State &state);
// True, with the benchmark marked as failed, when the picture could not be loaded.
bool missing(benchmark::State &state, const Picture &picture);
} // namespace BenchPictures
