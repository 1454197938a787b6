/*
 * Checks the X11 screen source against an independent reader of the root window: grabs are
 * compared pixel for pixel with ImageMagick's import, with shared memory on and off, for areas
 * reaching off the screen, for repeated grabs into a held picture and for grabs prepared ahead.
 * Further tests cover the overlay window, monitor lists from each query method and a two-monitor
 * RandR layout, cursor drawing with its hot spot, cutting a shaped window out along its outline,
 * and single-pixel reads and writes. Each test draws its windows in a separate X client process
 * and waits for them with waitForWindows before reading the screen.
 */
#include "X11TestSupport.h"
#include "XClientProcess.h"

#include "capture/DesktopGeometry.h"
#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "capture/WindowOutline.h"

#include "support/TestSupport.h"

#include <QMouseEvent>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace X11TestSupport;

// Window colours; screen pixels are compared with them as opaque ARGB values.
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Yellow = qRgb(255, 255, 0);

// Only names the suite; X11Test opens the backend and closes it again.
class X11ScreenTest : public X11Test { };

TEST_F(X11ScreenTest, GrabEqualsWhatImageMagickReads)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    // a and b overlap, so stacking order shows up in the picture; round is cut to an ellipse next,
    // so a shaped window is covered as well.
    const WindowId a = client.window(QRect(100, 120, 500, 300), qRgb(200, 30, 40));
    const WindowId b = client.window(QRect(400, 300, 600, 400), qRgb(20, 160, 90));
    const WindowId round = client.window(QRect(1300, 200, 300, 200), Yellow, true);
    client.ellipse(round);
    waitForWindows(*backend, {a, b, round});

    DesktopServices desktop = services();
    // Checks that the backend really switched read paths, so MIT-SHM and plain GetImage are each
    // compared with import.
    for (bool sharedMemory : {true, false}) {
        backend->setSharedMemoryAllowed(sharedMemory);
        EXPECT_EQ(backend->usesSharedMemory(), sharedMemory);
        Picture grabbed;
        // false grabs without the cursor drawn in.
        GrabDesktop(desktop, grabbed, false);
        const Picture imported = importRoot();
        ASSERT_FALSE(imported.isEmpty()) << "ImageMagick's import failed";
        EXPECT_TRUE(TestSupport::picturesMatch(imported, grabbed)) << (sharedMemory ? "MIT-SHM" : "GetImage");

        // A rectangle reaching off the screen: the screen part as read, the rest white.
        Picture part;
        const QRect root = imported.rect();
        // For a 1920-pixel-wide root this is x 1820..2119: 100 columns on the screen and 200
        // beyond its right edge.
        const QRect area(root.width() - 100, 50, 300, 80);
        ASSERT_TRUE(desktop.screen.grab(area, part));
        Picture expected(300, 80);
        // Only the 100 on-screen columns are copied from import; the other 200 keep what
        // Picture(300, 80) starts with, and the grab has to write the same there.
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x)
                expected.row(y)[x] = imported.constRow(50 + y)[root.width() - 100 + x];
        }
        EXPECT_TRUE(TestSupport::picturesMatch(expected, part));
    }
}

TEST_F(X11ScreenTest, RepeatedGrabsNeverChangeAPictureSomeoneStillHolds)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId first = client.window(QRect(100, 100, 300, 300), qRgb(10, 20, 30), true);
    waitForWindows(*backend, {first});
    ScreenSource &screen = services().screen;
    // The whole root, sized from import's image.
    const QRect area = importRoot().rect();

    Picture picture;
    ASSERT_TRUE(screen.grab(area, picture));
    const Picture before = picture; // a second holder of the same pixels
    // Kept to show later that the held copy's pixels were never rewritten in place.
    const QRgb *pixelsBefore = picture.constRow(0);
    const WindowId second = client.window(QRect(150, 150, 300, 300), qRgb(200, 100, 50), true);
    waitForWindows(*backend, {first, second});

    // (200, 200) lies in both windows and the later one covers it. The new grab must see the later
    // colour while the held copy keeps the old colour at the old address, so the grab used new
    // pixels instead of writing into shared ones.
    ASSERT_TRUE(screen.grab(area, picture));
    EXPECT_EQ(picture.constRow(200)[200], qRgb(200, 100, 50));
    EXPECT_EQ(before.constRow(200)[200], qRgb(10, 20, 30));
    EXPECT_EQ(before.constRow(0), pixelsBefore);

    // Held alone, the picture is grabbed into again in place.
    const QRgb *pixelsNow = picture.constRow(0);
    // Now picture is the only holder, so the grab reuses its buffer and the address stays the
    // same.
    ASSERT_TRUE(screen.grab(area, picture));
    EXPECT_EQ(picture.constRow(0), pixelsNow);
    // Reusing the buffer must still give the current screen.
    EXPECT_TRUE(TestSupport::picturesMatch(importRoot(), picture));
}

TEST_F(X11ScreenTest, GrabsPreparedAheadReadTheScreenAsItIsWhenGrabbed)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    ScreenSource &screen = services().screen;
    const QRect root = importRoot().rect();
    // Areas reaching off the screen, and empty ones, are not prepared; their grabs still work.
    const QRect areas[] = {QRect(10, 20, 701, 503), root, QRect(root.width() - 50, 0, 100, 100), QRect()};
    int shade = 40;
    for (const QRect &area : areas) {
        // Labels failures with the width of the area being checked.
        SCOPED_TRACE(area.width());
        screen.prepareGrab(area);
        // The empty area is only prepared; nothing is grabbed for it.
        if (area.isEmpty())
            continue;
        // The screen changes after preparing; the grab shows the change.
        const QRgb colour = qRgb(shade, 60, 90);
        // Each area gets its own colour (40, 80, 120 in the red channel), so a grab that still
        // showed an earlier window would not match.
        shade += 40;
        // The window spans area offsets 5..44 by 5..34, so grab pixel (10, 10) lies on it.
        const WindowId window = client.window(QRect(area.topLeft() + QPoint(5, 5), QSize(40, 30)), colour, true);
        waitForWindows(*backend, {window});
        Picture grabbed;
        ASSERT_TRUE(screen.grab(area, grabbed));
        EXPECT_EQ(grabbed.constRow(10)[10], colour);
        // Only the on-screen part can be compared; in the grabbed picture it starts at onScreen
        // minus the area's top-left. For the half-off area that is its first 50 columns.
        const QRect onScreen = area.intersected(root);
        const Picture imported = importRoot();
        ASSERT_FALSE(imported.isEmpty());
        EXPECT_TRUE(TestSupport::picturesMatch(imported.copy(onScreen),
                                               grabbed.copy(onScreen.translated(-area.topLeft()))));
    }
}

// Counts the presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// The overlay is prepared over a client window; until shown it must change neither the picture on
// screen nor which window is found at a point.
TEST_F(X11ScreenTest, ThePreparedOverlayWindowChangesNothingOnScreenUntilItShowsAndTakesClicks)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const QRgb colour = qRgb(30, 140, 220);
    const QRect clientArea(200, 150, 400, 300);
    const WindowId window = client.window(clientArea, colour, true);
    waitForWindows(*backend, {window});
    DesktopServices desktop = services();
    const Picture before = importRoot();
    ASSERT_FALSE(before.isEmpty());
    const QRect area(0, 0, 1000, 700);

    // Prepared before the overlay, which takes the same screen source in prepare.
    desktop.screen.prepareGrab(area);
    OverlayHost host;
    PressCounter counter;
    host.installEventFilter(&counter);
    host.prepare(area, desktop.screen);
    ASSERT_TRUE(host.holdsWindow());
    EXPECT_FALSE(host.isVisible());
    // Afterwards the window is unmapped again and the screen shows what it showed before.
    const QPoint inside = clientArea.center();
    // Flushes queued requests and waits, so any change the hidden overlay caused would already
    // show.
    desktop.input.sync();
    QTest::qWait(100);
    EXPECT_EQ(desktop.windows.windowAt(inside), window);
    EXPECT_TRUE(TestSupport::picturesMatch(before, importRoot()));

    // Shown, the window is on the screen and takes the pointer's clicks.
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Polls the screen until the client's colour at the point has given way to black, so the click
    // below lands on the overlay.
    ASSERT_TRUE(waitUntil([&] { return desktop.screen.pixel(inside) == qRgb(0, 0, 0); }));
    ASSERT_TRUE(desktop.input.warpPointer(inside));
    // A full press and release, of which the counter counts only the press, so exactly one is
    // expected.
    ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
    ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
    EXPECT_TRUE(waitUntil([&] { return counter.presses == 1; }));
    host.hide();
    // Once hidden, the client's colour shows at the point again.
    ASSERT_TRUE(waitUntil([&] { return desktop.screen.pixel(inside) == colour; }));
}

TEST_F(X11ScreenTest, EveryMonitorSourceAgreesOnASingleScreen)
{
    DesktopServices desktop = services();
    const std::vector<QRect> automatic = desktop.screen.monitors();
    // With one screen the automatic query finds one monitor, the size of the root window as import
    // reads it.
    ASSERT_EQ(automatic.size(), 1u);
    const Picture imported = importRoot();
    EXPECT_EQ(automatic[0], imported.rect());
    // Forces each query method in turn; each has to give the same list, and int(query) labels a
    // failure.
    for (X11MonitorQuery query : {X11MonitorQuery::RandrMonitors, X11MonitorQuery::RandrCrtcs,
             X11MonitorQuery::Xinerama, X11MonitorQuery::RootWindow}) {
        backend->setMonitorQuery(query);
        EXPECT_EQ(desktop.screen.monitors(), automatic) << int(query);
    }
}

// Two RandR 1.5 monitors on the one Xvfb screen: "main", 1920 × 1080 right of "left",
// 1280 × 1024, so a strip under "left" belongs to no monitor.
class X11TwoMonitorTest : public X11Test {
protected:
    // Needs room for both monitors side by side, 1280 + 1920 = 3200 wide and 1080 high.
    void SetUp() override
    {
        X11Test::SetUp();
        const QRect root = importRoot().rect();
        if (root.width() < 3200 || root.height() < 1080)
            GTEST_SKIP() << "needs a 3200 × 1080 screen";
        // Each geometry gives width/millimetres x height/millimetres and then the offset, so main
        // starts at x 1280.
        ASSERT_EQ(run({"--setmonitor", "main", "1920/508x1080/286+1280+0", "screen"}), 0);
        ASSERT_EQ(run({"--setmonitor", "left", "1280/338x1024/270+0+0", "none"}), 0);
        // TearDown deletes the monitors only once both were set.
        configured = true;
    }
    void TearDown() override
    {
        if (configured) {
            run({"--delmonitor", "left"});
            run({"--delmonitor", "main"});
        }
        X11Test::TearDown();
    }
    // Returns xrandr's exit status; QProcess::execute gives a negative value when xrandr cannot
    // start or crashes.
    static int run(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral("xrandr"), arguments);
    }

    bool configured = false;
};

TEST_F(X11TwoMonitorTest, DesktopAndMonitorGrabsFollowTheMonitors)
{
    DesktopServices desktop = services();
    std::vector<QRect> monitors = desktop.screen.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    // The order of the list is not fixed, so each monitor is looked up instead of indexed.
    EXPECT_TRUE(std::find(monitors.begin(), monitors.end(), QRect(1280, 0, 1920, 1080)) != monitors.end());
    EXPECT_TRUE(std::find(monitors.begin(), monitors.end(), QRect(0, 0, 1280, 1024)) != monitors.end());
    // The shared edge x = 1280 belongs to the monitor listed first.
    EXPECT_EQ(MonitorBoundsAt(monitors, QPoint(1280, 10)), monitors[0]);

    XClientProcess client;
    ASSERT_TRUE(client.started());
    // x 1000..1599 and y 900..1079: it crosses from left into main and reaches down into the strip
    // under left.
    const WindowId window = client.window(QRect(1000, 900, 600, 180), Blue, true);
    waitForWindows(*backend, {window});

    Picture picture;
    GrabDesktop(desktop, picture, false);
    // The desktop grab covers the bounding rectangle of both monitors.
    ASSERT_EQ(picture.size(), QSize(3200, 1080));
    const Picture imported = importRoot();
    Picture expected = imported;
    // The strip x 0..1279, y 1024..1079 lies on no monitor and is expected white.
    for (int y = 1024; y < 1080; ++y) {
        for (int x = 0; x < 1280; ++x)
            expected.row(y)[x] = 0xffffffffu;
    }
    EXPECT_TRUE(TestSupport::picturesMatch(expected, picture));
    // The window shows where a monitor is and is white where none is.
    EXPECT_EQ(picture.constRow(1050)[1100], 0xffffffffu);
    EXPECT_EQ(picture.constRow(1050)[1300], Blue | 0xff000000u);

    // (300, 10) is on left, so the grab is its 1280 × 1024 area; (2000, 1050) below is on main.
    ASSERT_TRUE(desktop.input.warpPointer(QPoint(300, 10)));
    Picture monitor;
    GrabMonitorAtCursor(desktop, monitor, false);
    EXPECT_TRUE(TestSupport::picturesMatch(imported.copy(QRect(0, 0, 1280, 1024)), monitor));
    ASSERT_TRUE(desktop.input.warpPointer(QPoint(2000, 1050)));
    GrabMonitorAtCursor(desktop, monitor, false);
    EXPECT_TRUE(TestSupport::picturesMatch(imported.copy(QRect(1280, 0, 1920, 1080)), monitor));
}

TEST_F(X11ScreenTest, CursorIsDrawnAtThePointerMinusItsHotSpot)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId window = client.window(QRect(400, 400, 200, 200), Blue, true);
    // The window's cursor has its hot spot at (5, 3).
    client.cursor(window, QPoint(5, 3));
    waitForWindows(*backend, {window});
    DesktopServices desktop = services();
    ASSERT_TRUE(desktop.input.warpPointer(QPoint(500, 500)));
    // Polls until the server reports both the new cursor and the warped position, since the cursor
    // changes only once the pointer is over the window.
    ASSERT_TRUE(waitUntil([&] {
        const auto cursor = desktop.screen.cursor();
        return cursor && cursor->hotSpot == QPoint(5, 3) && cursor->position == QPoint(500, 500);
    }));

    QPoint cursorDrawPos;
    Picture plain, withCursor;
    GrabDesktop(desktop, plain, false);
    GrabDesktop(desktop, withCursor, true, &cursorDrawPos);
    // The pointer minus the hot spot: (500 − 5, 500 − 3) = (495, 497).
    EXPECT_EQ(cursorDrawPos, QPoint(495, 497));
    const QRgb red = qRgb(255, 0, 0);
    // The 16 × 16 red square covers exactly (495, 497) .. (510, 512).
    for (int y = 490; y < 520; ++y) {
        for (int x = 490; x < 520; ++x) {
            const bool inside = x >= 495 && x < 511 && y >= 497 && y < 513;
            ASSERT_EQ(withCursor.constRow(y)[x], inside ? red : (Blue | 0xff000000u)) << x << "," << y;
            // The grab without the cursor shows only the window there.
            ASSERT_EQ(plain.constRow(y)[x], Blue | 0xff000000u);
        }
    }
}

TEST_F(X11ScreenTest, ShapedWindowIsCutOutAlongItsShape)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId backdrop = client.window(QRect(200, 200, 700, 500), Blue);
    const QRect requested(300, 260, 400, 300);
    const WindowId round = client.window(requested, Yellow);
    client.ellipse(round);
    // The snapshot supplies the outline's window data and the frame extents used below.
    const WindowSnapshot snapshot = waitForWindows(*backend, {backdrop, round});

    DesktopServices desktop = services();
    Picture frozen;
    GrabDesktop(desktop, frozen, false);
    const QRect desktopRect = virtualDesktopRect(desktop.screen.monitors());
    const TMyWinObject outline = BuildWindowOutline(snapshot, round, true, desktopRect);
    ASSERT_FALSE(outline.Bounds.isEmpty());
    const WindowNode *node = snapshot.find(round);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->shaped);
    // A window manager may have framed it; the client sits inside the decorations.
    const QRect bounds(node->bounds.topLeft() + QPoint(node->frameExtents.left(), node->frameExtents.top()),
        requested.size());

    for (const CutOutSettings settings : {CutOutSettings {}, CutOutSettings {true, false, true}}) {
        const CapturedPicture captured = CutOutByOutline(frozen, outline.Outline, outline.Bounds, settings);
        const Picture &result = captured.picture;
        // The fill colour for these settings, as an opaque ARGB value to compare with pixels.
        const QRgb outside = cutOutFillColor(settings) | 0xff000000u;
        // Inside the client's rectangle: yellow inside the ellipse, the fill colour outside it
        // (the blue backdrop never shows through).
        const QRegion ellipse(bounds.adjusted(1, 1, -1, -1), QRegion::Ellipse);
        int insideCount = 0, outsideCount = 0;
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            for (int x = bounds.left(); x <= bounds.right(); ++x) {
                // Desktop coordinates to result coordinates: minus the desktop origin, then minus
                // the outline's bounds.
                const QPoint local = QPoint(x, y) - desktopRect.topLeft() - outline.Bounds.topLeft();
                const QRgb pixel = result.constRow(local.y())[local.x()];
                ASSERT_NE(pixel, Blue | 0xff000000u) << x << "," << y;
                // Pixels on the outline's rim that are outside the shrunken ellipse are not
                // checked at all.
                if (ellipse.contains(QPoint(x, y))) {
                    ASSERT_EQ(pixel, Yellow | 0xff000000u) << x << "," << y;
                    ++insideCount;
                } else if (!outline.Outline.contains(QPoint(x, y) - desktopRect.topLeft())) {
                    ASSERT_EQ(pixel, outside) << x << "," << y;
                    ++outsideCount;
                }
            }
        }
        // The ellipse in a 400 × 300 client covers about π·199·149 ≈ 93000 pixels, leaving about
        // 27000 in the corners, so the thresholds leave room for edge rounding.
        EXPECT_GT(insideCount, 80000);
        EXPECT_GT(outsideCount, 20000);
        // The result also carries the fill colour as its key colour, for the settings that made
        // it.
        EXPECT_TRUE(captured.shape.outlineValid);
        EXPECT_EQ(captured.shape.keyColor, cutOutFillColor(settings));
    }
}

TEST_F(X11ScreenTest, SinglePixelsAreWrittenOverWindowsAndReadBack)
{
    XClientProcess client;
    ASSERT_TRUE(client.started());
    const WindowId window = client.window(QRect(50, 50, 100, 100), Blue, true);
    waitForWindows(*backend, {window});
    ScreenSource &screen = services().screen;
    const QRgb marker = qRgb(177, 137, 159);
    // Written over the blue window and read back; the neighbouring pixel must keep the window's
    // colour.
    ASSERT_TRUE(screen.setPixel(QPoint(70, 90), marker));
    EXPECT_EQ(screen.pixel(QPoint(70, 90)), marker | 0xff000000u);
    EXPECT_EQ(screen.pixel(QPoint(71, 90)), Blue | 0xff000000u);
    // A point off the screen reads as no value, and a write there fails.
    EXPECT_FALSE(screen.pixel(QPoint(-1, 5)).has_value());
    EXPECT_FALSE(screen.setPixel(QPoint(100000, 5), marker));
}

} // namespace
