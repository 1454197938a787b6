#pragma once

#include "capture/CaptureOverlay.h"
#include "common/TColor.h"
#include "tools/ColorPickerRules.h"

#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class ColorPanel;
class QLabel;
class QLineEdit;
class TColorPickerShow;

// The zoom view of the colour picker's box: the pixels around the pointer, seven times.
class ColorPickerZoomView : public QWidget {
    Q_OBJECT
public:
    ColorPickerZoomView(const Picture &desktop, QWidget *parent);
    void setCentre(QPoint centre);
    QPoint centre() const { return m_centre; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Picture &m_desktop;
    QPoint m_centre;
};

// The box that follows the colour picker's pointer from one corner of the panel's monitor to
// the other: the zoom view over a blue panel with the colour's swatch, texts and position.
class ColorPickerZoomBox : public QFrame {
    Q_OBJECT
public:
    ColorPickerZoomBox(const Picture &desktop, QWidget *parent);

    // The pointer's pixel (desktop coordinates) and its colour.
    void showPixel(QPoint position, TColor color);

    ColorPickerZoomView &zoomView() { return *m_zoom; }
    ColorPanel &swatch() { return *m_swatch; }
    QLineEdit &field(int index) { return *m_fields[index]; }
    QLabel &positionLabel() { return *m_position; }

private:
    ColorPickerZoomView *m_zoom;
    ColorPanel *m_swatch;
    QLineEdit *m_fields[5];
    QLabel *m_position;
};

// The screen colour picker: over the frozen desktop, a box shows the pixels around the pointer
// enlarged and the colour under it; a left click, Enter or Space picks that colour. Opened from
// the panel it then shows the result dialog; opened for a colour only (ShowResult false) it just
// keeps the colour for its caller. A release of another button or Esc closes it with no pick.
class TColorPicker : public CaptureOverlay {
    Q_OBJECT
public:
    // `panelMonitor`: the monitor of the capture panel (screen coordinates), where the box goes
    // and the result dialog centres.
    TColorPicker(DesktopServices &desktop, const QRect &panelMonitor, QWidget *parent = nullptr);
    ~TColorPicker() override;

    bool ShowResult() const { return m_showResult; }
    void setShowResult(bool show) { m_showResult = show; }
    // Plays the capture sound when a pick opens the result dialog.
    void setPlayCaptureSound(std::function<void()> play) { m_playCaptureSound = std::move(play); }

    bool Picked() const { return m_picked; }
    TColor pickedColor() const { return m_pickedColor; }
    QPoint LastMouse() const { return m_lastMouse; }

    ColorPickerZoomBox &zoomBox() { return *m_box; }
    // The result dialog while it is open.
    TColorPickerShow *resultDialog() const { return m_resultDialog; }

protected:
    void overlayActivated() override;
    void overlayMouseMove(QPoint position) override;
    void overlayMousePress(QPoint position, QMouseEvent *event) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    void overlayWheel(QWheelEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;

private:
    void placeBox(QPoint position);
    void pick();

    QRect m_panelMonitor;
    ColorPickerZoomBox *m_box;
    ZoomBoxPlace m_boxPlace;
    bool m_showResult = true;
    bool m_picked = false;
    bool m_picking = false;
    TColor m_pickedColor = 0;
    TColor m_swatchColor = 0;
    QPoint m_lastMouse;
    std::function<void()> m_playCaptureSound;
    TColorPickerShow *m_resultDialog = nullptr;
};

// The colour picker for a colour only, as the canvas-size dialog opens it: over the desktop
// frozen without the cursor, no result dialog. The picked colour; none when the picker was
// closed without a pick.
std::optional<TColor> PickScreenColor(DesktopServices &desktop, const QRect &panelMonitor, QWidget *parent = nullptr);
