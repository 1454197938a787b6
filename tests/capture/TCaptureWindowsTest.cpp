/*
 * Drives the window-capture overlay over a fake desktop holding a framed dialog with a button and
 * a narrow control inside it, an elliptical window and a window running off the desktop, and
 * checks the outline, the repainting and the picture a click produces. The fixture's show() runs
 * the factory, so the candidate map is built before the overlay appears. The overlay type used
 * here unions every painted region so repaint extent can be checked. Tests outline by moving the
 * pointer first, since a click captures the last outline, and read the outcome from the accepted
 * and rejected counts together with result().
 */
#include "capture/RegionFrame.h"
#include "capture/TCaptureWindows.h"
#include "effects/TMyMultilineInput.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"

#include "OverlayFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The overlay, noting which areas each paint covered.
class WatchedWindowsCapture : public TCaptureWindows {
public:
    using TCaptureWindows::TCaptureWindows;
    // Union of every region passed to paintEvent since a test last cleared it; tests reset it
    // before a move to see exactly what that move repainted.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Added to, not replaced, so every paint event after a reset ends up in the union, however
        // many a single move causes.
        painted += event->region();
        TCaptureWindows::paintEvent(event);
    }
};

class TCaptureWindowsTest : public OverlayFixture<WatchedWindowsCapture> {
protected:
    TCaptureWindowsTest()
    {
        // (5,5) lies outside every window added below, so the overlay opens with no candidate
        // outlined.
        fake.setPointer(QPoint(5, 5));
        FakeDesktop::Window window;
        window.bounds = QRect(100, 100, 400, 300);
        // The 24-pixel top extent is the title bar: points at y 100 to 123 fall on the dialog
        // itself rather than on any child, which the tests use to pick the whole dialog.
        window.frameExtents = QMargins(1, 24, 1, 1);
        dialog = fake.addWindow(window);
        // A child of the dialog, so over its rectangle the button, not the dialog, is the
        // candidate.
        button = fake.addWindow(QRect(150, 200, 80, 30), dialog);
        // Eight pixels wide, between the sample columns at 300 and 310.
        narrow = fake.addWindow(QRect(301, 135, 8, 200), dialog);
        FakeDesktop::Window skinned;
        skinned.bounds = QRect(550, 50, 200, 120);
        // The ellipse is in the window's own coordinates and fills its 200×120 bounds, so the
        // window's corners are not part of it.
        skinned.shape = QRegion(QRect(0, 0, 200, 120), QRegion::Ellipse);
        round = fake.addWindow(skinned);
        // Hangs off the right and bottom edges.
        hanging = fake.addWindow(QRect(700, 500, 300, 200));
        // Off so that captured pictures can be compared with the frozen screen pixel for pixel.
        settings.UseWatermark = false;
    }

    // Creates the overlay as the controller does (map first, then the grab), shows it and
    // waits until it has armed.
    void open()
    {
        show([&] { return std::make_unique<WatchedWindowsCapture>(desktop, settings); });
        QApplication::processEvents();
    }

    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        // Moving first matters: the click captures whatever the last move outlined, as the
        // narrow-control test shows.
        moveTo(p);
        QTest::mouseClick(overlay.get(), button, Qt::NoModifier, p);
    }

    WindowId current() const
    {
        // An empty WindowId stands for no outline, so tests can compare ids without checking for
        // null first.
        return overlay->currentCandidate() ? overlay->currentCandidate()->Handle : WindowId();
    }
    // True only after exactly one accepted close that left a result; the rejected counterpart
    // below also demands that no result exists.
    bool closedWithResult() const { return accepted->count() == 1 && overlay->result().has_value(); }
    bool closedWithoutResult() const { return rejected->count() == 1 && !overlay->result(); }

    WindowId dialog, button, narrow, round, hanging;
};

TEST_F(TCaptureWindowsTest, MapIsBuiltBeforeShowingAndNeverHoldsTheOverlay)
{
    open();
    EXPECT_EQ(overlay->windowTitle(), QStringLiteral("捕捉窗口"));
    EXPECT_EQ(overlay->cursor().shape(), Qt::PointingHandCursor);
    // Five windows were added; the narrow control is never met by the sampling, leaving dialog,
    // button, round and hanging.
    EXPECT_EQ(overlay->candidates().candidates().size(), 4u);
    EXPECT_FALSE(overlay->candidates().candidate(overlay->windowId()));
    // Over no window at all, nothing is outlined.
    EXPECT_EQ(overlay->currentCandidate(), nullptr);
}

TEST_F(TCaptureWindowsTest, RedFrameFollowsThePointerFromControlToDialog)
{
    open();
    moveTo(QPoint(160, 210));
    EXPECT_EQ(current(), button);
    // A four-pixel band inside the button's edges: x 150 to 153 and 226 to 229, rows 200 to 203
    // and 226 to 229.
    EXPECT_EQ(overlay->currentFrame(), frameRegion(QRegion(150, 200, 80, 30), 4, 4));

    QImage shown = overlay->grab().toImage();
    EXPECT_EQ(shown.pixel(150, 200), qRgb(255, 0, 0));
    // (229,229) is the button's last pixel, 150+80-1 and 200+30-1; (153,215) is the inner edge of
    // the left strip, while (154,215) just inside and (149,215) just outside show the frozen
    // screen.
    EXPECT_EQ(shown.pixel(229, 229), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(153, 215), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(154, 215), screen.image().pixel(154, 215));
    EXPECT_EQ(shown.pixel(149, 215), screen.image().pixel(149, 215));

    // Over the title bar: the whole dialog.
    moveTo(QPoint(300, 110));
    EXPECT_EQ(current(), dialog);
    shown = overlay->grab().toImage();
    EXPECT_EQ(shown.pixel(100, 100), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(499, 399), qRgb(255, 0, 0));
    // The button's old frame is gone once the dialog is outlined, so inside the dialog the screen
    // shows again.
    EXPECT_EQ(shown.pixel(150, 200), screen.image().pixel(150, 200));
}

TEST_F(TCaptureWindowsTest, MovingTheFrameRepaintsOnlyTheOldAndNewFrames)
{
    open();
    moveTo(QPoint(160, 210));
    QApplication::processEvents();
    overlay->painted = QRegion();
    moveTo(QPoint(300, 110));
    QApplication::processEvents();
    const QRegion oldFrame = frameRegion(QRegion(150, 200, 80, 30), 4, 4);
    const QRegion newFrame = frameRegion(QRegion(100, 100, 400, 300), 4, 4);
    // Intersecting and comparing checks that each frame was repainted in full, while painted may
    // hold more.
    EXPECT_TRUE(overlay->painted.intersected(oldFrame) == oldFrame);
    EXPECT_TRUE(overlay->painted.intersected(newFrame) == newFrame);
    // Nowhere near the whole desktop: the inside of the dialog was not repainted.
    EXPECT_FALSE(overlay->painted.contains(QPoint(300, 300)));

    // The same candidate again, or a spot offering none: nothing to repaint.
    overlay->painted = QRegion();
    // (310,120) is still in the title bar, so the dialog stays the candidate; (20,20) is over no
    // window, which leaves the last outline in place instead of clearing it.
    moveTo(QPoint(310, 120));
    moveTo(QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(overlay->painted.isEmpty());
    EXPECT_EQ(current(), dialog);
}

TEST_F(TCaptureWindowsTest, ClickCapturesTheControl)
{
    open();
    click(QPoint(160, 210));
    ASSERT_TRUE(closedWithResult());
    // The picture is the frozen screen under the button's bounds, without the red frame.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(150, 200, 80, 30)), overlay->result()->picture));
    // The red frame is only on the overlay.
    EXPECT_EQ(overlay->result()->shape.keyColor, qRgb(255, 255, 255));
    // The outline is moved to picture coordinates: the button's region at (150,200) becomes
    // (0,0,80,30).
    EXPECT_TRUE(overlay->result()->shape.outlineValid);
    EXPECT_EQ(overlay->result()->shape.outline, QRegion(0, 0, 80, 30));
    EXPECT_EQ(overlay->result()->shape.frame, QRect(0, 0, 80, 30));
}

TEST_F(TCaptureWindowsTest, NarrowControlNoSampleHitLeavesThePreviousCandidate)
{
    open();
    moveTo(QPoint(160, 210));
    // (304,250) is on the narrow control, which is no candidate, so the button outlined by the
    // previous move stays current and the click below captures it.
    moveTo(QPoint(304, 250));
    EXPECT_EQ(current(), button);
    click(QPoint(304, 250));
    ASSERT_TRUE(closedWithResult());
    EXPECT_EQ(overlay->result()->picture.size(), QSize(80, 30));
}

TEST_F(TCaptureWindowsTest, ShapedWindowIsCutAlongItsShape)
{
    struct Case {
        bool effects;
        QRgb outside;
    } cases[] = {{false, qRgb(255, 255, 255)}, {true, qRgb(17, 77, 177)}};
    for (const Case &c : cases) {
        // A tear alone would change the picture's edges; the fill is what is looked at here.
        settings.UseEffects = c.effects;
        settings.UseTornEdge = c.effects;
        settings.TornEdgeSize = 0;
        settings.UseDropShadow = false;
        open();
        click(QPoint(650, 110));
        ASSERT_TRUE(closedWithResult());
        const Picture &result = overlay->result()->picture;
        // The picture keeps the window's full 200×120 bounds; only pixels outside the ellipse
        // change.
        ASSERT_EQ(result.size(), QSize(200, 120));
        EXPECT_EQ(overlay->result()->shape.keyColor, c.outside);
        const QRegion shape(QRect(0, 0, 200, 120), QRegion::Ellipse);
        EXPECT_EQ(overlay->result()->shape.outline, shape);
        // Every third pixel each way, 67 columns by 40 rows, is enough to catch a wrong fill
        // without checking all 24,000.
        for (int y = 0; y < 120; y += 3) {
            for (int x = 0; x < 200; x += 3) {
                const QRgb expected
                    = shape.contains(QPoint(x, y)) ? screen.image().pixel(550 + x, 50 + y) : c.outside;
                ASSERT_EQ(result.image().pixel(x, y), expected) << x << "," << y;
            }
        }
        // Drops this case's overlay so the next open() starts fresh with the changed settings.
        overlay.reset();
    }
}

TEST_F(TCaptureWindowsTest, WindowHangingOffTheDesktopIsCapturedUpToItsEdge)
{
    open();
    click(QPoint(750, 550));
    ASSERT_TRUE(closedWithResult());
    // The window spans x 700 to 999 and y 500 to 699; only 700 to 799 by 500 to 599 is on the
    // desktop, giving 100×100.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(700, 500, 100, 100)), overlay->result()->picture));
}

TEST_F(TCaptureWindowsTest, RightReleaseAndEscapeCancelOtherKeysDoNothing)
{
    open();
    moveTo(QPoint(160, 210));
    // None of these keys confirms or cancels while the button is outlined.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Left, Qt::Key_A})
        QTest::keyClick(overlay.get(), key);
    EXPECT_TRUE(stillOpen());
    QTest::keyClick(overlay.get(), Qt::Key_Escape);
    EXPECT_TRUE(closedWithoutResult());

    open();
    moveTo(QPoint(160, 210));
    // A right click cancels even with a candidate outlined.
    click(QPoint(160, 210), Qt::RightButton);
    EXPECT_TRUE(closedWithoutResult());

    // A left click over nothing, before any outline, does nothing either.
    fake.setPointer(QPoint(5, 5));
    open();
    click(QPoint(20, 20));
    EXPECT_TRUE(stillOpen());
}

TEST_F(TCaptureWindowsTest, CaptionIsAskedBeforeThePictureIsCutOut)
{
    settings.UseCaption = true;
    open();
    moveTo(QPoint(300, 110));
    bool resultBeforeAnswer = true;
    // The callback runs when the caption dialog appears, so it sees the overlay while the question
    // is pending, then answers it.
    whenShown<TMyMultilineInput>([&](TMyMultilineInput *dialog) {
        resultBeforeAnswer = overlay->result().has_value();
        dialog->memo()->setPlainText(QStringLiteral("对话框"));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    });
    click(QPoint(300, 110));
    ASSERT_TRUE(closedWithResult());
    EXPECT_FALSE(resultBeforeAnswer);
    EXPECT_EQ(overlay->result()->caption, QStringLiteral("对话框"));
    // The caption bar makes the picture taller than the dialog.
    EXPECT_EQ(overlay->result()->picture.width(), 400);
    // Width stays the dialog's 400 while the caption bar adds height.
    EXPECT_GT(overlay->result()->picture.height(), 300);
}

TEST_F(TCaptureWindowsTest, WindowGoneAfterTheMapWasBuiltIsStillOffered)
{
    open();
    // Removing the window after the map was built changes nothing: the click still finds the
    // button in the map and cuts its pixels from the frozen screen.
    fake.removeWindow(button);
    click(QPoint(160, 210));
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(150, 200, 80, 30)), overlay->result()->picture));
}

} // namespace
