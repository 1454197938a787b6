#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/picture/Picture.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

// Facts of the PNG format that both readers need.
namespace PngFormat {

// A pHYs resolution in pixels per metre as dots per inch; nonsense values give the default.
inline int dpiFromPixelsPerMetre(std::uint32_t ppm)
{
    const double dpi = std::round(ppm * 0.0254);
    return dpi >= 1 && dpi <= 1000000 ? int(dpi) : Picture::DefaultDpi;
}

// A decoded PNG as the readers hand it on: the picture with the pHYs resolution when it is given
// in metres (else the default), and the file's bit depth and sample count.
inline LoadedPicture loadedPicture(const QImage &image,
                                   std::optional<std::pair<std::uint32_t, std::uint32_t>> physPerMetre, int bitDepth,
                                   int channels)
{
    int dpiX = Picture::DefaultDpi;
    int dpiY = Picture::DefaultDpi;
    if (physPerMetre) {
        dpiX = dpiFromPixelsPerMetre(physPerMetre->first);
        dpiY = dpiFromPixelsPerMetre(physPerMetre->second);
    }
    LoadedPicture loaded{Picture(image, dpiX, dpiY), FormatParams{}};
    loaded.params.fileType = FileType::Png;
    loaded.params.bitsPerSample = bitDepth;
    loaded.params.samplesPerPixel = channels;
    return loaded;
}

} // namespace PngFormat
