#pragma once

#include "common/CapturedPicture.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"

#include <QDialog>

#include <optional>

class OverlayHost;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// The base of every interactive capture mode and screen tool: a modal, borderless window that
// covers the virtual desktop exactly and shows a frozen picture of it, so the user seems to
// work on the screen itself. Its client coordinates are desktop coordinates.
//
// It stays on top of everything without the window manager's involvement. An overlay that
// arms on first activation ignores the mouse until then: on that activation it clicks itself
// once (ClickToActivate, which claims the foreground), swallows that click, arms, handles the
// pointer's current position as a move and drops any mouse input still queued. The modes
// override the overlay* hooks, which run only while armed.
//
// An overlay stands alone as its own window, or is shown inside an OverlayHost, which the
// capture controller keeps between captures so the desktop-sized window need not be created
// and filled from fresh memory each time. Hosted, it covers the host exactly and the host is
// shown and hidden with it.
class CaptureOverlay : public QDialog {
    Q_OBJECT
public:
    enum class Arming { OnFirstActivation, Immediately };

    explicit CaptureOverlay(
        DesktopServices &desktop, Arming arming = Arming::OnFirstActivation, QWidget *parent = nullptr);
    ~CaptureOverlay() override;

    // Moves the overlay into `host`, before it is shown.
    void showInHost(OverlayHost &host);
    bool hosted() const { return m_host != nullptr; }
    void setVisible(bool visible) override;

    // The picture the overlay shows, in desktop coordinates; the controller fills it with
    // GrabDesktop before showing the overlay.
    Picture &frozenDesktop() { return m_frozen; }
    const Picture &frozenDesktop() const { return m_frozen; }
    // Where the grab drew the cursor into the frozen desktop (GrabDesktop records it here).
    QPoint &cursorDrawPos() { return m_cursorDrawPos; }

    // What the mode captured, handed over once; none until the user completes a capture, after
    // a cancel, and for the screen tools.
    virtual std::optional<CapturedPicture> takeCapture() { return std::nullopt; }
    // The virtual desktop the overlay covers, in screen coordinates.
    const QRect &desktopRect() const { return m_desktopRect; }

    bool armed() const { return m_armed; }
    // The rectangle, window/object and freehand modes repaint the 70 × 70 block under the
    // cursor drawing once armed, when the grab included the cursor.
    void setRepaintCursorBlock(bool repaint) { m_repaintCursorBlock = repaint; }

    // The top-level window the overlay is seen in (the host's when hosted).
    WindowId windowId() const { return WindowId::fromWId(window()->winId()); }
    // Widget coordinates to desktop pixels and back (they differ only under display scaling).
    QPoint toDesktop(const QPointF &widgetPoint) const;
    QRect toWidget(const QRect &desktopArea) const;

protected:
    DesktopServices &desktop() { return m_desktop; }
    // Modes disarm themselves when they complete.
    void setArmed(bool armed) { m_armed = armed; }

    // The pointer in desktop coordinates; `fallback` when it cannot be read.
    QPoint pointerOnDesktop(QPoint fallback);
    // The one-pixel step of an arrow key; none for any other key.
    static std::optional<QPoint> arrowKeyStep(int key);
    // Moves the pointer by `step` as the arrow keys do, kept on the desktop, and handles the new
    // position as a move at once: the window system reports the warp as a move too where it
    // does, and the modes find nothing left to do then. `fallback` stands for a pointer that
    // cannot be read. Returns the new position.
    QPoint nudgePointerBy(QPoint step, QPoint fallback);

    // Hooks for the modes; positions in desktop coordinates.
    virtual void overlayMouseMove(QPoint /*position*/) {}
    virtual void overlayMousePress(QPoint /*position*/, QMouseEvent * /*event*/) {}
    virtual void overlayMouseRelease(QPoint /*position*/, QMouseEvent * /*event*/) {}
    virtual void overlayDoubleClick(QPoint /*position*/, QMouseEvent * /*event*/) {}
    virtual void overlayWheel(QWheelEvent * /*event*/) {}
    // Sees every key press before the overlay's own controls do; true when handled. Keys it
    // leaves reach the dialog, where Esc closes it with no result.
    virtual bool overlayKeyPress(QKeyEvent * /*event*/) { return false; }
    // On every activation of the overlay.
    virtual void overlayActivated() { }
    // Once, right after arming and before the first move.
    virtual void overlayArmed() { }

    // Paints the frozen desktop; modes draw their marks after calling this.
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arm();
    void activated();

    DesktopServices &m_desktop;
    OverlayHost *m_host = nullptr;
    Arming m_arming;
    Picture m_frozen;
    QPoint m_cursorDrawPos;
    QRect m_desktopRect;
    bool m_armed = false;
    bool m_armingStarted = false;
    // Arming waits for the first frame: its click pauses the program, and the frozen desktop
    // should be on screen by then.
    bool m_firstFramePainted = false;
    bool m_armAfterFirstFrame = false;
    bool m_repaintCursorBlock = false;
    bool m_keyPreview = false;
};
