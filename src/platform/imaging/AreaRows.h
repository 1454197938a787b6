#pragma once

#include "platform/imaging/PictureRows.h"
#include "platform/imaging/Progress.h"

#include <QRegion>

// Changes to the pixels of an area of a picture, made in bands of rows so that progress can be
// reported on the calling thread between them.
namespace AreaRows {

// Calls change(y, line, left, width) for every run [left, left + width) of the area on row y;
// `line` is row y of the picture, holding its pixels as they were. Every band runs on every core
// for large pictures; rows are independent, so the result does not depend on the thread count.
template <typename Change>
void change(Picture &picture, const QRegion &area, const Imaging::Progress &progress, Change change)
{
    constexpr int Bands = 10;
    const QRect box = area.boundingRect().intersected(picture.rect());
    if (progress)
        progress(0);
    for (int band = 0; band < Bands && !box.isEmpty(); ++band) {
        const int top = box.top() + int(static_cast<long long>(box.height()) * band / Bands);
        const int bottom = box.top() + int(static_cast<long long>(box.height()) * (band + 1) / Bands);
        if (top == bottom)
            continue;
        const PictureRows::RowSpans spans(area, QRect(box.left(), top, box.width(), bottom - top));
        if (!spans.isEmpty())
            PictureRows::forEachRow(picture, top, bottom, false, [&](int y, QRgb *line) {
                spans.forRow(y, [&](int left, int width) { change(y, line, left, width); });
            });
        if (progress && band + 1 < Bands)
            progress(100 * (band + 1) / Bands);
    }
    if (progress)
        progress(100);
}

} // namespace AreaRows
