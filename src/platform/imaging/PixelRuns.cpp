/*
 * Collects runs unsorted through add(); finish() sorts them by row and start, merges overlapping
 * or touching runs within a row, and stores them as one flat span list with per-row start offsets,
 * so row() is two lookups. Each finish() rebuilds from only the runs added since the previous one.
 */
#include "platform/imaging/PixelRuns.h"

#include <algorithm>

void PixelRuns::add(int y, int begin, int end)
{
    if (begin < end)
        m_added.push_back({y, begin, end});
}

void PixelRuns::finish()
{
    std::sort(m_added.begin(), m_added.end(),
        [](const Added &l, const Added &r) { return l.y != r.y ? l.y < r.y : l.begin < r.begin; });
    m_spans.clear();
    m_rowStart.clear();
    if (m_added.empty())
        return;
    m_firstRow = m_added.front().y;
    const int rows = m_added.back().y - m_firstRow + 1;
    m_rowStart.assign(static_cast<std::size_t>(rows) + 1, 0);
    int lastRow = m_firstRow - 1;
    for (const Added &run : m_added) {
        // Sorted by start, a run merges into the previous span of its row when it overlaps or
        // touches it: [2,5) then [5,8) gives [2,8).
        if (run.y == lastRow && run.begin <= m_spans.back().end) {
            m_spans.back().end = std::max(m_spans.back().end, run.end);
            continue;
        }
        // Rows between the last one with runs and this one start (and end) here.
        for (int y = lastRow + 1; y <= run.y; ++y)
            m_rowStart[static_cast<std::size_t>(y - m_firstRow)] = m_spans.size();
        lastRow = run.y;
        m_spans.push_back({run.begin, run.end});
    }
    // The closing offset ends the last row.
    m_rowStart.back() = m_spans.size();
    m_added.clear();
    m_added.shrink_to_fit();
}

std::span<const PixelRuns::Span> PixelRuns::row(int y) const
{
    const long long index = static_cast<long long>(y) - m_firstRow;
    // Rows outside the stored range have no runs.
    if (m_spans.empty() || index < 0 || index + 1 >= static_cast<long long>(m_rowStart.size()))
        return {};
    const std::size_t from = m_rowStart[static_cast<std::size_t>(index)];
    const std::size_t to = m_rowStart[static_cast<std::size_t>(index) + 1];
    return std::span<const Span>(m_spans.data() + from, to - from);
}
