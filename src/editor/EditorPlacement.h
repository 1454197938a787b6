#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class TProgramSettings;

// Where the editor window opens and what it remembers when it closes, apart from any window.
// Positions are the window frame's top-left corner; sizes are the client area's.
struct EditorScreens {
    QList<QRect> monitors; // geometry of each monitor
    QRect panelMonitor;    // the monitor that holds the capture panel
    QRect desktop;         // the virtual desktop: bounding rectangle of all monitors
    int primaryWidth = 0;  // width of the primary screen
};

struct EditorPlacement {
    QRect geometry;          // frame position and client size
    bool fromSaved = false;  // the saved bounds were used
    bool maximized = false;
};

// Default client size for a monitor: 1200/1000/905/750 wide and 800/500/480 high by its size.
QSize defaultEditorClientSize(const QSize &monitor);
// The opening placement from the saved bounds, or the default size centred on the panel's
// monitor when they fail the checks (another desktop size, a corner more than 100 pixels off).
EditorPlacement placeEditor(const EditorScreens &screens, const TProgramSettings &settings);
// Stores the placement on close: Maximized always; the bounds only when the normal rectangle is
// at most 100 pixels left of or above the desktop and larger than 100 pixels both ways.
void rememberEditorPlacement(const QRect &normalGeometry, bool maximized, const QRect &desktop,
                             TProgramSettings &settings);
