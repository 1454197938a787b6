#include "platform/desktop/WindowSnapshot.h"

#include <algorithm>
#include <limits>

WindowSnapshot::WindowSnapshot(std::vector<WindowNode> nodes, const QRect &area)
    : m_nodes(std::move(nodes)), m_area(area)
{
    m_index.reserve(m_nodes.size());
    for (int i = 0; i < int(m_nodes.size()); ++i)
        m_index.emplace(m_nodes[i].id, i);
    buildMap();
}

void WindowSnapshot::buildMap()
{
    // The map stores 16-bit indexes; a tree with more windows than that (never seen on a real
    // desktop) is answered by the walk instead.
    const std::size_t maxNodes = std::numeric_limits<std::uint16_t>::max() - 1;
    if (m_area.isEmpty() || m_nodes.empty() || m_nodes.size() > maxNodes)
        return;
    const int width = m_area.width();
    m_map.assign(std::size_t(width) * std::size_t(m_area.height()), 0);
    // Painting order puts parents before children and lower windows before higher ones, so
    // writing every region in turn leaves the deepest, topmost window on each pixel.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const auto value = static_cast<std::uint16_t>(i + 1);
        const QRegion visible = m_nodes[i].region.intersected(m_area);
        for (const QRect &rect : visible) {
            const int left = rect.left() - m_area.left();
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                std::uint16_t *line = m_map.data() + std::size_t(y - m_area.top()) * width;
                std::fill_n(line + left, rect.width(), value);
            }
        }
    }
}

const WindowNode *WindowSnapshot::find(WindowId id) const
{
    const auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : &m_nodes[it->second];
}

const WindowNode *WindowSnapshot::nodeAt(QPoint point) const
{
    if (m_map.empty() || !m_area.contains(point))
        return searchAt(point);
    const std::size_t offset
        = std::size_t(point.y() - m_area.top()) * m_area.width() + std::size_t(point.x() - m_area.left());
    const std::uint16_t value = m_map[offset];
    return value == 0 ? nullptr : &m_nodes[value - 1];
}

const WindowNode *WindowSnapshot::searchAt(QPoint point) const
{
    // Walking the painting order backwards meets the topmost window first, and within it the
    // deepest child before its parent.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        if (it->region.contains(point))
            return &*it;
    }
    return nullptr;
}

WindowId WindowSnapshot::windowAt(QPoint point) const
{
    const WindowNode *node = nodeAt(point);
    return node ? node->id : WindowId();
}
