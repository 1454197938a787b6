#pragma once

#include "platform/imaging/ParallelRows.h"
#include "platform/picture/Picture.h"

#include <QRegion>

#include <algorithm>
#include <cstring>
#include <vector>

// Loops that change a picture in place, row by row, on every core for large pictures.
//
// A picture whose pixels are shared (an undo point holds the same buffer until it is packed)
// would first be copied whole and then changed, two passes over 150 MB for a long capture.
// Here each row is copied from the shared pixels just before it is changed, while it is in the
// cache, so the change costs one pass. The rows are independent, so the result does not depend
// on the number of threads.
namespace PictureRows {

// Calls body(y, in, out) for every row y in [top, bottom): `in` holds the row's pixels as they
// were, and the body writes every pixel of the row to `out`. Where the picture's pixels were its
// own, in and out are the same row; where they were shared, `in` is the shared row and the body
// fills the fresh buffer's row in the same pass, with no copy before it. With `addAlpha`, the
// picture gets an alpha plane first (opaque, as Picture::addAlphaPlane makes it).
template <typename Body>
void mapEachRow(Picture &picture, int top, int bottom, bool addAlpha, Body body, int threads = 0)
{
    if (picture.isEmpty())
        return;
    const QImage shared = picture.detachWithoutCopy();
    if (addAlpha)
        picture.addAlphaPlane();
    // Every row of a fresh buffer must be filled from the shared one, changed or not.
    if (!shared.isNull()) {
        top = 0;
        bottom = picture.height();
    }
    top = std::clamp(top, 0, picture.height());
    bottom = std::clamp(bottom, top, picture.height());
    uchar *bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    if (threads <= 0)
        threads = ParallelRows::threadsFor(static_cast<long long>(picture.width()) * (bottom - top));
    ParallelRows::run(bottom - top, threads, [&](int begin, int end) {
        for (int y = top + begin; y < top + end; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + stride * y);
            const auto *in = shared.isNull() ? line : reinterpret_cast<const QRgb *>(shared.constScanLine(y));
            body(y, in, line);
        }
    });
}

// Calls body(y, row) for every row y in [top, bottom) of the picture's own pixels, each row
// holding the picture's pixels as they were: a shared row is copied just before its body runs.
template <typename Body>
void forEachRow(Picture &picture, int top, int bottom, bool addAlpha, Body body, int threads = 0)
{
    const std::size_t rowBytes = std::size_t(std::max(picture.width(), 0)) * sizeof(QRgb);
    mapEachRow(
        picture, top, bottom, addAlpha,
        [&](int y, const QRgb *in, QRgb *line) {
            if (in != line)
                std::memcpy(line, in, rowBytes);
            body(y, line);
        },
        threads);
}

// The rectangles of a region clipped to a picture, with a quick way to find those on a row.
class RowSpans {
public:
    RowSpans(const QRegion &area, const QRect &bounds)
    {
        const QRegion clipped = area.intersected(bounds);
        m_rects.assign(clipped.begin(), clipped.end());
        m_box = clipped.boundingRect();
    }

    bool isEmpty() const { return m_rects.empty(); }
    const QRect &boundingRect() const { return m_box; }

    // Calls span(left, width) for each run of the area on row y, left to right. A QRegion's
    // rectangles come in bands sorted from top to bottom, each band's rectangles sharing their
    // rows, so the band of a row is found by a binary search.
    template <typename Span>
    void forRow(int y, Span span) const
    {
        auto it = std::partition_point(m_rects.begin(), m_rects.end(),
                                       [y](const QRect &r) { return r.bottom() < y; });
        for (; it != m_rects.end() && it->top() <= y; ++it)
            span(it->left(), it->width());
    }

private:
    std::vector<QRect> m_rects;
    QRect m_box;
};

// Calls change(pixels, count) on every run of pixels of the area that lies inside the picture.
template <typename Change>
void changeArea(Picture &picture, const QRegion &area, Change change, bool addAlpha = false, int threads = 0)
{
    const RowSpans spans(area, picture.rect());
    if (spans.isEmpty())
        return;
    const QRect box = spans.boundingRect();
    forEachRow(
        picture, box.top(), box.bottom() + 1, addAlpha,
        [&](int y, QRgb *line) { spans.forRow(y, [&](int left, int width) { change(line + left, width); }); },
        threads);
}

} // namespace PictureRows
