#pragma once

#include <cstddef>
#include <cstdint>

// Undoing PNG's per-row filters.
namespace PngUnfilter {

// Reconstructs one row filtered with `type` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) from
// `filtered` into `out`, given the reconstructed row above (all zeros for the first row) and the
// bytes per complete pixel (1 for pixels smaller than a byte). Returns false for an unknown type.
// `out` must not overlap `filtered` or `above`.
bool row(int type, const std::uint8_t *filtered, const std::uint8_t *above, std::uint8_t *out, std::size_t size,
         int bytesPerPixel);

} // namespace PngUnfilter
