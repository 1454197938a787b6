#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <utility>

// The parts of JPEG 2000 files we read and write ourselves: the boxes of a .jp2 file that
// OpenJPEG leaves alone (resolution) and the main header of a code stream, for descriptions.
namespace Jpeg2000Boxes {

struct CodestreamHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int precision = 0; // of the first component
    std::uint32_t tilesAcross = 0;
    std::uint32_t tilesDown = 0;
    bool reversible = false; // 5/3 wavelet (lossless capable) rather than 9/7
};

// The code stream of a .jp2 file (the contents of its jp2c box), or empty.
QByteArrayView codestreamOf(QByteArrayView jp2);

// The SIZ and COD markers at the start of a code stream.
std::optional<CodestreamHeader> readCodestreamHeader(QByteArrayView codestream);

// The capture resolution of a .jp2 file in dots per inch, else its display resolution;
// {0, 0} when it has neither.
std::pair<int, int> resolution(QByteArrayView jp2);

// Adds a capture resolution box to the header box of a .jp2 file. False when the file has no
// header box it can extend.
bool addResolution(QByteArray &jp2, int dpiX, int dpiY);

} // namespace Jpeg2000Boxes
