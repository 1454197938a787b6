/*
 * Paints a picture into a view at any zoom. At a scale of 1 or more, it draws the visible source
 * pixels directly without smoothing. Below that, it picks one level from a chain of half-size
 * images. ensureRows computes only the bands of that level the view needs, and the chosen level is
 * reduced by area to the target size. The chain and the last reduction belong to one picture, so
 * setPicture resets them. The last reduction is reused while the target, zoom and offset repeat.
 */
#include "common/ViewRenderer.h"

#include "platform/imaging/ViewReduction.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/picture/PictureMemory.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void ViewRenderer::setPicture(const Picture &picture)
{
    // Every level and the cached reduction come from the old picture, so all are discarded; the
    // levels are rebuilt on the next reduced paint.
    m_picture = picture;
    m_levels.clear();
    m_lastReduced = QImage();
    m_lastTarget = QRect();
}

void ViewRenderer::ensureRows(int index, int firstRow, int endRow)
{
    // Level 0 is made on first need. An opaque picture is used as it is, with every band marked
    // ready. A picture with alpha gets a premultiplied copy whose bands are filled in below as
    // they are asked for.
    if (m_levels.empty()) {
        const QImage &image = m_picture.image();
        Level base;
        if (m_picture.hasAlpha()) {
            base.image = PictureMemory::allocate(image.size(), QImage::Format_ARGB32_Premultiplied);
            // The band count rounds up: 130 rows at 64 rows a band give 3 bands.
            base.ready.assign(std::size_t((image.height() + BandRows - 1) / BandRows), 0);
        } else {
            base.image = image;
            base.ready.assign(std::size_t((image.height() + BandRows - 1) / BandRows), 1);
        }
        m_levels.push_back(std::move(base));
    }
    // Levels between the deepest existing one and index are appended at half size rounded up
    // (1001×7 becomes 501×4), with none of their bands ready.
    while (int(m_levels.size()) <= index) {
        const QImage &previous = m_levels.back().image;
        Level next;
        next.image = PictureMemory::allocate((previous.width() + 1) / 2, (previous.height() + 1) / 2, previous.format());
        next.ready.assign(std::size_t((next.image.height() + BandRows - 1) / BandRows), 0);
        m_levels.push_back(std::move(next));
    }
    Level &level = m_levels[std::size_t(index)];
    const int height = level.image.height();
    // Rows are clamped to the level, so callers may ask for rows beyond either edge.
    firstRow = std::clamp(firstRow, 0, height);
    endRow = std::clamp(endRow, 0, height);
    std::vector<int> missing;
    for (int band = firstRow / BandRows; band * BandRows < endRow; ++band) {
        if (!level.ready[std::size_t(band)])
            missing.push_back(band);
    }
    if (missing.empty())
        return;
    // Band b of this level is made from rows 2·b·64 to 2·(b+1)·64 of level index−1. The span from
    // the first to the last missing band is therefore made ready there first, recursing down to
    // level 0.
    if (index > 0)
        ensureRows(index - 1, 2 * missing.front() * BandRows, 2 * (missing.back() + 1) * BandRows);
    // The first view of a new picture needs a screenful of bands at once; they are independent,
    // so every core takes a share. The pointers are taken once: scanLine() is not for threads.
    uchar *bits = level.image.bits();
    const qsizetype stride = level.image.bytesPerLine();
    const int width = level.image.width();
    const QImage *previous = index > 0 ? &m_levels[std::size_t(index - 1)].image : nullptr;
    const int bands = int(missing.size());
    // The work estimate counts a halving row four times as heavy as a premultiplying row at level
    // 0.
    const int threads = ParallelRows::threadsFor(static_cast<long long>(width) * bands * BandRows * (index > 0 ? 4 : 1));
    // Each worker takes its own range of entries of missing; bands do not overlap, so the writes
    // through the shared bits pointer touch separate rows.
    ParallelRows::run(bands, threads, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int y0 = missing[std::size_t(i)] * BandRows;
            const int y1 = std::min(y0 + BandRows, height);
            if (index == 0) {
                for (int y = y0; y < y1; ++y) {
                    const QRgb *in = m_picture.constRow(y);
                    auto *out = reinterpret_cast<QRgb *>(bits + stride * y);
                    for (int x = 0; x < width; ++x)
                        out[x] = qPremultiply(in[x]);
                }
            } else {
                Imaging::halveRows(*previous, bits, stride, width, height, y0, y1);
            }
        }
    });
    // Bands are marked ready only after run returns.
    for (const int band : missing)
        level.ready[std::size_t(band)] = 1;
}

void ViewRenderer::paint(QPainter &painter, const QRect &exposed, const ViewMapping &mapping, const QColor &background)
{
    // The background is filled first, so transparent pixels and the area outside the picture show
    // it.
    painter.fillRect(exposed, background);
    if (m_picture.isEmpty() || mapping.zoom <= 0)
        return;
    const double s = mapping.scale();
    const QPointF topLeft = mapping.pictureToView(QPointF(0, 0));
    const QRectF pictureInView(topLeft, QSizeF(m_picture.width() * s, m_picture.height() * s));
    // target is the part of the exposed area that the picture covers, in whole view pixels.
    const QRect target = pictureInView.toAlignedRect().intersected(exposed);
    if (target.isEmpty())
        return;

    if (s >= 1.0) {
        // Whole picture pixels that reach into the target, drawn unsmoothed (one picture pixel
        // becomes a block of screen pixels).
        const QPointF p0 = mapping.viewToPicture(target.topLeft());
        // The +1 makes the far corner exclusive, and floor and ceil widen the source to whole
        // pixels. At 300 % with no offset, view x 0..9 maps to picture x 0 to 3.33, giving source
        // columns 0..3.
        const QPointF p1 = mapping.viewToPicture(target.bottomRight() + QPoint(1, 1));
        const QRect source = QRect(QPoint(int(std::floor(p0.x())), int(std::floor(p0.y()))),
                                   QPoint(int(std::ceil(p1.x())) - 1, int(std::ceil(p1.y())) - 1))
                                 .intersected(m_picture.rect());
        // drawn may reach past target where edge pixels are only partly visible; the clip keeps
        // the painting inside target.
        const QRectF drawn(mapping.pictureToView(source.topLeft()), QSizeF(source.width() * s, source.height() * s));
        painter.save();
        painter.setClipRect(target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(drawn, m_picture.image(), QRectF(source));
        painter.restore();
        return;
    }

    // The picture's top-left in the view stands for the scroll position in the cache key, since it
    // moves with both origin and centring.
    const QPoint offset = topLeft.toPoint();
    if (!m_lastReduced.isNull() && m_lastTarget == target && m_lastZoom == mapping.zoom && m_lastOffset == offset) {
        painter.drawImage(target.topLeft(), m_lastReduced);
        return;
    }
    // The smallest level still at least as large as the target scale, so the last step reduces
    // by less than 2:1.
    int index = 0;
    // Descends while the next level would still be at least as large as the scale and still has a
    // pixel in each direction. At s = 0.3 the loop stops at index 1, because 0.25 < 0.3, so level
    // 1 is reduced by a further 0.6.
    while (std::ldexp(1.0, -(index + 1)) >= s && (m_picture.width() >> (index + 1)) > 0
           && (m_picture.height() >> (index + 1)) > 0)
        ++index;
    // The level size is the picture size divided by 2^index and rounded up, the same as the
    // repeated halving in ensureRows. kx and ky therefore convert picture coordinates to level
    // coordinates: 1001 wide at level 1 gives 501 and kx = 501/1001.
    const int levelWidth = index == 0 ? m_picture.width() : int(std::ceil(m_picture.width() / std::ldexp(1.0, index)));
    const int levelHeight = index == 0 ? m_picture.height() : int(std::ceil(m_picture.height() / std::ldexp(1.0, index)));
    const double kx = double(levelWidth) / m_picture.width();
    const double ky = double(levelHeight) / m_picture.height();
    const QPointF p0 = mapping.viewToPicture(target.topLeft());
    const QRectF sourceRect(p0.x() * kx, p0.y() * ky, target.width() / s * kx, target.height() / s * ky);
    // The row span is widened by one row on each side beyond the rows sourceRect touches;
    // ensureRows clamps it to the level.
    ensureRows(index, int(std::floor(sourceRect.top())) - 1, int(std::ceil(sourceRect.bottom())) + 1);
    const QImage &source = m_levels[std::size_t(index)].image;
    // The result is exactly target-sized and is drawn unscaled at the target's corner; it is kept
    // for the cache check above.
    m_lastReduced = Imaging::reduceArea(source, sourceRect, target.size());
    m_lastTarget = target;
    m_lastZoom = mapping.zoom;
    m_lastOffset = offset;
    painter.drawImage(target.topLeft(), m_lastReduced);
}
