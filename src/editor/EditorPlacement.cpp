/*
 * Works out where the editor window opens and which bounds are stored when it closes, using only
 * rectangles and the settings fields. placeEditor uses the saved bounds only when the desktop size
 * is unchanged, the saved corner lies within the checked margins, and the window overlaps the
 * panel's monitor more than any other; otherwise it centres the default size on the panel's
 * monitor. rememberEditorPlacement writes the fields that placeEditor reads.
 */
#include "editor/EditorPlacement.h"

#include "common/Rounding.h"
#include "settings/TProgramSettings.h"

#include <algorithm>

QSize defaultEditorClientSize(const QSize &monitor)
{
    const int w = monitor.width();
    const int h = monitor.height();
    // Example: a 1366x768 monitor gives 1000 wide (at least 1280, under 1600) and 500 high (at
    // least 768, under 1200).
    const int width = w >= 1600 ? 1200 : w >= 1280 ? 1000 : w >= 1024 ? 905 : 750;
    const int height = h >= 1200 ? 800 : h >= 768 ? 500 : 480;
    return QSize(width, height);
}

namespace {

QRect centredOn(const QRect &monitor, const QSize &size)
{
    // Each half is rounded, then the monitor's origin is added, so this also works for monitors
    // that do not start at (0,0). A size larger than the monitor gives a negative offset and
    // overhangs both sides equally.
    const int top = roundToInt((monitor.height() - size.height()) / 2.0) + monitor.top();
    const int left = roundToInt((monitor.width() - size.width()) / 2.0) + monitor.left();
    return QRect(QPoint(left, top), size);
}

// The monitor a window lies on: the one it overlaps most.
QRect monitorOf(const QRect &window, const QList<QRect> &monitors)
{
    QRect best;
    // Starting at -1 lets the first monitor win even with zero overlap. So when no monitor
    // overlaps, the first one is returned, and with an empty list the result is an empty
    // rectangle.
    qint64 bestArea = -1;
    for (const QRect &m : monitors) {
        const QRect overlap = m.intersected(window);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = m;
        }
    }
    return best;
}

} // namespace

EditorPlacement placeEditor(const EditorScreens &screens, const TProgramSettings &s)
{
    EditorPlacement placement;
    const QRect &d = screens.desktop;
    // The corner may lie up to 100 pixels left of or above the desktop, but must start at least
    // 100 pixels inside its right and bottom edges. Example: a desktop from x 0 to 1920 accepts
    // lastX from -100 through 1819.
    const bool savedFits = d.width() == s.lastScreenWidth && d.height() == s.lastScreenHeight
                           && d.left() - 100 <= s.lastX && s.lastX < d.left() + d.width() - 100
                           && d.top() - 100 <= s.lastY && s.lastY < d.top() + d.height() - 100;
    if (savedFits) {
        // Each side is clamped to at least 400 and to at most the desktop's extent.
        const QSize size(std::min(std::max(s.lastWidth, 400), d.width()), std::min(std::max(s.lastHeight, 400), d.height()));
        placement.geometry = QRect(QPoint(s.lastX, s.lastY), size);
        placement.fromSaved = true;
        // This check is skipped when no monitors are listed, and the saved bounds then stand.
        if (!screens.monitors.isEmpty() && monitorOf(placement.geometry, screens.monitors) != screens.panelMonitor) {
            placement.geometry = centredOn(screens.panelMonitor, defaultEditorClientSize(screens.panelMonitor.size()));
            placement.fromSaved = false;
        }
    } else {
        placement.geometry = centredOn(screens.panelMonitor, defaultEditorClientSize(screens.panelMonitor.size()));
    }
    // A primary screen narrower than 1024 forces a maximized window, whatever was saved.
    placement.maximized = screens.primaryWidth < 1024 || s.Maximized;
    return placement;
}

void rememberEditorPlacement(const QRect &normal, bool maximized, const QRect &desktop, TProgramSettings &s)
{
    s.Maximized = maximized;
    if (normal.left() >= desktop.left() - 100 && normal.top() >= desktop.top() - 100 && normal.width() > 100
        && normal.height() > 100) {
        s.lastWidth = normal.width();
        s.lastHeight = normal.height();
        s.lastX = normal.left();
        s.lastY = normal.top();
        s.lastScreenWidth = desktop.width();
        s.lastScreenHeight = desktop.height();
    }
}
