#pragma once

#include <QString>

// The picture file formats we know. Jpeg2000 is the boxed ".jp2" file, J2k the bare code stream.
enum class FileType {
    Unknown,
    Bmp,
    Gif,
    Jpeg,
    Jpeg2000,
    J2k,
    Pcx,
    Png,
    Ppm,
    Tga,
    Tiff,
    Pdf,
    Ico,
    Cur,
    Wmf,
};

enum class PdfCompression {
    Jpeg, // DCT: the picture is embedded as a JPEG at the given quality
    Flate,
};

// How a picture is (or was) stored: filled when a file is read, set by the save preparation and
// the save dialog before a write.
struct FormatParams {
    FileType fileType = FileType::Unknown;
    int jpegQuality = 90;   // 1..100
    int bitsPerSample = 8;  // with samplesPerPixel: 8×3 true colour, 8×4 with alpha,
    int samplesPerPixel = 3; // 8×1 256 colours, n×1 2^n colours
    PdfCompression pdfCompression = PdfCompression::Jpeg;
    int pdfPaperWidth = 0;  // points; 0 = take the picture's size at its resolution
    int pdfPaperHeight = 0;
    double j2kRate = 0.1;   // JPEG 2000 compression rate: fraction of the uncompressed size

    bool operator==(const FormatParams &) const = default;
};
