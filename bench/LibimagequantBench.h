#pragma once

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cstdint>
#include <functional>
#include <vector>

// The yardstick for our palettes: libimagequant's (no dithering, like ours by default), written
// by a plain library. `write` turns the palette and one index per pixel into the file's bytes.
using PaletteWriter = std::function<std::vector<std::uint8_t>(
    int width, int height, const liq_palette &palette, const std::vector<std::uint8_t> &indices)>;

// Times quantising the benchmark's picture and writing it; reports the file's size and the PSNR
// of the written colours.
void benchLibimagequant(benchmark::State &state, const PaletteWriter &write);
