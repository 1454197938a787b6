#include "capture/ScrollingCapture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int EndOfColumnFailures = 5;
constexpr int WheelAfterFailures = 3;
constexpr int ColumnOverlap = 3;
constexpr int ScrollBarAllowance = 24;
constexpr int MostLinesPerStep = 8;
constexpr int ReplayWaits = 3;
// The marker colours, one a pixel of the run.
constexpr std::array<QRgb, 3> MarkerColors {qRgb(177, 137, 159), qRgb(170, 133, 170), qRgb(163, 129, 181)};

} // namespace

ScrollTarget::~ScrollTarget() = default;

namespace {

// The three signature sets in turn, the largest result winning. Once a few steps are known
// (`settled`), a later set is tried only while the results so far stay below the largest step
// seen: the cheap first set usually finds it.
template <typename Find> int searchSets(Find find, bool settled, int largest)
{
    const int d1 = find(SignatureSet::A);
    int d2 = -1;
    int d3 = -1;
    if (settled) {
        if (d1 < largest)
            d2 = find(SignatureSet::B);
        if (d2 < largest)
            d3 = find(SignatureSet::C);
    } else {
        d2 = find(SignatureSet::B);
        d3 = find(SignatureSet::C);
    }
    return std::max({d1, d2, d3});
}

} // namespace

ScrollingCapture::ScrollingCapture(const ScrollArea &area, const ScrollBars &bars) : m_area(area), m_bars(bars) { }

int ScrollingCapture::bandTop() const
{
    return std::max(m_area.height() >= 150 ? 50 : 30, header());
}

void ScrollingCapture::ensureSize(int width, int height)
{
    // The canvas grows in large strides and is cut to size at the end: a tall capture would
    // otherwise copy everything assembled so far at every step.
    if (width <= m_canvas.width() && height <= m_canvas.height()) {
        m_width = std::max(m_width, width);
        m_height = std::max(m_height, height);
        return;
    }
    const int newWidth = std::max(width, m_canvas.width());
    const int newHeight = std::max({height, m_canvas.height() * 2, 1024});
    Picture grown(newWidth, newHeight);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(grown.row(y), m_canvas.constRow(y), std::size_t(m_width) * sizeof(QRgb));
    m_canvas = std::move(grown);
    m_width = std::max(m_width, width);
    m_height = std::max(m_height, height);
}

void ScrollingCapture::copyRows(const Picture &view, int fromRow, int toRow)
{
    // View rows [fromRow, toRow) of the current column, at the scroll distance reached.
    const int width = std::min(columnWidth(), view.width() - m_columnSkip);
    fromRow = std::max(fromRow, 0);
    toRow = std::min({toRow, view.height(), m_height - m_rowY});
    if (width <= 0)
        return;
    for (int y = fromRow; y < toRow; ++y)
        std::memcpy(m_canvas.row(m_rowY + y) + m_columnX + m_columnSkip, view.constRow(y) + m_columnSkip,
            std::size_t(width) * sizeof(QRgb));
}

void ScrollingCapture::copyBand(const Picture &view)
{
    // The band reaches down to the footer: rows below the step's own are written again by the
    // next views, but steps of any size (smooth scrolling gives uneven ones) leave no gap.
    copyRows(view, bandTop(), m_area.height() - footer());
}

void ScrollingCapture::finishColumn(const Picture &view)
{
    copyRows(view, bandTop(), m_area.height());
}

void ScrollingCapture::startColumn(const Picture &view)
{
    m_rowY = 0;
    copyRows(view, 0, m_area.height());
}

void ScrollingCapture::noteFixedRows(const Picture &before, const Picture &after)
{
    // Plain background rows look fixed too, so a header is what stayed in place at every
    // measured step; header and footer together leave at least half the window, the largest
    // step measured.
    const int limit = m_area.height() / 4;
    // A vertical scroll bar at the right moves its thumb with the content; where its extent is
    // not known, the columns it may take are left out of the comparison.
    const int columns = before.width() > 200 ? before.width() - ScrollBarAllowance : before.width();
    const int top = std::min(identicalTopRows(before, after, columns), limit);
    const int bottom = std::min(identicalBottomRows(before, after, columns), limit);
    m_header = m_header < 0 ? top : std::min(m_header, top);
    m_footer = m_footer < 0 ? bottom : std::min(m_footer, bottom);
}

ScrollingCapture::Marker ScrollingCapture::paintMarker(
    ScrollTarget &target, const Picture &shot, QPoint first, QPoint run)
{
    Marker marker;
    for (std::size_t i = 0; i < 3; ++i) {
        const QPoint at = first + int(i) * run;
        if (!shot.rect().contains(at))
            return Marker();
        marker.at[i] = at;
        marker.saved[i] = shot.constRow(at.y())[at.x()];
    }
    for (std::size_t i = 0; i < 3; ++i) {
        target.paintPixel(marker.at[i], MarkerColors[i]);
        marker.seen[i] = target.screenPixel(marker.at[i]);
    }
    marker.painted = true;
    return marker;
}

int ScrollingCapture::findMarker(ScrollTarget &target, Marker &marker, Picture &after, QPoint direction, int reach)
{
    if (!marker.painted)
        return -1;
    marker.painted = false;
    auto shows = [&](QPoint at, std::size_t i) {
        return after.rect().contains(at) && (after.constRow(at.y())[at.x()] | 0xff000000u) == (marker.seen[i] | 0xff000000u);
    };
    // Puts back what the marker covers, on the screen and in the shot, wherever it shows.
    auto restore = [&](int offset, bool all) {
        for (std::size_t i = 0; i < 3; ++i) {
            const QPoint at = marker.at[i] + offset * direction;
            if (!all && !shows(at, i))
                continue;
            target.paintPixel(at, marker.saved[i]);
            if (after.rect().contains(at))
                after.row(at.y())[at.x()] = marker.saved[i];
        }
    };
    for (int c = 0; c <= reach; ++c) {
        if (shows(marker.at[0] + c * direction, 0) && shows(marker.at[1] + c * direction, 1)
            && shows(marker.at[2] + c * direction, 2)) {
            restore(c, true);
            return c >= 2 && c < reach ? c : -1;
        }
    }
    // A window that redrew only part of the run leaves the rest where it was.
    restore(0, false);
    return -1;
}

int ScrollingCapture::measureStep(
    const Picture &before, const Picture &after, int positionBefore, int positionAfter, int markerStep)
{
    const int firstOffset = positionAfter > positionBefore && m_lastStep == 0 ? 1 : 0;
    int step = markerStep;
    if (step > 0)
        ++m_markerSteps;
    else
        step = searchSets(
            [&](SignatureSet set) { return findVerticalStep(before, after, m_area, set, firstOffset); },
            m_steps.size() > 2, m_maxStep);
    if (step < 1 && positionAfter > positionBefore && m_lastStep > 0)
        step = m_lastStep;
    if (step > 0) {
        m_steps.push_back(step);
        m_stepLines.push_back(m_lines);
        m_measured = true;
        m_lastStep = step;
        m_maxStep = std::max(m_maxStep, step);
    }
    return step;
}

int ScrollingCapture::linesPerStep() const
{
    if (m_steps.size() < 2)
        return 1;
    // The most a single line moved, so a few lines together stay clear of the half-window limit
    // and of the rows the bands leave out at the top and bottom.
    int perLine = 1;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        perLine = std::max(perLine, (m_steps[i] + m_stepLines[i] - 1) / m_stepLines[i]);
    const int reach = std::min(m_area.height() / 2 * 9 / 10, m_area.height() - bandTop() - footer() - 10);
    return std::clamp(reach / perLine, 1, MostLinesPerStep);
}

Picture ScrollingCapture::run(ScrollTarget &target)
{
    const int h = m_area.height();
    const bool markers = target.paintsMarkers();
    const bool verticalSteps = !(m_bars.horizontal && !m_bars.vertical);
    target.scrollToTop();
    Picture view;
    Picture before;
    target.shot(view);
    ensureSize(m_area.width() - 1, h);
    startColumn(view);
    bool stopped = false;
    while (true) {
        const bool firstColumn = m_columnX == 0;
        int positionBefore = -1;
        before = view;
        if (firstColumn)
            positionBefore = target.verticalPosition();
        if (target.stopRequested()) {
            stopped = true;
            break;
        }
        // Painted after the last look for a key, so a stop never leaves one on the screen.
        Marker marker;
        if (firstColumn && markers)
            marker = paintMarker(target, before, QPoint(20, (m_area.top + m_area.bottom) / 2 + 5 - m_area.top),
                QPoint(0, -1));
        int lines = linesPerStep();
        if (!firstColumn)
            lines = m_stepIndex < m_stepLines.size() ? m_stepLines[m_stepIndex] : m_lines;
        if (lines != m_lines) {
            m_lines = lines;
            target.setLinesPerStep(lines);
        }
        if (verticalSteps)
            target.stepDown(m_wheelMode);
        target.shot(view);
        int step = -1;
        if (firstColumn) {
            const int markerStep = findMarker(target, marker, view, QPoint(0, -1), h);
            const int positionAfter = target.verticalPosition();
            step = measureStep(before, view, positionBefore, positionAfter, markerStep);
            if (step > 0)
                noteFixedRows(before, view);
            // A readable bar that stayed put while nothing moved: the window ignored the step's
            // input (toolkits ignore sent input), so the wheel takes over at once.
            if (!m_measured && step < 1 && m_bars.verticalReadable && positionBefore >= 0
                && positionAfter == positionBefore)
                m_wheelMode = true;
        } else if (m_stepIndex < m_steps.size()) {
            step = m_steps[m_stepIndex++];
            // A smoothly scrolling window may pause longer than the target waits for it; the
            // step is known, so its band is taken once the view shows it.
            for (int wait = 0; wait < ReplayWaits && verticalSteps
                 && findVerticalStep(before, view, m_area, SignatureSet::A, step) != step;
                 ++wait) {
                target.settleAgain();
                target.shot(view);
            }
        }
        if (step < 1) {
            ++m_failures;
        } else {
            m_failures = 0;
            m_rowY += step;
            if (firstColumn)
                ensureSize(m_width, m_height + step);
            copyBand(view);
        }
        if (!m_measured && m_failures >= WheelAfterFailures && !m_bars.verticalReadable)
            m_wheelMode = true;
        if (m_failures >= EndOfColumnFailures) {
            finishColumn(view);
            const int advance = advanceColumn(target);
            if (advance <= 0)
                break;
            m_failures = 0;
            m_columnX += advance;
            m_columnSkip = ColumnOverlap;
            ensureSize(m_width + advance, m_height);
            if (verticalSteps)
                target.scrollToTop();
            m_stepIndex = 0;
            target.shot(view);
            startColumn(view);
        }
    }
    if (stopped)
        finishColumn(view);
    return m_canvas.copy(QRect(0, 0, m_width, m_height));
}

int ScrollingCapture::advanceColumn(ScrollTarget &target)
{
    if (!m_bars.horizontal)
        return 0;
    const int w = m_area.width();
    int total = 0;
    int goal = 0;
    int fails = 0;
    int count = 0;
    int widest = 0;
    Picture before;
    Picture after;
    int step = 0;
    // Each step is measured from where the last one was seen to end, so movement that goes on
    // after a step counted as settled is measured with the next one.
    target.shot(before);
    do {
        Marker marker;
        if (target.paintsMarkers())
            marker = paintMarker(target, before, QPoint(m_area.width() - 30, 40), QPoint(-1, 0));
        const int positionBefore = target.horizontalPosition();
        target.stepRight();
        target.shot(after);
        const int positionAfter = target.horizontalPosition();
        step = findMarker(target, marker, after, QPoint(-1, 0), w);
        if (step <= 0)
            step = searchSets([&](SignatureSet set) { return findHorizontalStep(before, after, m_area, set); },
                count > 2, widest);
        if (step <= 0 && positionAfter > positionBefore && m_lastHStep > 0)
            step = m_lastHStep;
        before = after;
        if (step > 0) {
            ++count;
            m_lastHStep = step;
            widest = std::max(widest, step);
            if (goal == 0)
                goal = std::max(w / 2, w - 3 * step);
            total += step;
            if (total >= goal)
                return total;
        } else {
            ++fails;
            if (m_bars.horizontalUnknown && count == 0 && m_columnX == 0)
                return 0;
        }
        if (target.stopRequested())
            return 0;
    } while (fails < 3 || step > 0);
    return total;
}
