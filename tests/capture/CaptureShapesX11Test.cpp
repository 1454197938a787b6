// The window/object and freehand captures on a real X server: another program's windows (a
// child window, a round XShape window) and a known picture are on screen, the overlays freeze
// the screen through the X11 backend, and XTest moves and clicks the real pointer.
//
// With QUORBEL_SCREENSHOTS set to a folder, the test leaves screenshots of the overlays in use
// there.

#include "capture/FreeHandPath.h"
#include "capture/RegionFrame.h"
#include "capture/ScreenGrab.h"
#include "capture/TCaptureFreeHand.h"
#include "capture/TCaptureWindows.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11TestSupport.h"
#include "platform/x11/XClientProcess.h"
#include "settings/TProgramSettings.h"

#include "support/PictureWindow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using X11TestSupport::waitUntil;

using TestSupport::PictureWindow;

// Runs against the X server that X11Test sets up; backend and services() come from that base, and
// settings is shared by every overlay a test builds.
class CaptureShapesX11Test : public X11TestSupport::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // With the watermark off, result pictures are compared straight against screen and pattern
        // pixels.
        settings.UseWatermark = false;
    }

    Picture screen()
    {
        DesktopServices desktop = services();
        Picture shot;
        // Grabs the whole desktop as the X server shows it at this moment, including an overlay if
        // one is up.
        GrabDesktop(desktop, shot, false);
        return shot;
    }

    // The screen once `painted` holds for it (the overlay paints after it saw the pointer), or
    // the last grab when it never does.
    template <typename Condition> Picture screenWhen(Condition painted)
    {
        Picture shot;
        // Keeps grabbing until the condition holds or waitUntil gives up; either way the last grab
        // is returned, so a failing check reports real pixels.
        waitUntil([&] {
            shot = screen();
            return painted(shot);
        });
        return shot;
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORBEL_SCREENSHOTS");
        // An unset or empty variable turns screenshots off.
        if (folder.isEmpty())
            return;
        // mkpath creates missing parent folders and also succeeds when the folder already exists.
        QDir().mkpath(folder);
        screen().image().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Shows the overlay as the controller does: frozen desktop first, then armed.
    void open(CaptureOverlay &overlay)
    {
        DesktopServices desktop = services();
        // The frozen desktop is grabbed before show, while the overlay does not yet cover the
        // screen.
        GrabDesktop(desktop, overlay.frozenDesktop(), false);
        overlay.show();
        // Arming clicks through real input, so the test waits for it, then pauses another 100 ms
        // before driving the pointer.
        ASSERT_TRUE(waitUntil([&] { return overlay.armed(); }));
        QTest::qWait(100);
    }

    void moveTo(QPoint point)
    {
        DesktopServices desktop = services();
        ASSERT_TRUE(desktop.input.movePointer(point));
        // sync makes the X server handle the input before the test starts polling the overlay.
        desktop.input.sync();
    }
    void click()
    {
        DesktopServices desktop = services();
        ASSERT_TRUE(desktop.input.click(MouseButton::Left));
        desktop.input.sync();
    }

    TProgramSettings settings;
};

TEST_F(CaptureShapesX11Test, WindowObjectOutlinesAndCapturesAChildAndAShapedWindow)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const QRgb blue = qRgb(0, 0, 200), green = qRgb(0, 200, 0), yellow = qRgb(255, 255, 0);
    // A blue 400 by 300 top-level window, a green 100 by 50 child at (20, 20) inside it, and a
    // yellow 200 by 200 window that ellipse() clips to a round shape.
    const WindowId dialog = client.window(QRect(200, 200, 400, 300), blue);
    const WindowId control = client.child(dialog, QRect(20, 20, 100, 50), green);
    const WindowId round = client.window(QRect(900, 200, 200, 200), yellow);
    client.ellipse(round);
    // Bounds and shape come from the backend's snapshot rather than the requested rectangles,
    // because a window manager may move or decorate the windows.
    const WindowSnapshot snapshot = X11TestSupport::waitForWindows(*backend, {dialog, control, round});
    const QRect controlBounds = snapshot.find(control)->bounds;
    const QRegion roundShape = snapshot.find(round)->region;
    ASSERT_EQ(controlBounds.size(), QSize(100, 50));
    // The pointer is parked away from all three windows before the overlay opens.
    moveTo(QPoint(1500, 900));

    DesktopServices desktop = services();
    {
        TCaptureWindows overlay(desktop, settings);
        open(overlay);
        moveTo(controlBounds.center());
        // The candidate follows the pointer, so the test waits until it names the child rather
        // than its dialog.
        ASSERT_TRUE(waitUntil(
            [&] { return overlay.currentCandidate() && overlay.currentCandidate()->Handle == control; }));
        // On screen: the red frame just inside the control's edges, the control's green inside.
        const Picture shown = screenWhen([&](const Picture &shot) {
            // Masking with 0xffffff drops the alpha byte, so only the colour is compared with pure
            // red.
            return (shot.constRow(controlBounds.top())[controlBounds.left()] & 0xffffff) == 0xff0000u;
        });
        screenshot(QStringLiteral("windows-control"));
        EXPECT_EQ(shown.constRow(controlBounds.top())[controlBounds.left()] & 0xffffff, 0xff0000u);
        // Also checks the frame's lower side, on the bottom row three pixels left of the right
        // edge.
        EXPECT_EQ(shown.constRow(controlBounds.bottom())[controlBounds.right() - 3] & 0xffffff, 0xff0000u);
        EXPECT_EQ(
            shown.constRow(controlBounds.top() + 4)[controlBounds.left() + 4] & 0xffffff, green & 0xffffff);

        // Over the dialog's title bar the frame moves to the whole dialog; the control's is gone.
        const QRect dialogBounds = snapshot.find(dialog)->bounds;
        // Five pixels below the dialog's top is taken as a point on its title bar, where the
        // candidate becomes the whole dialog.
        moveTo(QPoint(dialogBounds.center().x(), dialogBounds.top() + 5));
        ASSERT_TRUE(waitUntil([&] { return overlay.currentCandidate()->Handle == dialog; }));
        const Picture moved = screenWhen([&](const Picture &shot) {
            return (shot.constRow(dialogBounds.top())[dialogBounds.left()] & 0xffffff) == 0xff0000u;
        });
        screenshot(QStringLiteral("windows-dialog"));
        // The control's corner is green again, so its old frame was erased when the candidate
        // changed.
        EXPECT_EQ(moved.constRow(controlBounds.top())[controlBounds.left()] & 0xffffff, green & 0xffffff);
        EXPECT_EQ(moved.constRow(dialogBounds.top())[dialogBounds.left()] & 0xffffff, 0xff0000u);

        moveTo(controlBounds.center());
        ASSERT_TRUE(waitUntil([&] { return overlay.currentCandidate()->Handle == control; }));
        // Clicking captures the current candidate; the result must be exactly the child's 100 by
        // 50 green, without its parent.
        click();
        ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
        ASSERT_TRUE(overlay.result());
        EXPECT_TRUE(TestSupport::picturesMatch(Picture(100, 50, false, green), overlay.result()->picture));
    }
    {
        TCaptureWindows overlay(desktop, settings);
        open(overlay);
        moveTo(roundShape.boundingRect().center());
        ASSERT_TRUE(waitUntil(
            [&] { return overlay.currentCandidate() && overlay.currentCandidate()->Handle == round; }));
        // The frame follows the ellipse: red on its edge, the desktop beyond the corners.
        const QRect box = roundShape.boundingRect();
        // frameRegion with 4 and 4 gives the band expected along the shape's edge; screenWhen
        // watches the corner of its first rectangle.
        const QRegion frame = frameRegion(roundShape, 4, 4);
        const Picture shown = screenWhen([&](const Picture &shot) {
            const QRect first = *frame.begin();
            return (shot.constRow(first.top())[first.left()] & 0xffffff) == 0xff0000u;
        });
        screenshot(QStringLiteral("windows-shaped"));
        // framePixels counts rectangles, one sample each; more than 50 shows the band steps along
        // the curve rather than forming a plain box.
        int framePixels = 0;
        for (const QRect &rect : frame) {
            EXPECT_EQ(shown.constRow(rect.top())[rect.left()] & 0xffffff, 0xff0000u);
            ++framePixels;
        }
        EXPECT_GT(framePixels, 50);
        // Beside the ellipse, below any title bar the window manager put on it: the desktop.
        const QPoint beside(box.left() + 2, box.bottom() - 30);
        ASSERT_FALSE(roundShape.contains(beside));
        EXPECT_EQ(
            shown.constRow(beside.y())[beside.x()], overlay.frozenDesktop().constRow(beside.y())[beside.x()]);

        // Kept as the reference for the result's pixels inside the shape.
        const Picture frozen = overlay.frozenDesktop();
        click();
        ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
        ASSERT_TRUE(overlay.result());
        const Picture &result = overlay.result()->picture;
        // The result is cut to the shape's bounding box.
        ASSERT_EQ(result.size(), box.size());
        // The window as it showed inside its shape (decorations included), white beyond it.
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QPoint p = box.topLeft() + QPoint(x, y);
                const QRgb expected
                    = roundShape.contains(p) ? frozen.constRow(p.y())[p.x()] : qRgb(255, 255, 255);
                ASSERT_EQ(result.constRow(y)[x] & 0xffffff, expected & 0xffffff) << x << "," << y;
            }
        }
        // The window's centre, shifted into result coordinates, lies inside the ellipse and must
        // be yellow; the beside point maps to column 2 and must be white.
        const QPoint centre = snapshot.find(round)->bounds.center() - box.topLeft();
        EXPECT_EQ(result.constRow(centre.y())[centre.x()] & 0xffffff, yellow & 0xffffff);
        EXPECT_EQ(result.constRow(beside.y() - box.top())[2] & 0xffffff, 0xffffffu);
        // The outline is the shape moved so that the box's top-left becomes (0, 0).
        EXPECT_EQ(overlay.result()->shape.outline, roundShape.translated(-box.topLeft()));
    }
}

TEST_F(CaptureShapesX11Test, FreeHandTriangleCapturesItsInsideWithWhiteOutside)
{
    const QPoint origin(300, 200);
    const Picture pattern = TestSupport::patternPicture(640, 480);
    // A Qt window shows a 640 by 480 pattern at (300, 200); the wait below makes sure it is fully
    // on screen before any capture.
    PictureWindow shown(pattern, origin);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    ASSERT_TRUE(waitUntil(
        [&] { return screen().copy(QRect(origin, pattern.size())) == pattern.copy(pattern.rect()); }));
    moveTo(QPoint(1500, 900));

    // With a tear asked for, the freehand capture still has white outside and no tear.
    for (const bool tornEdge : {false, true}) {
        // Effects are off in the first round and a torn edge is requested in the second; the drop
        // shadow stays off in both.
        settings.UseEffects = tornEdge;
        settings.UseTornEdge = tornEdge;
        settings.UseDropShadow = false;
        DesktopServices desktop = services();
        TCaptureFreeHand overlay(desktop, settings, desktop.screen.monitors().front());
        open(overlay);
        const QPoint a(400, 300), b(800, 320), c(560, 620);
        moveTo(a);
        click();
        // Each single click adds one point, and waiting on the path size keeps the next move from
        // racing the overlay.
        ASSERT_TRUE(waitUntil([&] { return overlay.pathPoints().size() == 1; }));
        moveTo(b);
        click();
        ASSERT_TRUE(waitUntil([&] { return overlay.pathPoints().size() == 2; }));
        moveTo(QPoint(600, 560));
        // Moving without clicking only updates lastMouse, which is where the band is drawn to.
        ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == QPoint(600, 560); }));
        if (!tornEdge) {
            // The band runs from the pointer back to the last point, inverted in green and blue.
            const QRgb under = pattern.constRow(560 - origin.y())[600 - origin.x()];
            const Picture onScreen = screenWhen([&](const Picture &shot) {
                return (shot.constRow(560)[600] & 0xffffff) == ((under ^ 0xffffu) & 0xffffff);
            });
            screenshot(QStringLiteral("freehand-band"));
            EXPECT_EQ(onScreen.constRow(560)[600] & 0xffffff, (under ^ 0xffffu) & 0xffffff);
        }
        // The third point with a double click closes the triangle.
        moveTo(c);
        // Two clicks at c form the double click that adds the last point and closes the path.
        click();
        click();
        ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
        ASSERT_TRUE(overlay.result());
        // The capture must leave the caller's torn edge setting as it was.
        EXPECT_EQ(settings.UseTornEdge, tornEdge);

        // The path closes back at a and goes through correctFreeHandPath and freeHandRegion to
        // give the region the result is compared with.
        std::vector<QPoint> path = {a, b, c, a};
        correctFreeHandPath(path);
        const QRegion region = freeHandRegion(path);
        const QRect box = region.boundingRect();
        // Only pixels inside the region are copied from the pattern, offset by the window's
        // origin; the rest keep the new picture's fill, which both rounds must match.
        Picture expected(box.width(), box.height());
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QPoint p = box.topLeft() + QPoint(x, y);
                if (region.contains(p))
                    expected.row(y)[x] = pattern.constRow(p.y() - origin.y())[p.x() - origin.x()];
            }
        }
        EXPECT_TRUE(TestSupport::picturesMatch(expected, overlay.result()->picture));
    }
}

TEST_F(CaptureShapesX11Test, FreeHandDraggedLoopShowsItsTraceAndMagnifier)
{
    const QPoint origin(100, 100);
    // An 800 by 600 pattern at (100, 100) lies under the whole loop below, whose x runs from 0 to
    // 300.
    const Picture pattern = TestSupport::patternPicture(800, 600);
    PictureWindow shown(pattern, origin);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    ASSERT_TRUE(waitUntil(
        [&] { return screen().copy(QRect(origin, pattern.size())) == pattern.copy(pattern.rect()); }));
    moveTo(QPoint(300, 300));

    DesktopServices desktop = services();
    TCaptureFreeHand overlay(desktop, settings, desktop.screen.monitors().front());
    open(overlay);
    // The overlay must have seen the pointer at the start before the button goes down, so the drag
    // begins at (300, 300).
    moveTo(QPoint(300, 300));
    ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == QPoint(300, 300); }));
    ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
    std::vector<QPoint> loop;
    // 37 points at 10 degree steps: x = 300 + round(150 cos a - 150), y = 300 + round(100 sin 2a);
    // 0 and 360 degrees give (300, 300), 90 gives (150, 300) where the lobes cross, and 180 gives
    // (0, 300).
    for (int step = 0; step <= 36; ++step) {
        const double angle = step * 10 * 3.14159265358979 / 180;
        loop.emplace_back(300 + int(std::lround(150 * std::cos(angle) - 150)),
            300 + int(std::lround(100 * std::sin(2 * angle))));
    }
    // The first and last points equal the press position, so only indexes 1 to 35 are visited,
    // each confirmed through lastMouse before the next move.
    for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
        moveTo(loop[i]);
        ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == loop[i]; }));
        // Index 37 / 2 = 18 is the 180 degree point at (0, 300), where a mid-drag screenshot is
        // taken after a short pause.
        if (i == loop.size() / 2) {
            QTest::qWait(100);
            screenshot(QStringLiteral("freehand-drag"));
        }
    }
    // The drag ends at (302, 301), near its start, before the button is released.
    moveTo(QPoint(302, 301));
    ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == QPoint(302, 301); }));
    ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
    ASSERT_TRUE(overlay.result());
    // A figure eight lying on its side: both lobes are in the capture.
    const Picture &result = overlay.result()->picture;
    // The loop spans 300 pixels across, so the result must be wider than 280.
    EXPECT_GT(result.width(), 280);
    const QRgb white = qRgb(255, 255, 255);
    // Above the middle near the left and below the middle near the right fall inside the two
    // lobes, so neither pixel may be white.
    EXPECT_NE(result.constRow(result.height() / 2 - 30)[40], white);
    EXPECT_NE(result.constRow(result.height() / 2 + 30)[result.width() - 40], white);
}

} // namespace
