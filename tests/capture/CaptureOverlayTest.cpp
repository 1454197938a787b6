/*
 * Checks the shared behaviour of capture overlays against a fake desktop that has two monitors,
 * one of them left of the origin. RecordingOverlay logs what reaches each CaptureOverlay hook.
 * Each test drives it with Qt test events, then checks those logs, the fake desktop's input log,
 * and the overlay's geometry and painted picture. The tests cover the overlay shown as its own
 * window and shown inside an OverlayHost. The host reuses one native window across captures, can
 * prepare that window ahead of time, and releases it only after it has stayed hidden for a delay.
 */
#include "capture/CaptureOverlay.h"
#include "capture/OverlayHost.h"
#include "platform/fake/FakeDesktop.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Event = FakeDesktop::InputEvent;

// A mode that records what reaches its hooks.
class RecordingOverlay : public CaptureOverlay {
public:
    using CaptureOverlay::CaptureOverlay;

    // Hook logs in arrival order; moves and presses hold the positions the hooks were given, so
    // tests can compare them with the pointer set on the fake desktop.
    std::vector<QPoint> moves;
    std::vector<QPoint> presses;
    std::vector<int> keys;
    int activations = 0;
    int armings = 0;

protected:
    void overlayMouseMove(QPoint position) override { moves.push_back(position); }
    void overlayMousePress(QPoint position, QMouseEvent *) override { presses.push_back(position); }
    // Logs every key and returns false only for Escape; the tests below show that true keeps a key
    // from the focused child control, while Escape still goes on to reject the dialog.
    bool overlayKeyPress(QKeyEvent *event) override
    {
        keys.push_back(event->key());
        return event->key() != Qt::Key_Escape;
    }
    void overlayActivated() override { ++activations; }
    // Counted apart from activations because the tests expect activation to repeat while arming
    // happens once.
    void overlayArmed() override { ++armings; }
};

class CaptureOverlayTest : public ::testing::Test {
protected:
    CaptureOverlayTest()
    {
        // The second monitor lies left of the origin, so the union runs from x = -320 to 640,
        // giving QRect(-320, 0, 960, 480); the pattern fills that whole area from its top-left.
        fake.setMonitors({QRect(0, 0, 640, 480), QRect(-320, 0, 320, 240)});
        fake.setScreen(TestSupport::patternPicture(960, 480), QPoint(-320, 0));
    }

    // The overlay's own window, as the desktop would list it once shown.
    void registerOverlay(CaptureOverlay &overlay)
    {
        // Copies the overlay's current window id and rect, so the hosted test calls this only on
        // the round whose host window is then kept.
        FakeDesktop::Window window;
        window.id = overlay.windowId();
        window.bounds = overlay.desktopRect();
        fake.addWindow(window);
    }

    FakeDesktop fake;
    DesktopServices desktop = fake.services();
};

TEST_F(CaptureOverlayTest, CoversTheVirtualDesktopAndShowsTheFrozenPicture)
{
    RecordingOverlay overlay(desktop);
    EXPECT_EQ(overlay.desktopRect(), QRect(-320, 0, 960, 480));
    EXPECT_EQ(overlay.geometry(), QRect(-320, 0, 960, 480));
    EXPECT_TRUE(overlay.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(overlay.windowFlags() & Qt::WindowStaysOnTopHint);
    overlay.frozenDesktop() = TestSupport::patternPicture(960, 480);
    const QImage shown = overlay.grab().toImage();
    // The widget grab must match the frozen picture pixel for pixel, so it is painted unscaled
    // across the whole overlay.
    EXPECT_TRUE(TestSupport::picturesMatch(overlay.frozenDesktop(), Picture(shown)));
}

TEST_F(CaptureOverlayTest, IgnoresTheMouseUntilArmedOnFirstActivation)
{
    RecordingOverlay overlay(desktop);
    registerOverlay(overlay);
    fake.setPointer(QPoint(100, 50));

    // The overlay is not yet armed, so these synthetic events must not reach either hook.
    QTest::mouseMove(&overlay, QPoint(10, 10));
    QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(overlay.presses.empty());
    EXPECT_TRUE(overlay.moves.empty());

    overlay.show();
    // Arming happens after showing and goes through the fake desktop's input, so the test polls
    // for up to five seconds instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.armed(); }, 5000));
    EXPECT_EQ(overlay.armings, 1);
    EXPECT_GE(overlay.activations, 1);
    // It clicked its own top-left pixel and put the pointer back.
    const auto &log = fake.inputLog();
    // At least four entries: the first moves the pointer to the overlay's top-left at desktop
    // (-320, 0), the second presses there, and the last puts the pointer back at (100, 50).
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].pointer, QPoint(-320, 0));
    EXPECT_EQ(log[1].kind, Event::Press);
    EXPECT_EQ(log.back().pointer, QPoint(100, 50));
    // The pointer's position counted as the first move, in desktop coordinates.
    ASSERT_FALSE(overlay.moves.empty());
    // Pointer x = 100 lies 100 - (-320) = 420 pixels from the overlay's left edge, hence (420,
    // 50).
    EXPECT_EQ(overlay.moves.front(), QPoint(420, 50));

    // Once armed, presses reach the hook with the widget position they were sent at.
    QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(overlay.presses.size(), 1u);
    EXPECT_EQ(overlay.presses[0], QPoint(30, 40));

    // Later activations do not arm again.
    overlay.activateWindow();
    // Processing events delivers the second activation; the arming count must stay at one.
    QApplication::processEvents();
    EXPECT_EQ(overlay.armings, 1);
}

TEST_F(CaptureOverlayTest, ImmediateOverlayTakesInputAtOnce)
{
    // Immediately arms during construction, so no click is synthesised and the fake input log
    // stays empty.
    RecordingOverlay overlay(desktop, CaptureOverlay::Arming::Immediately);
    EXPECT_TRUE(overlay.armed());
    QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    ASSERT_EQ(overlay.presses.size(), 1u);
    EXPECT_TRUE(fake.inputLog().empty());
}

TEST_F(CaptureOverlayTest, SeesKeysBeforeItsControlsAndClosesOnEscape)
{
    RecordingOverlay overlay(desktop, CaptureOverlay::Arming::Immediately);
    // The field is a child of the overlay, yet key presses sent to it pass through overlayKeyPress
    // first.
    auto *field = new QLineEdit(&overlay);
    overlay.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    // The field stays empty because the hook returned true for A.
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_EQ(overlay.keys.size(), 1u);
    EXPECT_EQ(overlay.keys[0], Qt::Key_A);

    QSignalSpy rejected(&overlay, &QDialog::rejected);
    // The hook returns false for Escape, so the dialog rejects and hides itself.
    overlay.setFocus();
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(overlay.isVisible());
}

// The controller shows its overlays in one kept window: the overlay fills it, the window comes
// and goes with the overlay, and arming clicks that window.
TEST_F(CaptureOverlayTest, HostedOverlayFillsTheKeptWindowAndArmsOnItsActivation)
{
    OverlayHost host;
    WId kept = 0;
    // Two rounds with fresh overlays: round 0 gets the host's window, round 1 must reuse it, and
    // kept carries the id between them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared each round so the log indexes below refer only to this round's arming.
        fake.clearInputLog();
        RecordingOverlay overlay(desktop);
        overlay.setWindowTitle(QStringLiteral("捕捉窗口"));
        overlay.frozenDesktop() = TestSupport::patternPicture(960, 480);
        // Round 1 inverts its picture, so a host still painting round 0's pixels would fail the
        // grab match below.
        if (round == 1)
            overlay.frozenDesktop().mutableImage().invertPixels();
        overlay.showInHost(host);
        ASSERT_TRUE(overlay.hosted());
        EXPECT_FALSE(overlay.isWindow());
        // The host takes the desktop rect at (-320, 0), and the overlay sits at (0, 0) inside it,
        // sharing the host's native window id.
        EXPECT_EQ(host.geometry(), QRect(-320, 0, 960, 480));
        EXPECT_EQ(overlay.geometry(), QRect(0, 0, 960, 480));
        EXPECT_EQ(overlay.windowId(), WindowId::fromWId(host.winId()));
        // The fake desktop already lists the same window in round 1, so only round 0 registers it.
        if (round == 0)
            registerOverlay(overlay);
        else
            EXPECT_EQ(host.winId(), kept) << "the window is kept between captures";
        kept = host.winId();
        fake.setPointer(QPoint(100, 50));

        // Showing the overlay shows the host and carries the overlay's title over to it.
        overlay.show();
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(host.windowTitle(), QStringLiteral("捕捉窗口"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.armed(); }, 5000));
        EXPECT_EQ(overlay.armings, 1);
        const auto &log = fake.inputLog();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[0].pointer, QPoint(-320, 0));
        ASSERT_FALSE(overlay.moves.empty());
        EXPECT_EQ(overlay.moves.front(), QPoint(420, 50));
        // What the window shows is this capture's frozen desktop, not the last one's.
        EXPECT_TRUE(TestSupport::picturesMatch(overlay.frozenDesktop(), Picture(host.grab().toImage())));

        // keys is compared whole, so each fresh overlay must have seen only this A.
        QTest::keyClick(&overlay, Qt::Key_A);
        EXPECT_EQ(overlay.keys, std::vector<int> {Qt::Key_A});
        QSignalSpy rejected(&overlay, &QDialog::rejected);
        QTest::keyClick(&overlay, Qt::Key_Escape);
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_FALSE(overlay.isVisible());
        EXPECT_FALSE(host.isVisible());
    }
    // Hiding the overlay hid the host but left its native window in place.
    EXPECT_TRUE(host.holdsWindow());
}

TEST_F(CaptureOverlayTest, KeptWindowIsReleasedOnlyAfterStayingHidden)
{
    OverlayHost host;
    // A short delay lets the release be seen within the two-second wait below.
    host.setReleaseDelay(std::chrono::milliseconds(50));
    {
        RecordingOverlay overlay(desktop, CaptureOverlay::Arming::Immediately);
        overlay.showInHost(host);
        overlay.show();
        ASSERT_TRUE(host.holdsWindow());
        // Shown, the window stays however long it takes.
        QTest::qWait(150);
        // releaseWindow on a shown host keeps the window, even after three times the delay has
        // passed.
        host.releaseWindow();
        EXPECT_TRUE(host.holdsWindow());
        // Rejecting hides everything, but the release still waits out the delay, so the window is
        // held right after.
        overlay.reject();
        EXPECT_TRUE(host.holdsWindow());
    }
    // Once the overlay is gone and the host has been hidden for 50 ms, the window is released and
    // no window handle remains.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.holdsWindow(); }, 2000));
    EXPECT_EQ(host.windowHandle(), nullptr);

    // The next capture makes it again.
    RecordingOverlay overlay(desktop, CaptureOverlay::Arming::Immediately);
    overlay.frozenDesktop() = TestSupport::patternPicture(960, 480);
    // A host without a window creates a new one here, and the grab shows this overlay's picture.
    overlay.showInHost(host);
    overlay.show();
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.holdsWindow());
    EXPECT_TRUE(TestSupport::picturesMatch(overlay.frozenDesktop(), Picture(host.grab().toImage())));
}

TEST_F(CaptureOverlayTest, APreparedWindowIsTheOneTheFirstOverlayShowsInAndIsReleasedUnused)
{
    OverlayHost host;
    host.setReleaseDelay(std::chrono::milliseconds(50));
    const QRect area(-320, 0, 960, 480);
    // prepare builds the host window hidden, at the given area, before any overlay exists.
    host.prepare(area, desktop.screen);
    ASSERT_TRUE(host.holdsWindow());
    EXPECT_FALSE(host.isVisible());
    // Unused, it goes like any kept window; prepared again, it comes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.holdsWindow(); }, 2000));
    // The default delay is restored first, so the second prepared window lasts through the rest of
    // the test.
    host.setReleaseDelay(OverlayHost::DefaultReleaseDelay);
    host.prepare(area, desktop.screen);
    ASSERT_TRUE(host.holdsWindow());
    const WId prepared = host.winId();

    RecordingOverlay overlay(desktop, CaptureOverlay::Arming::Immediately);
    overlay.frozenDesktop() = TestSupport::patternPicture(960, 480);
    overlay.showInHost(host);
    overlay.show();
    // The first overlay shown takes the prepared window instead of making a new one.
    EXPECT_EQ(host.winId(), prepared);
    EXPECT_EQ(host.geometry(), area);
    EXPECT_TRUE(TestSupport::picturesMatch(overlay.frozenDesktop(), Picture(host.grab().toImage())));
    // Shown, the window is left as it is.
    host.prepare(QRect(0, 0, 100, 100), desktop.screen);
    EXPECT_EQ(host.geometry(), area);
}

} // namespace
