/*
 * Checks the calls that bring a window to the front, and the mouse-input flush, against a
 * FakeDesktop that counts and logs each request made of it. ForceForeground is expected to do
 * nothing when the window is already in front, to restore a minimised window, and to fall back to
 * direct focus when the activation request is refused. It should report failure when both are
 * refused, or when the id is unknown or default. ClickToActivate is judged by the fake's input
 * log. FlushMouseInput is judged by what a real Qt event queue still delivers afterwards.
 */
#include "capture/ForegroundControl.h"
#include "platform/fake/FakeDesktop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Event = FakeDesktop::InputEvent;

// Each test starts with two windows that overlap: editor spans (100, 100) to (500, 400) and other
// starts at (300, 300), inside it.
class ForceForegroundTest : public ::testing::Test {
protected:
    FakeDesktop fake;
    WindowId editor = fake.addWindow(QRect(100, 100, 400, 300));
    WindowId other = fake.addWindow(QRect(300, 300, 400, 300));
};

TEST_F(ForceForegroundTest, WindowAlreadyInFrontNeedsNoRequest)
{
    fake.setForeground(editor);
    // The 10 ms passed to every ForceForeground call bounds how long it may wait.
    EXPECT_TRUE(ForceForeground(fake, editor, 10ms));
    EXPECT_EQ(fake.activationRequests(), 0);
}

TEST_F(ForceForegroundTest, WindowManagerActivatesOnRequest)
{
    fake.setForeground(other);
    EXPECT_TRUE(ForceForeground(fake, editor, 10ms));
    EXPECT_EQ(fake.foregroundWindow(), editor);
    // The window manager honoured the activation request, so the fallback of raising and focusing
    // was never needed.
    EXPECT_EQ(fake.directFocusRequests(), 0);
}

TEST_F(ForceForegroundTest, MinimisedWindowIsRestoredFirst)
{
    fake.window(editor)->minimized = true;
    fake.setForeground(other);
    EXPECT_TRUE(ForceForeground(fake, editor, 10ms));
    EXPECT_FALSE(fake.isMinimized(editor));
}

TEST_F(ForceForegroundTest, RefusedRequestFallsBackToRaisingAndFocusing)
{
    fake.setForeground(other);
    // With activation refused, the fake only hands over the foreground through a direct focus
    // request, which must be made exactly once.
    fake.setActivationHonoured(false);
    EXPECT_TRUE(ForceForeground(fake, editor, 10ms));
    EXPECT_EQ(fake.directFocusRequests(), 1);
    EXPECT_EQ(fake.foregroundWindow(), editor);
}

TEST_F(ForceForegroundTest, ReportsFailureWhenNothingWorks)
{
    fake.setForeground(other);
    fake.setActivationHonoured(false);
    fake.setDirectFocusHonoured(false);
    EXPECT_FALSE(ForceForeground(fake, editor, 10ms));
    // An id the fake never handed out and a default WindowId must both fail too.
    EXPECT_FALSE(ForceForeground(fake, WindowId(0x9999), 10ms));
    EXPECT_FALSE(ForceForeground(fake, WindowId(), 10ms));
}

TEST(ClickToActivate, ClicksTheTargetPixelAndPutsThePointerBack)
{
    struct Case {
        bool atOrigin;
        QPoint target;
    };
    // A 2 × 2 window at (1918, 1078): atOrigin true clicks its top-left pixel, and false is
    // expected to click (1919, 1079), its bottom-right one.
    for (const Case &c : {Case {true, {1918, 1078}}, Case {false, {1919, 1079}}}) {
        FakeDesktop fake;
        const QRect bounds(1918, 1078, 2, 2);
        const WindowId window = fake.addWindow(bounds);
        fake.setPointer(QPoint(40, 50));
        DesktopServices desktop = fake.services();
        EXPECT_TRUE(ClickToActivate(desktop, window, bounds, c.atOrigin));
        const auto &log = fake.inputLog();
        // The four events must be exactly a warp to the target, a press and a release there, and a
        // warp back to the pointer's starting place at (40, 50).
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].kind, Event::Warp);
        EXPECT_EQ(log[0].pointer, c.target);
        EXPECT_EQ(log[1].kind, Event::Press);
        EXPECT_EQ(log[1].pointer, c.target);
        EXPECT_EQ(log[2].kind, Event::Release);
        EXPECT_EQ(log[3].kind, Event::Warp);
        EXPECT_EQ(log[3].pointer, QPoint(40, 50));
        EXPECT_EQ(fake.foregroundWindow(), window);
    }
}

TEST(ClickToActivate, GivesUpWithoutClickingWhenAnotherWindowCoversTheTarget)
{
    FakeDesktop fake;
    const QRect bounds(0, 0, 200, 200);
    const WindowId window = fake.addWindow(bounds);
    // This window is added later and lies over the target's top-left 50 × 50, so the target pixel
    // is covered.
    fake.addWindow(QRect(0, 0, 50, 50));
    DesktopServices desktop = fake.services();
    EXPECT_FALSE(ClickToActivate(desktop, window, bounds, true));
    // Nothing is clicked while the target stays covered, yet the fake keeps being asked for
    // snapshots.
    EXPECT_TRUE(fake.inputLog().empty());
    EXPECT_GT(fake.snapshotsTaken(), 10); // it kept asking for about a second
}

// Counts button presses and moves apart from QEvent::User events, so that a test can tell dropped
// mouse input from other input that was kept.
class MouseCounter : public QWidget {
public:
    int mouseEvents = 0;
    int otherEvents = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)
            ++mouseEvents;
        else if (event->type() == QEvent::User)
            ++otherEvents;
        return QWidget::event(event);
    }
};

TEST(FlushMouseInput, DropsQueuedMouseInputAndKeepsTheRest)
{
    FakeDesktop fake;
    MouseCounter widget;
    // Tracking lets the button-less move events reach event() and be counted.
    widget.setMouseTracking(true);
    const QPointF at(5, 5);
    QCoreApplication::postEvent(&widget,
        new QMouseEvent(
            QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &widget, new QMouseEvent(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    // The User event is counted without any processEvents call here, so the flush itself is
    // expected to deliver the input that is not mouse input.
    FlushMouseInput(fake);
    EXPECT_EQ(widget.mouseEvents, 0);
    EXPECT_EQ(widget.otherEvents, 1);

    // Once flushed, mouse input flows again.
    QCoreApplication::postEvent(
        &widget, new QMouseEvent(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    // A move posted after the flush is no longer dropped once the queue is processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.mouseEvents, 1);
}

} // namespace
