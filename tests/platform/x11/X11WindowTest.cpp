/*
 * Checks the X11 window tree and input services against real windows from a separate X client
 * process and against Qt widgets of the test's own. Window tests compare windowAt with the X
 * server's own picking and check parent and top-level links, clipping, frame and maximised state,
 * windows left out of snapshots and bringing another program's window to the foreground. Input
 * tests send synthetic pointer, button and wheel events and read them back in widgets, confine the
 * pointer to a rectangle, and check that the capture overlay swallows its arming click and shows
 * the frozen desktop. Several expectations depend on whether a window manager runs, which the
 * backend reports.
 */
#include "X11TestSupport.h"
#include "XClientProcess.h"

#include "capture/CaptureOverlay.h"
#include "capture/ForegroundControl.h"
#include "capture/ScreenGrab.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace X11TestSupport;

class X11WindowTest : public X11Test { };

TEST_F(X11WindowTest, WindowAtPointIsTheOneAUserWouldName)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId lower = client.window(QRect(200, 200, 400, 300), qRgb(0, 0, 200));
    const WindowId control = client.child(lower, QRect(20, 20, 100, 50), qRgb(0, 200, 0));
    // Placed at (80, 30) in a 100 × 50 parent, the nested child runs past the parent's right edge,
    // leaving only 20 pixels visible.
    const WindowId nested = client.child(control, QRect(80, 30, 60, 40), qRgb(0, 100, 0));
    const WindowId upper = client.window(QRect(500, 350, 300, 200), qRgb(200, 0, 0));
    const WindowId round = client.window(QRect(900, 200, 200, 200), qRgb(255, 255, 0));
    client.ellipse(round);
    const WindowId popup = client.window(QRect(1300, 100, 150, 150), qRgb(255, 0, 255), true);
    const WindowSnapshot snapshot = waitForWindows(*backend, {lower, control, nested, upper, round, popup});
    // Decorations, captions and frame position are expected only when a window manager runs.
    const bool managed = backend->windowManagerRunning();

    const WindowNode *lowerNode = snapshot.find(lower);
    const WindowNode *controlNode = snapshot.find(control);
    const WindowNode *nestedNode = snapshot.find(nested);
    ASSERT_TRUE(lowerNode && controlNode && nestedNode);
    EXPECT_TRUE(lowerNode->isTopLevel());
    EXPECT_EQ(snapshot.topLevelOf(*controlNode).id, lower);
    EXPECT_EQ(snapshot.nodes()[controlNode->parent].id, lower);
    EXPECT_EQ(snapshot.nodes()[nestedNode->parent].id, control);
    // The nested child reaches out of its parent and is cut to it.
    EXPECT_TRUE(nestedNode->shaped);
    EXPECT_EQ(nestedNode->region.boundingRect().width(), 20);
    EXPECT_EQ(lowerNode->decorated(), managed);
    EXPECT_EQ(lowerNode->hasCaption(), managed);
    EXPECT_FALSE(snapshot.find(popup)->decorated());

    const QRect frame = lowerNode->bounds;
    // control sits at (20, 20) in lower, so moving its bounds back by 20 gives lower's client
    // origin even inside a frame.
    const QRect clientArea = controlNode->bounds.translated(-20, -20).adjusted(0, 0, 280, 230);
    if (managed) {
        // The frame holds a title bar above the client area.
        EXPECT_LT(frame.top(), clientArea.top());
        EXPECT_EQ(snapshot.windowAt(QPoint(frame.center().x(), frame.top() + 3)), lower);
    } else {
        EXPECT_EQ(frame, QRect(200, 200, 400, 300));
    }
    const QPoint origin = clientArea.topLeft();
    EXPECT_EQ(snapshot.windowAt(origin + QPoint(25, 25)), control);
    // Relative to lower's client origin the nested child is visible only over 100..119 by 50..69,
    // so (110, 60) must find it, not its parent.
    EXPECT_EQ(snapshot.windowAt(origin + QPoint(110, 60)), nested);
    EXPECT_EQ(snapshot.windowAt(origin + QPoint(300, 50)), lower);
    EXPECT_EQ(snapshot.windowAt(snapshot.find(upper)->bounds.topLeft() + QPoint(10, 60)), upper);
    const QRect roundBounds = snapshot.find(round)->region.boundingRect();
    EXPECT_EQ(snapshot.windowAt(roundBounds.center()), round);
    EXPECT_EQ(snapshot.windowAt(QPoint(1305, 105)), popup);
    // No window was made near the bottom-left corner, so the root gives an empty id.
    EXPECT_EQ(snapshot.windowAt(QPoint(5, 1075)), WindowId());

    // The X server's own hit testing agrees everywhere (a coarse grid over the whole screen).
    const QRect root = importRoot().rect();
    int compared = 0;
    // A grid with steps 53 and 59; on a 1920 × 1080 screen that is 21 × 33 = 693 points, above the
    // 500 required.
    for (int y = 3; y < root.height(); y += 53) {
        for (int x = 3; x < root.width(); x += 59) {
            ASSERT_EQ(snapshot.windowAt(QPoint(x, y)).value, client.pick(QPoint(x, y)).value)
                << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

TEST_F(X11WindowTest, WindowManagerStateAndClientSideShadowsAreRead)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId plain = client.window(QRect(100, 100, 300, 200), qRgb(0, 0, 200));
    // A window drawing its own decorations with a 10-pixel shadow margin (top 5) inside it.
    const WindowId shadowed = client.window(QRect(600, 100, 300, 200), qRgb(0, 200, 0), true);
    // Margins left 10, right 10, top 5, bottom 10, so the 300 × 200 window at (600, 100) counts as
    // (610, 105), 280 × 185.
    client.gtkFrameExtents(shadowed, 10, 10, 5, 10);
    WindowSnapshot snapshot = waitForWindows(*backend, {plain, shadowed});
    EXPECT_EQ(snapshot.find(shadowed)->bounds, QRect(610, 105, 280, 185));
    EXPECT_FALSE(snapshot.find(plain)->maximized);
    // Maximising needs a window manager, so the rest is skipped without one.
    if (!backend->windowManagerRunning())
        return;
    client.maximize(plain);
    ASSERT_TRUE(waitUntil([&] {
        snapshot = services().windows.snapshot();
        // The window manager sets the state and the new size one after the other.
        return snapshot.find(plain) && snapshot.find(plain)->maximized
            && snapshot.find(plain)->bounds.width() > 1000;
    }));
}

TEST_F(X11WindowTest, ExcludedWindowsAndWhatTheyHoldAreLeftOut)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId below = client.window(QRect(100, 100, 600, 400), qRgb(0, 0, 200));
    const WindowId above = client.window(QRect(150, 150, 300, 200), qRgb(200, 0, 0));
    const WindowId control = client.child(above, QRect(10, 10, 50, 50), qRgb(0, 200, 0));
    const WindowSnapshot all = waitForWindows(*backend, {below, above, control});
    const QPoint inControl = all.find(control)->bounds.center();
    EXPECT_EQ(all.windowAt(inControl), control);
    // Leaving out a window leaves out its child as well, so a point in the child falls through to
    // the window below.
    const WindowSnapshot without = services().windows.snapshot({above});
    EXPECT_EQ(without.find(above), nullptr);
    EXPECT_EQ(without.find(control), nullptr);
    EXPECT_EQ(without.windowAt(inControl), below);
}

TEST_F(X11WindowTest, ForceForegroundActivatesAnotherProgramsWindow)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId first = client.window(QRect(100, 100, 300, 200), qRgb(0, 0, 200));
    const WindowId second = client.window(QRect(500, 100, 300, 200), qRgb(0, 200, 0));
    waitForWindows(*backend, {first, second});
    WindowTree &windows = services().windows;

    ASSERT_TRUE(ForceForeground(windows, first));
    EXPECT_EQ(windows.foregroundWindow(), first);
    ASSERT_TRUE(ForceForeground(windows, second));
    EXPECT_EQ(windows.foregroundWindow(), second);

    if (backend->windowManagerRunning()) {
        client.iconify(first);
        // Waits for the window manager to report the window minimised, so ForceForeground has to
        // restore it as well as activate it.
        ASSERT_TRUE(waitUntil([&] { return windows.isMinimized(first); }));
        ASSERT_TRUE(ForceForeground(windows, first));
        EXPECT_FALSE(windows.isMinimized(first));
        EXPECT_EQ(windows.foregroundWindow(), first);
        // Once restored, the window is in snapshots again.
        EXPECT_TRUE(waitUntil([&] { return windows.snapshot().find(first) != nullptr; }));
    }
    // No window in this test has this id, so activation has to fail.
    EXPECT_FALSE(ForceForeground(windows, WindowId(0x7ffffff0)));
}

// A plain window of our own that counts what reaches it.
class InputCounter : public QWidget {
public:
    std::vector<QPoint> presses;
    std::vector<Qt::MouseButton> buttons;
    std::vector<int> wheel;

protected:
    // Records each press in widget coordinates with its button, and each wheel event's vertical
    // angle delta.
    void mousePressEvent(QMouseEvent *event) override
    {
        presses.push_back(event->position().toPoint());
        buttons.push_back(event->button());
    }
    void wheelEvent(QWheelEvent *event) override { wheel.push_back(event->angleDelta().y()); }
};

TEST_F(X11WindowTest, SyntheticInputReachesTheWindowUnderThePointer)
{
    InputCounter widget;
    // Frameless and bypassing the window manager, so widget coordinates match screen coordinates
    // less its position.
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    widget.setGeometry(300, 300, 200, 150);
    widget.show();
    ASSERT_TRUE(waitUntil(
        [&] { return services().windows.windowAt(QPoint(350, 350)) == WindowId::fromWId(widget.winId()); }));
    InputService &input = services().input;

    // On the widget at (300, 300), (320, 310) is local point (20, 10).
    ASSERT_TRUE(input.movePointer(QPoint(320, 310)));
    ASSERT_TRUE(input.click(MouseButton::Right));
    ASSERT_TRUE(input.wheel(2));
    ASSERT_TRUE(input.wheel(-1));
    input.sync();
    // Three wheel events: two from wheel(2) and one from wheel(-1), so each unit gives one event
    // with the direction as its sign.
    ASSERT_TRUE(waitUntil([&] { return widget.wheel.size() == 3; }));
    ASSERT_EQ(widget.presses.size(), 1u);
    EXPECT_EQ(widget.presses[0], QPoint(20, 10));
    EXPECT_EQ(widget.buttons[0], Qt::RightButton);
    EXPECT_GT(widget.wheel[0], 0);
    EXPECT_GT(widget.wheel[1], 0);
    EXPECT_LT(widget.wheel[2], 0);
    EXPECT_EQ(input.pointerPosition(), QPoint(320, 310));
}

TEST_F(X11WindowTest, ConfinedPointerStaysInsideTheRectangleUntilReleased)
{
    QWidget owner;
    owner.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    owner.setGeometry(0, 0, 100, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    InputService &input = services().input;
    // As the magnifier does: the button is down on our own window when the pointer is confined.
    ASSERT_TRUE(input.warpPointer(QPoint(50, 50)));
    ASSERT_TRUE(input.pressButton(MouseButton::Left));
    input.sync();
    ASSERT_TRUE(input.warpPointer(QPoint(150, 150)));
    // The rectangle spans 100..299 on each axis.
    ASSERT_TRUE(input.confinePointer(QRect(100, 100, 200, 200), WindowId::fromWId(owner.winId())));
    EXPECT_TRUE(input.pointerConfined());
    ASSERT_TRUE(input.movePointer(QPoint(1000, 800)));
    input.sync();
    // Clamped to the rectangle: 1000, 800 becomes 299, 299, and a warp to (10, 10) lands on the
    // near corner, (100, 100).
    EXPECT_EQ(input.pointerPosition(), QPoint(299, 299));
    ASSERT_TRUE(input.warpPointer(QPoint(10, 10)));
    EXPECT_EQ(input.pointerPosition(), QPoint(100, 100));
    ASSERT_TRUE(input.releaseButton(MouseButton::Left));
    input.releasePointer();
    EXPECT_FALSE(input.pointerConfined());
    // Once released, the pointer moves freely again.
    ASSERT_TRUE(input.movePointer(QPoint(1000, 800)));
    input.sync();
    EXPECT_EQ(input.pointerPosition(), QPoint(1000, 800));
}

class RecordingOverlay : public CaptureOverlay {
public:
    using CaptureOverlay::CaptureOverlay;
    std::vector<QPoint> presses;
    std::vector<QPoint> moves;

protected:
    // Records positions handed to the overlay's hooks instead of acting on them.
    void overlayMousePress(QPoint position, QMouseEvent *) override { presses.push_back(position); }
    void overlayMouseMove(QPoint position) override { moves.push_back(position); }
};

TEST_F(X11WindowTest, OverlayLooksLikeTheScreenAndArmsWithoutSeeingItsOwnClick)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId other = client.window(QRect(400, 300, 500, 400), qRgb(20, 120, 220));
    waitForWindows(*backend, {other});
    // Another program's window is in front, so the overlay has to take the focus from it.
    ASSERT_TRUE(ForceForeground(services().windows, other));

    DesktopServices desktop = services();
    ASSERT_TRUE(desktop.input.warpPointer(QPoint(640, 480)));
    RecordingOverlay overlay(desktop);
    // Grabbed into the overlay's own frozen picture and copied before showing, so the copy can be
    // compared with the screen later.
    GrabDesktop(desktop, overlay.frozenDesktop(), false);
    const Picture frozen = overlay.frozenDesktop();
    overlay.show();
    ASSERT_TRUE(waitUntil([&] { return overlay.armed(); }));
    EXPECT_TRUE(overlay.isActiveWindow());
    EXPECT_EQ(desktop.windows.windowAt(QPoint(640, 480)), overlay.windowId());
    // The arming click at the top-left pixel was swallowed; the pointer went back and its
    // position counted as a first move.
    EXPECT_TRUE(overlay.presses.empty());
    EXPECT_EQ(desktop.input.pointerPosition(), QPoint(640, 480));
    ASSERT_FALSE(overlay.moves.empty());
    EXPECT_EQ(overlay.moves.front(), QPoint(640, 480));
    EXPECT_EQ(overlay.geometry(), overlay.desktopRect());

    // On screen the overlay shows exactly the frozen picture.
    QTest::qWait(200);
    Picture shown;
    GrabDesktop(desktop, shown, false);
    // The overlay on screen has to be indistinguishable from the desktop it froze.
    EXPECT_TRUE(TestSupport::picturesMatch(frozen, shown));

    // A click made after arming reaches the mode, in desktop coordinates.
    ASSERT_TRUE(desktop.input.movePointer(QPoint(700, 300)));
    ASSERT_TRUE(desktop.input.click(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return !overlay.presses.empty(); }));
    // The press arrives at the pointer's screen position, which here is also its desktop position.
    EXPECT_EQ(overlay.presses.front(), QPoint(700, 300));
    overlay.close();
}

} // namespace
