#pragma once

#include "capture/WindowOutline.h"
#include "platform/desktop/WindowSnapshot.h"

#include <QPoint>
#include <QRect>

#include <unordered_map>
#include <vector>

// The windows the window/object capture offers, gathered once before its overlay shows so that
// following the pointer costs one array read and one hash lookup.
//
// The desktop is sampled every 10 pixels in both directions: each window met there becomes a
// candidate with its outline. A second, finer pass notes the window at the centre of every
// 4 × 4-pixel cell. A point's candidate is its cell's window, provided the sampling met that
// window; a control too small for any sample point to land on is therefore never offered.
class WindowCandidateMap {
public:
    static constexpr int SampleStep = 10;
    static constexpr int CellSize = 4;

    WindowCandidateMap() = default;
    // `desktop` is the virtual desktop in screen coordinates; the candidates' outlines and
    // bounds are in desktop coordinates. `roundCornersAllowed` as for BuildWindowOutline. With
    // `clientAreas`, a framed top-level window's candidate is the area its program draws, the
    // window manager's title bar and borders left out (they still choose the window).
    WindowCandidateMap(const WindowSnapshot &snapshot, const QRect &desktop, bool roundCornersAllowed,
        bool clientAreas = false);

    // The candidate under a desktop point, or null. Points beyond the grid's last row or
    // column count as lying in it.
    const TMyWinObject *WindowAt(QPoint point) const;

    const std::unordered_map<WindowId, TMyWinObject> &candidates() const { return m_candidates; }
    const TMyWinObject *candidate(WindowId window) const;
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // The window noted for a cell; null where none was.
    WindowId cell(int column, int row) const { return m_cells[std::size_t(column + m_columns * row)]; }

private:
    std::unordered_map<WindowId, TMyWinObject> m_candidates;
    std::vector<WindowId> m_cells;
    int m_columns = 0;
    int m_rows = 0;
};
