#include "capture/WindowCandidates.h"

#include <algorithm>

namespace {

void cutToClientArea(TMyWinObject &candidate, const WindowNode &node, const QRect &desktop)
{
    if (!node.isTopLevel() || !node.decorated())
        return;
    const QRect client = node.bounds.marginsRemoved(node.frameExtents).translated(-desktop.topLeft());
    candidate.Bounds = candidate.Bounds.intersected(client);
    candidate.Outline = candidate.Outline.intersected(client);
}

} // namespace

WindowCandidateMap::WindowCandidateMap(
    const WindowSnapshot &snapshot, const QRect &desktop, bool roundCornersAllowed, bool clientAreas)
{
    const int width = desktop.width();
    const int height = desktop.height();
    if (width <= 0 || height <= 0)
        return;

    // Both edges are sampled, the far one included, as the last step may land just past it.
    WindowId lastAdded;
    for (int i = 0; i <= width / SampleStep; ++i) {
        for (int j = 0; j <= height / SampleStep; ++j) {
            const WindowId window
                = snapshot.windowAt(desktop.topLeft() + QPoint(SampleStep * i, SampleStep * j));
            if (!window || window == lastAdded)
                continue;
            if (m_candidates.contains(window))
                continue;
            TMyWinObject candidate = BuildWindowOutline(snapshot, window, roundCornersAllowed, desktop);
            if (clientAreas)
                cutToClientArea(candidate, *snapshot.find(window), desktop);
            m_candidates.emplace(window, std::move(candidate));
            lastAdded = window;
        }
    }

    m_columns = width / CellSize;
    m_rows = height / CellSize;
    m_cells.resize(std::size_t(m_columns) * std::size_t(m_rows));
    const QPoint centre = desktop.topLeft() + QPoint(CellSize / 2, CellSize / 2);
    for (int j = 0; j < m_rows; ++j) {
        for (int i = 0; i < m_columns; ++i)
            m_cells[std::size_t(i + m_columns * j)]
                = snapshot.windowAt(centre + QPoint(CellSize * i, CellSize * j));
    }
}

const TMyWinObject *WindowCandidateMap::candidate(WindowId window) const
{
    const auto it = m_candidates.find(window);
    return it == m_candidates.end() ? nullptr : &it->second;
}

const TMyWinObject *WindowCandidateMap::WindowAt(QPoint point) const
{
    if (m_cells.empty())
        return nullptr;
    // Each axis is held to the grid on its own: a point in the strip beyond the last whole
    // column must not run on into the next row's first cell.
    const int column = std::clamp(point.x() / CellSize, 0, m_columns - 1);
    const int row = std::clamp(point.y() / CellSize, 0, m_rows - 1);
    const WindowId window = cell(column, row);
    return window ? candidate(window) : nullptr;
}
