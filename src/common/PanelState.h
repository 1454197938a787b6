#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QString>

#include <cstdint>

// Values the capture panel shares with the capture, effects and editor code. The panel owns
// the one instance and hands it down by reference, so that code can be driven by tests without
// a panel window.
struct PanelState {
    // A long task (capture, tool, dialog, editor) is running; hotkeys are refused or dropped.
    bool busy = false;
    bool panelWasVisible = false;
    bool directCapture = false;
    // Window that was active before the capture began, to give the focus back afterwards.
    std::uint32_t previousForeground = 0;

    // Marks pixels outside a capture's outline: RGB(17, 77, 177).
    QRgb effectsKeyColor = qRgb(17, 77, 177);
    // Caption text of the capture under way.
    QString pendingCaption;

    // Outline of the last window or region captured, in the captured picture's coordinates.
    bool captureBltFlag = true;
    QPoint cursorDrawPos;
    QRegion lastOutline;
    bool lastOutlineValid = false;
    QRect lastOutlineRect;

    // The automatic save opened the output folder, so the previous window is not re-activated.
    bool outputFolderOpened = false;
};
