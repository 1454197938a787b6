#pragma once

#include <QRgb>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

// Nearest-colour searches of the colour quantiser (private to it).
namespace ColorQuantizer::Detail {

using IntColour = std::array<int, 4>; // r, g, b, a

// Nearest-centre search over centres sorted by green: the scan stops on each side once the
// green difference alone exceeds the best distance found.
template <typename Value>
class NearestSearch {
public:
    explicit NearestSearch(const std::vector<std::array<Value, 4>> &centres) : m_centres(centres)
    {
        m_order.resize(centres.size());
        std::iota(m_order.begin(), m_order.end(), 0);
        std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return centres[a][1] != centres[b][1] ? centres[a][1] < centres[b][1] : a < b;
        });
        for (int index : m_order)
            m_green.push_back(centres[index][1]);
    }

    int nearest(const std::array<Value, 4> &p, int hint = -1) const
    {
        int best = hint >= 0 ? hint : m_order[0];
        Value bestDistance = dist(p, m_centres[best]);
        const int start = int(std::lower_bound(m_green.begin(), m_green.end(), p[1]) - m_green.begin());
        for (int i = start; i < int(m_order.size()); ++i) {
            const Value dg = m_green[i] - p[1];
            if (dg * dg >= bestDistance)
                break;
            consider(p, m_order[i], &best, &bestDistance);
        }
        for (int i = start - 1; i >= 0; --i) {
            const Value dg = p[1] - m_green[i];
            if (dg * dg >= bestDistance)
                break;
            consider(p, m_order[i], &best, &bestDistance);
        }
        return best;
    }

private:
    static Value dist(const std::array<Value, 4> &a, const std::array<Value, 4> &b)
    {
        const Value d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2], d3 = a[3] - b[3];
        return d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
    }
    void consider(const std::array<Value, 4> &p, int index, int *best, Value *bestDistance) const
    {
        const Value d = dist(p, m_centres[index]);
        if (d < *bestDistance || (d == *bestDistance && index < *best)) {
            *bestDistance = d;
            *best = index;
        }
    }

    const std::vector<std::array<Value, 4>> &m_centres;
    std::vector<int> m_order;
    std::vector<Value> m_green;
};

// Nearest palette entry for pixels. In large pictures, opaque colours (by far the most common)
// are looked up in a grid of 32 × 32 × 32 cells, each holding the few entries that can be nearest
// to some colour in it (found the first time the cell is used); other colours, and all colours of
// small pictures, which do not repay setting up the grid, use the sorted search.
class PaletteSearch {
public:
    PaletteSearch(const std::vector<IntColour> &entries, std::int64_t pixels)
        : m_entries(entries), m_sorted(entries)
    {
        if (pixels >= (1 << 16)) {
            m_cellStart.assign(std::size_t(1) << 15, -1);
            m_cellCount.assign(std::size_t(1) << 15, 0);
        }
    }

    int nearest(const IntColour &p)
    {
        if (p[3] != 255 || m_cellStart.empty())
            return m_sorted.nearest(p);
        const int cell = ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
        if (m_cellStart[cell] < 0)
            fillCell(cell);
        const int begin = m_cellStart[cell];
        const int end = begin + m_cellCount[cell];
        int best = m_candidates[begin];
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = begin; i < end; ++i) {
            const IntColour &e = m_entries[m_candidates[i]];
            const int d0 = p[0] - e[0], d1 = p[1] - e[1], d2 = p[2] - e[2], d3 = p[3] - e[3];
            const int d = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
            if (d < bestDistance || (d == bestDistance && m_candidates[i] < best)) {
                bestDistance = d;
                best = m_candidates[i];
            }
        }
        return best;
    }

private:
    // An entry is a candidate for the cell unless even its nearest point in the cell is farther
    // than the farthest point of the entry that is nearest at worst.
    void fillCell(int cell)
    {
        const int low[3] = {((cell >> 10) & 31) << 3, ((cell >> 5) & 31) << 3, (cell & 31) << 3};
        std::vector<int> minimum(m_entries.size());
        int bound = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const IntColour &e = m_entries[i];
            int nearestPart = 0;
            int farthestPart = 0;
            for (int c = 0; c < 3; ++c) {
                const int lo = low[c], hi = low[c] + 7;
                const int inside = e[c] < lo ? lo - e[c] : e[c] > hi ? e[c] - hi : 0;
                const int far = std::max(std::abs(e[c] - lo), std::abs(e[c] - hi));
                nearestPart += inside * inside;
                farthestPart += far * far;
            }
            const int alpha = (255 - e[3]) * (255 - e[3]);
            minimum[i] = nearestPart + alpha;
            bound = std::min(bound, farthestPart + alpha);
        }
        m_cellStart[cell] = int(m_candidates.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (minimum[i] <= bound)
                m_candidates.push_back(std::uint8_t(i));
        }
        m_cellCount[cell] = std::uint16_t(m_candidates.size() - std::size_t(m_cellStart[cell]));
    }

    const std::vector<IntColour> &m_entries;
    NearestSearch<int> m_sorted;
    std::vector<int> m_cellStart;
    std::vector<std::uint16_t> m_cellCount;
    std::vector<std::uint8_t> m_candidates;
};

} // namespace ColorQuantizer::Detail
