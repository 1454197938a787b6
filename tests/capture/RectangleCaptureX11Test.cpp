// The rectangle capture on a real X server: a window shows a known picture, the overlay freezes
// the screen through the X11 backend, XTest drags the band, and the capture must hold exactly
// the pixels of the picture under the band.
//
// With QUORBEL_SCREENSHOTS set to a folder, the test leaves screenshots of the overlay in use
// there.

#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "capture/TRectangleCapture.h"
#include "effects/TMyMultilineInput.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include "support/PictureWindow.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::PictureWindow;
using TestSupport::waitUntil;

class RectangleCaptureX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = X11Desktop::open();
        ASSERT_TRUE(backend) << "no X server";
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORBEL_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        DesktopServices desktop = backend->services();
        Picture shot;
        GrabDesktop(desktop, shot, false);
        shot.image().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The pointer goes there through XTest, and the overlay has seen it arrive.
    void moveTo(TRectangleCapture &overlay, QPoint point)
    {
        DesktopServices desktop = backend->services();
        ASSERT_TRUE(desktop.input.movePointer(point));
        desktop.input.sync();
        ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == point || !overlay.isVisible(); }));
    }

    // Shows the overlay as the controller does: frozen desktop first, then modal and armed.
    void open(TRectangleCapture &overlay)
    {
        DesktopServices desktop = backend->services();
        GrabDesktop(desktop, overlay.frozenDesktop(), settings.DisplayMouseCursor, &overlay.cursorDrawPos());
        overlay.show();
        ASSERT_TRUE(waitUntil([&] { return overlay.armed(); }));
        QTest::qWait(100);
    }

    std::unique_ptr<X11Desktop> backend;
    TProgramSettings settings;
};

TEST_F(RectangleCaptureX11Test, DraggedBandCapturesExactlyThePixelsBeneath)
{
    const QPoint origin(300, 200);
    const Picture pattern = TestSupport::patternPicture(640, 480);
    PictureWindow shown(pattern, origin);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    DesktopServices desktop = backend->services();
    // The picture is on screen before the capture starts.
    ASSERT_TRUE(waitUntil([&] {
        Picture check;
        GrabDesktop(desktop, check, false);
        return check.copy(QRect(origin, pattern.size())) == pattern.copy(pattern.rect());
    }));
    ASSERT_TRUE(desktop.input.movePointer(QPoint(900, 600)));

    TRectangleCapture overlay(desktop, settings, desktop.screen.monitors().front());
    open(overlay);
    moveTo(overlay, QPoint(700, 500));
    screenshot(QStringLiteral("rectangle-crosshair"));

    // Drag up and to the left, from (700, 500) to (420, 260): 281 × 241 with both corners.
    ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return overlay.anchor().has_value(); }));
    moveTo(overlay, QPoint(560, 380));
    moveTo(overlay, QPoint(420, 260));
    screenshot(QStringLiteral("rectangle-band"));
    // On screen, once the overlay has painted: the band's corner inverted in green and blue,
    // the label white.
    ASSERT_TRUE(overlay.sizeLabelRect());
    const QRect label = *overlay.sizeLabelRect();
    const QRgb corner = pattern.constRow(260 - origin.y())[420 - origin.x()];
    Picture onScreen;
    const auto painted = [&] {
        GrabDesktop(desktop, onScreen, false);
        return (onScreen.constRow(260)[420] & 0xffffff) == ((corner ^ 0xffffu) & 0xffffff)
            && (onScreen.constRow(label.top())[label.left()] & 0xffffff) == 0xffffffu;
    };
    EXPECT_TRUE(waitUntil(painted)) << "corner " << std::hex << onScreen.constRow(260)[420] << ", label "
                                    << onScreen.constRow(label.top())[label.left()];

    ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
    ASSERT_TRUE(overlay.result());
    EXPECT_TRUE(
        TestSupport::picturesMatch(pattern.copy(QRect(QPoint(120, 60), QSize(281, 241))), overlay.result()->picture));
}

TEST_F(RectangleCaptureX11Test, KeysAndTwoPointSelectionOnTheRealPointer)
{
    const QPoint origin(100, 100);
    const Picture pattern = TestSupport::patternPicture(300, 300);
    PictureWindow shown(pattern, origin);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    QTest::qWait(200);
    DesktopServices desktop = backend->services();
    ASSERT_TRUE(desktop.input.movePointer(QPoint(150, 150)));

    TRectangleCapture overlay(desktop, settings, desktop.screen.monitors().front());
    open(overlay);
    moveTo(overlay, QPoint(150, 150));
    // A click without moving sets the anchor only; the arrow keys move the real pointer.
    ASSERT_TRUE(desktop.input.click(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return overlay.anchor().has_value(); }));
    QTest::qWait(50);
    EXPECT_TRUE(overlay.isVisible());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&overlay, Qt::Key_Right);
    QTest::keyClick(&overlay, Qt::Key_Down);
    EXPECT_EQ(desktop.input.pointerPosition(), QPoint(154, 151));
    QTest::keyClick(&overlay, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
    ASSERT_TRUE(overlay.result());
    EXPECT_TRUE(TestSupport::picturesMatch(pattern.copy(QRect(50, 50, 5, 2)), overlay.result()->picture));
}

TEST_F(RectangleCaptureX11Test, CaptionDialogComesUpAboveTheOverlay)
{
    settings.UseCaption = true;
    DesktopServices desktop = backend->services();
    ASSERT_TRUE(desktop.input.movePointer(QPoint(400, 400)));
    TRectangleCapture overlay(desktop, settings, desktop.screen.monitors().front());
    open(overlay);
    moveTo(overlay, QPoint(400, 400));
    ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
    moveTo(overlay, QPoint(600, 500));

    WindowId atDialog;
    WindowId dialogWindow;
    Picture dialogOnScreen, dialogDrawn;
    QTimer::singleShot(0, [&] {
        auto waitForDialog = std::make_shared<std::function<void()>>();
        *waitForDialog = [&, waitForDialog] {
            auto *dialog = qobject_cast<TMyMultilineInput *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                QTimer::singleShot(20, *waitForDialog);
                return;
            }
            QTest::qWait(300);
            screenshot(QStringLiteral("rectangle-caption"));
            dialogWindow = WindowId::fromWId(dialog->winId());
            atDialog = desktop.windows.windowAt(dialog->mapToGlobal(dialog->rect().center()));
            // What the screen shows where the dialog is, against what the dialog draws.
            Picture screen;
            GrabDesktop(desktop, screen, false);
            const QRect top(dialog->mapToGlobal(QPoint(0, 0)), QSize(dialog->width(), 20));
            dialogOnScreen = screen.copy(top);
            dialogDrawn = Picture(dialog->grab(QRect(QPoint(0, 0), top.size())).toImage());
            dialog->memo()->setPlainText(QStringLiteral("X11"));
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        };
        (*waitForDialog)();
    });
    ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }, 10000));
    ASSERT_TRUE(overlay.result());
    EXPECT_TRUE(dialogWindow);
    // The dialog is on screen above the overlay that covers it, and has the keyboard.
    EXPECT_EQ(atDialog, dialogWindow);
    EXPECT_TRUE(TestSupport::picturesMatch(dialogDrawn, dialogOnScreen));
    EXPECT_EQ(overlay.result()->caption, QStringLiteral("X11"));
    EXPECT_GT(overlay.result()->picture.height(), 101);
}

// Two captures in the window the controller keeps: each shows its own frozen desktop (a stale
// frame from the last capture would show the first picture) and captures from it.
TEST_F(RectangleCaptureX11Test, KeptWindowShowsEachCaptureItsOwnDesktop)
{
    OverlayHost host;
    DesktopServices desktop = backend->services();
    const QPoint origin(700, 350);
    WId kept = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Picture pattern = TestSupport::patternPicture(400, 300);
        if (round == 1)
            pattern.mutableImage().invertPixels();
        auto shown = std::make_unique<PictureWindow>(pattern, origin);
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
        ASSERT_TRUE(waitUntil([&] {
            Picture check;
            GrabDesktop(desktop, check, false);
            return check.copy(QRect(origin, pattern.size())) == pattern.copy(pattern.rect());
        }));
        ASSERT_TRUE(desktop.input.movePointer(QPoint(1500, 900)));

        TRectangleCapture overlay(desktop, settings, desktop.screen.monitors().front());
        overlay.showInHost(host);
        open(overlay);
        if (round == 1) {
            EXPECT_EQ(host.winId(), kept);
        }
        kept = host.winId();
        // The window beneath goes; the overlay still shows the picture, frozen.
        shown.reset();
        QTest::qWait(100);
        Picture onScreen;
        GrabDesktop(desktop, onScreen, false);
        EXPECT_TRUE(TestSupport::picturesMatch(pattern, onScreen.copy(QRect(origin, pattern.size()))));
        screenshot(QStringLiteral("rectangle-kept-window-%1").arg(round));

        moveTo(overlay, QPoint(750, 400));
        ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
        desktop.input.sync();
        ASSERT_TRUE(waitUntil([&] { return overlay.anchor().has_value(); }));
        moveTo(overlay, QPoint(850, 480));
        ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
        desktop.input.sync();
        ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
        EXPECT_FALSE(host.isVisible());
        ASSERT_TRUE(overlay.result());
        EXPECT_TRUE(TestSupport::picturesMatch(pattern.copy(QRect(50, 50, 101, 81)), overlay.result()->picture));
    }
}

} // namespace
