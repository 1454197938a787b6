#include "capture/PageCapture.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cstring>

PageDocument::~PageDocument() = default;

namespace {

constexpr double StepShare = 0.85;

} // namespace

void PageCapture::ensureSize(int width, int height)
{
    // The canvas grows in large strides and is cut to size at the end: a page's height is only
    // known once it stops scrolling.
    if (width > m_canvas.width() || height > m_canvas.height()) {
        Picture grown(std::max(width, m_canvas.width()), std::max({height, m_canvas.height() * 2, 1024}));
        for (int y = 0; y < m_size.height(); ++y)
            std::memcpy(grown.row(y), m_canvas.constRow(y), std::size_t(m_size.width()) * sizeof(QRgb));
        m_canvas = std::move(grown);
    }
    m_size = m_size.expandedTo(QSize(width, height));
}

void PageCapture::copy(const Picture &frame, const PageView &view, bool columnTop)
{
    const QPoint at = view.offset;
    if (at.x() < 0 || at.y() < 0 || frame.width() <= 0 || frame.height() <= 0)
        return;
    ensureSize(at.x() + frame.width(), at.y() + frame.height());
    // A pinned header covers content the frame above showed; in the first frame of a column it is
    // the page's own top. A pinned footer is always copied: the next frame writes the content
    // behind it, and the last frame keeps it at the bottom.
    const int first = columnTop ? 0 : std::clamp(view.pinnedTop, 0, frame.height());
    for (int y = first; y < frame.height(); ++y)
        std::memcpy(m_canvas.row(at.y() + y) + at.x(), frame.constRow(y), std::size_t(frame.width()) * sizeof(QRgb));
    m_offsets.push_back(at);
}

std::optional<Picture> PageCapture::run(PageDocument &document)
{
    const QSize frameSize = document.viewport();
    if (frameSize.isEmpty() || !document.scrollTo(QPoint(0, 0)))
        return std::nullopt;
    const int hStep = std::max(1, roundToInt(frameSize.width() * StepShare));
    const int fullVStep = std::max(1, roundToInt(frameSize.height() * StepShare));
    Picture frame;
    int bottom = 0;
    bool stopped = false;
    bool ended = false;
    while (!ended) {
        // One column, top to bottom.
        bool columnTop = true;
        std::optional<PageView> view = document.view();
        while (view) {
            document.copyFrame(frame);
            copy(frame, *view, columnTop);
            columnTop = false;
            bottom = view->offset.y() + frame.height();
            if (document.stopRequested()) {
                stopped = true;
                break;
            }
            // Frames overlap by more than what is pinned, so no content row is left out. What is
            // pinned shows only once the page has moved, so a step that went too far is taken back.
            m_pinnedTop = std::max(m_pinnedTop, view->pinnedTop);
            m_pinnedBottom = std::max(m_pinnedBottom, view->pinnedBottom);
            const int vStep = std::clamp(frameSize.height() - m_pinnedTop - m_pinnedBottom, 1, fullVStep);
            if (!document.scrollTo(view->offset + QPoint(0, vStep)))
                break;
            std::optional<PageView> next = document.view();
            const int reach = next ? frameSize.height() - next->pinnedTop - view->pinnedBottom : 0;
            if (next && reach > 0 && next->offset.y() - view->offset.y() > reach) {
                if (!document.scrollTo(view->offset + QPoint(0, reach)))
                    break;
                next = document.view();
            }
            if (!next || next->offset.y() <= view->offset.y())
                break;
            view = next;
        }
        if (stopped || !view || m_offsets.empty())
            break;
        // The next column, from the top.
        const QPoint left = view->offset;
        ended = !document.scrollTo(QPoint(left.x() + hStep, 0));
        const std::optional<PageView> next = ended ? std::nullopt : document.view();
        ended = ended || !next || next->offset.x() <= left.x();
    }
    if (m_offsets.empty())
        return std::nullopt;
    if (stopped && bottom > 0)
        m_size.setHeight(std::min(m_size.height(), bottom));
    return m_canvas.copy(QRect(QPoint(0, 0), m_size));
}
