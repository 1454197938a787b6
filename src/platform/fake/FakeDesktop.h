#pragma once

#include "platform/desktop/DesktopServices.h"

#include <QMargins>
#include <QRegion>

#include <map>
#include <optional>
#include <vector>

// A scripted desktop held in memory: monitors, the picture the screen shows, a stack of windows
// with bounds and shapes, a cursor, the pointer and the foreground window. Tests set it up,
// run the code under test against its services, and look at what that code asked of it.
class FakeDesktop final : public DesktopBackend,
                          public ScreenSource,
                          public WindowTree,
                          public InputService,
                          public ScrollViewFinder {
public:
    struct Window {
        WindowId id;
        WindowId parent;
        // Screen coordinates; for a framed top-level window the frame with its decorations.
        QRect bounds;
        // A non-rectangular shape, relative to the window's top-left corner.
        std::optional<QRegion> shape;
        QMargins frameExtents;
        bool maximized = false;
        bool minimized = false;
        bool mapped = true;
    };

    // One synthetic input the code under test produced.
    struct InputEvent {
        enum Kind { Warp, Move, Press, Release, Wheel, SentWheel };
        Kind kind;
        QPoint pointer;
        MouseButton button = MouseButton::Left;
        int notches = 0;
        Qt::Orientation orientation = Qt::Vertical;
        // The window a sent wheel went to.
        WindowId window;
    };

    // One monitor of 1920 × 1080 at (0, 0) showing a mid-grey screen, no windows.
    FakeDesktop();

    // --- Script -----------------------------------------------------------------------------
    // Monitor bounds in enumeration order; the screen picture is resized to their bounding box
    // (black where it was not painted before).
    void setMonitors(std::vector<QRect> monitors);
    // What the screen shows: `picture` placed with its top-left pixel at screen `origin`.
    void setScreen(const Picture &picture, QPoint origin);
    const Picture &screenPicture() const { return m_screen; }
    QPoint screenOrigin() const { return m_origin; }

    // Adds a window on top of its siblings and returns its id (a new one unless `window.id`
    // is set). A window with a parent is a child window inside that parent.
    WindowId addWindow(Window window);
    WindowId addWindow(const QRect &bounds, WindowId parent = {});
    Window *window(WindowId id);
    void removeWindow(WindowId id);
    // Puts the window on top of its siblings.
    void raiseWindow(WindowId id);

    void setCursor(std::optional<CursorImage> cursor) { m_cursor = std::move(cursor); }
    void setPointer(QPoint point) { m_pointer = point; }
    void setForeground(WindowId id) { m_foreground = id; }

    // Whether a request to activate a window is honoured, as a window manager may refuse it.
    void setActivationHonoured(bool honoured) { m_activationHonoured = honoured; }
    // Whether raising and focusing a window directly works.
    void setDirectFocusHonoured(bool honoured) { m_focusHonoured = honoured; }
    // Whether a left button press activates the window under the pointer (click to focus).
    void setClickActivates(bool activates) { m_clickActivates = activates; }
    // Makes every input call fail, as a display without the input extension would.
    void setInputFails(bool fails) { m_inputFails = fails; }
    // Makes screen copies fail, as a display that refuses to hand out its pixels would.
    void setScreenReadable(bool readable) { m_screenReadable = readable; }
    // The program showing `window` describes a scrollable view there (its area holds the
    // point asked about); what the view reads is `state` as it stands at each reading.
    void setScrollView(WindowId window, const ScrollViewState &state) { m_scrollViews[window.value] = state; }
    ScrollViewState *scrollView(WindowId window);
    // Plays a desktop that keeps other programs' windows to itself (Wayland without sway).
    void setSeesOtherWindows(bool sees) { m_seesOtherWindows = sees; }

    // --- What the code under test did -------------------------------------------------------
    const std::vector<InputEvent> &inputLog() const { return m_inputLog; }
    void clearInputLog() { m_inputLog.clear(); }
    std::optional<QRect> confinement() const { return m_confinement; }
    int activationRequests() const { return m_activationRequests; }
    int directFocusRequests() const { return m_focusRequests; }
    int snapshotsTaken() const { return m_snapshots; }

    // --- DesktopBackend -----------------------------------------------------------------------
    DesktopServices services() override { return {*this, *this, *this, *this, m_seesOtherWindows}; }
    QString name() const override { return QStringLiteral("memory"); }

    // --- ScreenSource -------------------------------------------------------------------------
    std::vector<QRect> monitors() override { return m_monitors; }
    Status grab(const QRect &area, Picture &picture) override;
    std::optional<CursorImage> cursor() override;
    std::optional<QRgb> pixel(QPoint point) override;
    Status setPixel(QPoint point, QRgb color) override;

    // --- WindowTree ---------------------------------------------------------------------------
    WindowSnapshot snapshot(const std::vector<WindowId> &exclude = {}, bool withPointMap = true) override;
    WindowId foregroundWindow() override;
    bool isWindow(WindowId window) override { return findIndex(window) >= 0; }
    bool isMinimized(WindowId window) override;
    Status restore(WindowId window) override;
    Status requestActivation(WindowId window) override;
    Status raiseAndFocus(WindowId window) override;
    Status stackBelow(WindowId window, WindowId above) override;

    // --- InputService -------------------------------------------------------------------------
    std::optional<QPoint> pointerPosition() override { return m_pointer; }
    Status warpPointer(QPoint point) override;
    Status movePointer(QPoint point) override;
    Status pressButton(MouseButton button) override;
    Status releaseButton(MouseButton button) override;
    Status wheel(int notches, Qt::Orientation orientation) override;
    Status sendWheel(WindowId window, QPoint point, int notches, Qt::Orientation orientation) override;
    Status confinePointer(const QRect &area, WindowId owner) override;
    void releasePointer() override { m_confinement.reset(); }
    bool pointerConfined() const override { return m_confinement.has_value(); }
    void sync() override { }

    // --- ScrollViewFinder ---------------------------------------------------------------------
    std::unique_ptr<ScrollView> scrollViewAt(WindowId window, QPoint point) override;

private:
    int findIndex(WindowId id) const;
    WindowId topLevelOf(WindowId id) const;
    void addSubtree(std::vector<WindowNode> &nodes, int windowIndex, int parentNode,
        const std::vector<WindowId> &exclude) const;
    void activate(WindowId id);
    QPoint clampToConfinement(QPoint point) const;
    Status inputStatus() const;

    std::vector<QRect> m_monitors;
    Picture m_screen;
    QPoint m_origin;
    // Bottom to top; children follow the same order among their siblings.
    std::vector<Window> m_windows;
    std::map<std::uint32_t, ScrollViewState> m_scrollViews;
    std::uint32_t m_nextId = 0x1000;
    std::optional<CursorImage> m_cursor;
    QPoint m_pointer;
    WindowId m_foreground;
    std::optional<QRect> m_confinement;
    bool m_activationHonoured = true;
    bool m_focusHonoured = true;
    bool m_clickActivates = true;
    bool m_inputFails = false;
    bool m_screenReadable = true;
    bool m_seesOtherWindows = true;
    std::vector<InputEvent> m_inputLog;
    int m_activationRequests = 0;
    int m_focusRequests = 0;
    int m_snapshots = 0;
};
