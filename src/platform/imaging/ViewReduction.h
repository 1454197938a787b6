#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// Smooth reduction for showing a picture below 100 %. Both work on four 8-bit channels alike, so
// they take opaque pictures (RGB32) or premultiplied ones (ARGB32_Premultiplied), and return the
// same format.
namespace Imaging {

// Half the size in both directions (rounded up): each pixel is the mean of a 2 × 2 block (of
// what exists of it at an odd edge). Repeated, it builds the levels a view reduces from.
QImage halveImage(const QImage &source);
// The same for rows [firstRow, endRow) of a target of half the source's size (rounded up), so a
// view can halve only the band it shows.
void halveRows(const QImage &source, QImage &target, int firstRow, int endRow);
// The same into a target given by its first row's pixels, row distance and size; it touches
// nothing but those rows, so several threads may fill different rows at once.
void halveRows(const QImage &source, uchar *target, qsizetype targetStride, int targetWidth, int targetHeight,
               int firstRow, int endRow);

// Area-averaging resample of `sourceRect` (in source pixels, fractions allowed) to `targetSize`:
// each target pixel is the mean of the source area it covers, partial pixels weighted by the
// part covered. Meant for reductions up to about 2:1; larger ones work but cost more per pixel.
QImage reduceArea(const QImage &source, const QRectF &sourceRect, const QSize &targetSize);

} // namespace Imaging
