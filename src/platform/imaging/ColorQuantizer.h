#pragma once

#include "platform/picture/Picture.h"

#include <QRgb>

#include <cstdint>
#include <vector>

// Chooses a palette of at most a given number of colours for a picture and maps the picture
// onto it, for the GIF and palette PNG writers.
//
// A picture with no more colours than asked keeps them exactly. Otherwise the colours are split
// by variance-minimising median cut and the palette refined by k-means, which gives a markedly
// better signal-to-noise ratio than median cut alone. Everything is deterministic: the same
// picture always gives the same palette and indices.
namespace ColorQuantizer {

enum class AlphaMode {
    Ignore, // alpha is dropped; every entry is opaque
    Binary, // pixels with alpha below 128 share one fully transparent entry (GIF)
    Full,   // alpha is quantised with the colours (palette PNG with tRNS)
};

struct Options {
    int maxColours = 256; // 2..256
    AlphaMode alpha = AlphaMode::Ignore;
    bool dither = false; // Floyd-Steinberg error diffusion
};

struct IndexedPicture {
    int width = 0;
    int height = 0;
    // Non-premultiplied ARGB entries, sorted by alpha so that entries with transparency come
    // first (a palette PNG then needs only a short tRNS chunk).
    std::vector<QRgb> palette;
    std::vector<std::uint8_t> indices; // width × height, row by row
    // Binary mode: the transparent entry, present whenever the picture has an alpha plane
    // (always index 0); -1 otherwise.
    int transparentIndex = -1;

    const std::uint8_t *row(int y) const { return indices.data() + std::size_t(y) * std::size_t(width); }
};

// An empty result (no palette) for an empty picture.
IndexedPicture quantize(const Picture &picture, const Options &options);

} // namespace ColorQuantizer
