/*
 * Tests CaptureController and CommandRunner against a fake desktop and a fake sound service:
 * capture modes, destinations, the delay before capture, hotkeys, refusals while the program is
 * busy, and desktops that show no other windows. The fixture gives the controller a CaptureHost
 * whose callbacks count their calls. It replaces sleeping, taking the foreground, showing the
 * modal editor and showing a refusal with recorders, so each run finishes synchronously and can be
 * checked afterwards. Modes that need an overlay are wired per test to a ClosingOverlay, which
 * rejects as soon as its event loop starts and hands back a chosen picture or none.
 */
#include "app/CaptureController.h"
#include "app/CommandRunner.h"
#include "app/EditorFactory.h"
#include "capture/CaptureOverlay.h"
#include "common/BusyFlag.h"
#include "editor/TMainWin.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeSoundService.h"
#include "settings/TProgramSettings.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Sound = FakeSoundService::Sound;

// An overlay that closes by itself right after it is shown, as a user who pressed Esc; it hands
// on what `capture` gives, if anything.
class ClosingOverlay : public CaptureOverlay {
public:
    // Arms immediately and is kept off screen, so exec can run in a test without a visible window.
    explicit ClosingOverlay(DesktopServices &desktop,
        std::function<std::optional<CapturedPicture>(CaptureOverlay &)> capture = {})
        : CaptureOverlay(desktop, Arming::Immediately), m_capture(std::move(capture))
    {
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    int exec() override
    {
        // Queued with zero delay, the reject runs inside exec's own event loop and closes the
        // dialog as Esc would.
        QTimer::singleShot(0, this, [this] { reject(); });
        return CaptureOverlay::exec();
    }
    std::optional<CapturedPicture> takeCapture() override
    {
        // Without a callback it yields nothing, the same as a cancelled capture.
        return m_capture ? m_capture(*this) : std::nullopt;
    }

private:
    std::function<std::optional<CapturedPicture>(CaptureOverlay &)> m_capture;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No delay, sounds on, a fixed 150 DPI instead of the screen's, and destination 1, which
        // the first test shows is the clipboard.
        settings.DelayBeforeCapture = 0;
        settings.AudioNotification = true;
        settings.UseScreenDPI = false;
        settings.DPI = 150;
        settings.CaptureDestination = 1;
        // A 1920 × 1080 patterned screen at the origin, with the pointer at (500, 500); the
        // overlay test expects to be handed that point.
        screen = TestSupport::patternPicture(1920, 1080);
        desktop.setScreen(screen, QPoint(0, 0));
        desktop.setPointer(QPoint(500, 500));
        // The panel is shown off screen so that tests can see whether the controller hides it and
        // brings it back.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.resize(213, 52);
        panel.show();

        CaptureHost host;
        host.panel = &panel;
        // Each host callback counts its calls; showPanel also shows the panel.
        host.showPanel = [this] { ++panelShows; panel.show(); };
        host.loadCustomCursors = [this] { ++cursorLoads; };
        host.scheduleWorkingSetTrim = [this] { ++trims; };
        host.applySkin = [] {};
        // Switching also sets destination 0, so the controller reads the editor destination from
        // the settings afterwards.
        host.switchToEditorDestination = [this] {
            ++switchedToEditor;
            settings.CaptureDestination = 0;
        };
        controller = std::make_unique<CaptureController>(desktop.services(), sound, settings, busy, editors, host);
        // Records waits instead of sleeping, so a three-second delay costs nothing and the waits
        // can be summed.
        controller->sleep = [this](int ms) { sleeps.push_back(ms); };
        controller->claimForeground = [this] { ++claims; };
        // Keeps the picture and shape the editor receives and checks that the program is busy and
        // the panel hidden while the editor is up; duringEditor lets a test act at that moment.
        controller->showEditorModal = [this](TMainWin &editor) {
            shownInEditor = editor.document().picture();
            shownShape = editor.document().shape();
            EXPECT_TRUE(busy.isBusy());
            EXPECT_FALSE(panel.isVisible());
            if (duringEditor)
                duringEditor(editor);
        };
        // Checks that the refusal text is the controller's fixed message; duringRefusal lets a
        // test act while the refusal is up.
        controller->showRefusal = [this](QWidget *, const QString &text) {
            ++refusals;
            EXPECT_EQ(text, CaptureController::refusalMessage());
            if (duringRefusal)
                duringRefusal();
        };
    }

    QImage clipboardImage() const { return QGuiApplication::clipboard()->image(); }

    TProgramSettings settings;
    BusyFlag busy;
    FakeDesktop desktop;
    FakeSoundService sound{true};
    // Editors are made for a 1920 × 1080 work area.
    EditorFactory editors{settings, busy, [] { return QRect(0, 0, 1920, 1080); }};
    QWidget panel;
    Picture screen;
    std::unique_ptr<CaptureController> controller;

    std::vector<int> sleeps;
    int claims = 0, panelShows = 0, cursorLoads = 0, trims = 0, switchedToEditor = 0, refusals = 0;
    Picture shownInEditor;
    PictureShape shownShape;
    std::function<void(TMainWin &)> duringEditor;
    std::function<void()> duringRefusal;
};

TEST_F(ControllerTest, FullScreenToTheClipboardKeepsTheForegroundWhereItWas)
{
    // Another program is in front and the clipboard holds text; after the capture the image must
    // replace that text.
    const WindowId other = desktop.addWindow(QRect(100, 100, 400, 300));
    desktop.setForeground(other);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));

    controller->runCommand(5);

    const QImage image = clipboardImage();
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    EXPECT_TRUE(TestSupport::picturesMatch(screen, Picture(image)));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // No synthetic click for the clipboard; the other program is asked back to the front.
    EXPECT_EQ(claims, 0);
    EXPECT_EQ(controller->previousForeground().value, other.value);
    EXPECT_EQ(desktop.activationRequests(), 1);
    // Idle again, with the panel back.
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(controller->CaptureEditor(), nullptr);
    EXPECT_TRUE(controller->directCapture());
    EXPECT_EQ(sound.played(), (std::vector<Sound>{{Sound::Kind::Click, 0, 0}}));
    EXPECT_GE(cursorLoads, 1);
    EXPECT_GE(trims, 1);
}

TEST_F(ControllerTest, FullScreenTakesOnlyTheMonitorUnderThePointer)
{
    desktop.setMonitors({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    // The pointer at x 2500 lies on the second monitor, which starts at x 1920, so only its 1280 ×
    // 1024 are taken.
    desktop.setPointer(QPoint(2500, 40));
    controller->runCommand(5);
    EXPECT_EQ(clipboardImage().size(), QSize(1280, 1024));
}

TEST_F(ControllerTest, EditorDestinationClaimsTheForegroundAndShowsTheCapture)
{
    settings.CaptureDestination = 0;
    controller->runCommand(5);
    // The editor destination takes the foreground once; the picture arrives without alpha at the
    // settings' 150 DPI.
    EXPECT_EQ(claims, 1);
    ASSERT_EQ(shownInEditor.size(), QSize(1920, 1080));
    EXPECT_FALSE(shownInEditor.hasAlpha());
    EXPECT_EQ(shownInEditor.dpiX(), 150);
    EXPECT_EQ(shownInEditor.dpiY(), 150);
    EXPECT_EQ(controller->CaptureEditor(), nullptr);
    EXPECT_FALSE(busy.isBusy());
}

TEST_F(ControllerTest, ActiveWindowIsCutOutOrTheMonitorWithoutOne)
{
    settings.CaptureDestination = 0;
    const WindowId window = desktop.addWindow(QRect(100, 120, 400, 300));
    desktop.setForeground(window);
    controller->runCommand(1);
    ASSERT_EQ(shownInEditor.size(), QSize(400, 300));
    // The editor's copy has 150 DPI while the screen keeps its own, so the DPI is set back before
    // the pixels are compared.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(100, 120, 400, 300)), [&] {
        Picture expected = shownInEditor;
        expected.setDpi(screen.dpiX(), screen.dpiY());
        return expected;
    }()));
    EXPECT_TRUE(shownShape.outlineValid);

    // Only the desktop in front: the monitor under the pointer.
    desktop.setForeground(WindowId());
    controller->runCommand(1);
    EXPECT_EQ(shownInEditor.size(), QSize(1920, 1080));
}

TEST_F(ControllerTest, DelayCountsDownWithBeepsOnlyWhenLongerThanOneSecond)
{
    // Each case gives the delay in seconds, whether sounds are on, and the sounds expected; a
    // 3-second delay with sounds gives three beeps before the click, and with sounds off gives
    // nothing.
    const struct {
        int delay;
        bool audio;
        std::vector<Sound> heard;
    } cases[] = {
        {0, true, {{Sound::Kind::Click, 0, 0}}},
        {1, true, {{Sound::Kind::Click, 0, 0}}},
        {3, true,
         {{Sound::Kind::Beep, 1000, 200}, {Sound::Kind::Beep, 1000, 200}, {Sound::Kind::Beep, 1500, 200},
          {Sound::Kind::Click, 0, 0}}},
        {3, false, {}},
    };
    for (const auto &c : cases) {
        settings.DelayBeforeCapture = c.delay;
        settings.AudioNotification = c.audio;
        sound.clear();
        sleeps.clear();
        controller->runCommand(5);
        EXPECT_EQ(sound.played(), c.heard) << c.delay;
        int waited = 0;
        for (int ms : sleeps)
            waited += ms;
        // The panel's own pause (50 + 200 ms) and the delay itself.
        const int delayMs = c.delay <= 0 ? 0 : (c.delay > 1 && c.audio ? c.delay * 800 + 100 : c.delay * 1000);
        EXPECT_EQ(waited, 250 + delayMs) << c.delay;
    }
}

TEST_F(ControllerTest, HotkeyWhileTheEditorShowsACaptureIsRefusedOnce)
{
    settings.CaptureDestination = 0;
    int editorsShown = 0;
    duringEditor = [&](TMainWin &) {
        ++editorsShown;
        // Pressed while the editor is modal; qWaitFor runs the event loop so the hotkey timer can
        // fire and show the refusal.
        controller->hotkeyPressed(5);
        // The refusal comes from the hotkey timer; a loaded machine may take longer than usual.
        EXPECT_TRUE(QTest::qWaitFor([&] { return refusals >= 1; }, 5000));
        EXPECT_EQ(refusals, 1);
        // A second press after the message closed refuses again.
        controller->hotkeyPressed(3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return refusals >= 2; }, 5000));
        EXPECT_EQ(refusals, 2);
    };
    // Presses while the message is up stack nothing.
    duringRefusal = [&] {
        // Runs inside each refusal. Two more presses with the event loop turning must add no
        // refusal, because the count is still exactly 1 after the first one closes.
        EXPECT_TRUE(controller->RefusalShown());
        controller->hotkeyPressed(5);
        QTest::qWait(80);
        controller->hotkeyPressed(5);
        QTest::qWait(80);
    };
    // The capture opens the editor once; both refusals and all the presses happen inside it, and
    // the refusal flag is clear afterwards.
    controller->runCommand(5);
    EXPECT_EQ(editorsShown, 1);
    EXPECT_EQ(refusals, 2);
    EXPECT_FALSE(controller->RefusalShown());
}

TEST_F(ControllerTest, HotkeyWhileADialogIsOpenIsDropped)
{
    // Busy is set from outside the controller: a hotkey now gives no refusal and no sound, and the
    // flag stays set.
    busy.setBusy(true); // a panel dialog is open
    controller->hotkeyPressed(5);
    QTest::qWait(100);
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(sound.played().empty());
    EXPECT_TRUE(busy.isBusy());
}

TEST_F(ControllerTest, HotkeyRunsItsCommandFromTheTimer)
{
    bool delivered = false;
    QObject::connect(controller.get(), &CaptureController::deliveredToClipboard, [&] { delivered = true; });
    // The press only records slot 5 for the timer; the capture has not run when the call returns.
    controller->hotkeyPressed(5);
    EXPECT_EQ(controller->PendingHotkeySlot(), 5);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, 2000));
    // Slots whose mode is not there do nothing.
    sound.clear();
    // No mode is wired at slot 3 in this test, so the press captures nothing and leaves the
    // program idle.
    controller->hotkeyPressed(3);
    QTest::qWait(100);
    EXPECT_TRUE(sound.played().empty());
    EXPECT_FALSE(busy.isBusy());
}

TEST_F(ControllerTest, CancelledRectangleLeavesAHiddenPanelHiddenAndTheProgramIdle)
{
    // Slot 3 gets an overlay that closes with no picture, like a cancel.
    controller->wireMode(3, {.create = [this](QPoint) { return std::make_unique<ClosingOverlay>(controller->desktopServices()); }});
    // Because the panel is hidden before the run, it must stay hidden, and showPanel is never
    // called.
    panel.hide();
    controller->runCommand(3);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panelShows, 0);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(sound.played().empty());
    EXPECT_GE(cursorLoads, 1);
}

TEST_F(ControllerTest, OverlayResultIsDeliveredAsA24BitCaptureAtTheCaptureResolution)
{
    QPoint pointerGiven;
    // A half-transparent 300 × 200 picture; the editor must receive it without alpha at the
    // settings' DPI.
    Picture result(300, 200, true, qRgba(10, 20, 30, 128));
    controller->wireMode(2, {.create = [&](QPoint pointer) {
                                 pointerGiven = pointer;
                                 return std::make_unique<ClosingOverlay>(controller->desktopServices(),
                                     [&](CaptureOverlay &overlay) {
                                         // The overlay sees the whole frozen desktop while it is
                                         // open.
                                         EXPECT_EQ(overlay.frozenDesktop().size(), QSize(1920, 1080));
                                         return std::optional<CapturedPicture>(CapturedPicture {.picture = result});
                                     });
                             }});
    settings.CaptureDestination = 0;
    controller->runCommand(2);
    EXPECT_EQ(pointerGiven, QPoint(500, 500));
    ASSERT_EQ(shownInEditor.size(), QSize(300, 200));
    EXPECT_FALSE(shownInEditor.hasAlpha());
    EXPECT_EQ(shownInEditor.dpiX(), 150);
    EXPECT_FALSE(controller->directCapture());
    // An overlay's capture has its own window, so no synthetic click is needed.
    EXPECT_EQ(claims, 0);
    EXPECT_EQ(sound.played(), (std::vector<Sound>{{Sound::Kind::Click, 0, 0}}));
}

TEST_F(ControllerTest, ScreenToolsRunInTheKeptWindowOverTheFrozenDesktopWithoutDelay)
{
    // A 3-second delay and a shown cursor, neither of which the screen tools use.
    settings.DelayBeforeCapture = 3;
    settings.DisplayMouseCursor = true;
    CursorImage cursor;
    cursor.image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
    cursor.image.fill(qRgba(255, 0, 0, 255));
    cursor.position = QPoint(500, 500);
    desktop.setCursor(cursor);
    for (const int slot : {7, 8}) {
        bool hosted = false, busyMeanwhile = false, panelHidden = false;
        Picture frozen;
        controller->wireMode(slot, {.create = [&](QPoint) {
                                        auto overlay = std::make_unique<ClosingOverlay>(controller->desktopServices());
                                        // What the tool found while it was open.
                                        QObject::connect(overlay.get(), &QDialog::rejected, overlay.get(),
                                            [&, tool = overlay.get()] {
                                                // Runs on rejected, while the tool still exists and
                                                // the run is still in progress, to record what the
                                                // tool saw.
                                                hosted = tool->hosted();
                                                frozen = tool->frozenDesktop();
                                                busyMeanwhile = busy.isBusy();
                                                panelHidden = !panel.isVisible();
                                            });
                                        return overlay;
                                    }});
        sleeps.clear();
        // The counts are taken before the run because the loop runs two slots on one fixture.
        const int loadsBefore = cursorLoads, showsBefore = panelShows;
        controller->runCommand(slot);
        EXPECT_TRUE(hosted) << slot;
        EXPECT_TRUE(busyMeanwhile) << slot;
        EXPECT_TRUE(panelHidden) << slot;
        // The whole desktop, never with the cursor.
        EXPECT_TRUE(TestSupport::picturesMatch(screen, frozen)) << slot;
        // The delay's three seconds are not waited.
        for (const int ms : sleeps)
            EXPECT_LT(ms, 1000) << slot;
        EXPECT_FALSE(busy.isBusy()) << slot;
        EXPECT_EQ(panelShows, showsBefore + 1) << slot;
        // The magnifier leaves its cursors behind; they are loaded again after it.
        EXPECT_EQ(cursorLoads, loadsBefore + (slot == 7 ? 1 : 0)) << slot;
    }
    // Neither tool played a sound.
    EXPECT_TRUE(sound.played().empty());
}

TEST_F(ControllerTest, AFailingModeStillEndsIdleWithThePanelBack)
{
    // The mode's factory throws; the run must still clear busy, show the panel and leave no
    // editor.
    controller->wireMode(4, {.create = [](QPoint) -> std::unique_ptr<CaptureOverlay> {
                                 throw std::runtime_error("overlay failed");
                             }});
    controller->runCommand(4);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(controller->CaptureEditor(), nullptr);
}

TEST_F(ControllerTest, AutomaticSaveWithoutItsFolderGoesToTheEditor)
{
    // Destination 3 with no folder: the host is asked to switch to the editor, and the picture
    // goes there instead of being saved.
    settings.CaptureDestination = 3;
    settings.AutoOutputFolder.clear();
    int saves = 0;
    controller->saveFromPanel = [&](TMainWin &) {
        ++saves;
        return true;
    };
    controller->runCommand(5);
    EXPECT_EQ(switchedToEditor, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(shownInEditor.size(), QSize(1920, 1080));
}

TEST_F(ControllerTest, FileDestinationsRunTheSaveRoutineAndTheOpenedFolderKeepsTheFocus)
{
    const WindowId other = desktop.addWindow(QRect(100, 100, 400, 300));
    desktop.setForeground(other);
    settings.CaptureDestination = 2;
    int saves = 0;
    // Counts saves, checks that the full-screen picture arrived, and reports that the output
    // folder was opened.
    controller->saveFromPanel = [&](TMainWin &editor) {
        ++saves;
        EXPECT_EQ(editor.document().picture().size(), QSize(1920, 1080));
        // After this note the controller leaves the foreground alone, so it makes no activation
        // request.
        controller->noteOutputFolderOpened();
        return true;
    };
    controller->runCommand(5);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(claims, 1);
    // The opened folder stays in front.
    EXPECT_EQ(desktop.activationRequests(), 0);

    int prints = 0;
    controller->printFromPanel = [&](TMainWin &) {
        ++prints;
        return true;
    };
    // Destination 4 prints; with no folder opened, the previous program is asked back to the front
    // once.
    settings.CaptureDestination = 4;
    controller->runCommand(5);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(desktop.activationRequests(), 1);
}

TEST_F(ControllerTest, AutomaticSaveWritesTheTemplatesNameIntoTheFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    settings.CaptureDestination = 3;
    // The trailing slash is part of the folder the settings hold.
    settings.AutoOutputFolder = folder.path() + QLatin1Char('/');
    settings.AutoOutputFormat = 3;
    settings.AutoOutputOpen = false;
    // With serial 4, the template "cap-##" and format 3 must give cap-04.png, and the serial then
    // moves to 5.
    settings.FilenameTemplate = QStringLiteral("cap-##");
    settings.AutoSerial = 4;
    controller->runCommand(5);
    const QImage saved(folder.path() + QStringLiteral("/cap-04.png"));
    EXPECT_EQ(saved.size(), QSize(1920, 1080));
    EXPECT_EQ(settings.AutoSerial, 5);
    EXPECT_EQ(claims, 1);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(panel.isVisible());
}

} // namespace

namespace {

TEST_F(ControllerTest, CommandOptionsHoldForItsCaptureAndTheSettingsComeBackBeforeDelivery)
{
    settings.UseEffects = true;
    settings.UseDropShadow = true;
    settings.DisplayMouseCursor = true;
    settings.DelayBeforeCapture = 3;
    // A copy to compare against: none of the command's options may remain in the settings.
    const TProgramSettings before = settings;
    CommandRunner runner(desktop.services(), settings, busy, *controller, editors);
    bool restoredAtDelivery = false;
    // Checked while the editor shows the capture, which is after the settings were restored and
    // before delivery finished.
    duringEditor = [&](TMainWin &) { restoredAtDelivery = settings == before; };

    CaptureCommand command;
    // A region at (100, 50) of size 201 × 151 with no delay, no cursor and no effects. Output "-"
    // returns the PNG bytes in the result, and toEditor also shows the capture in the editor.
    command.mode = CaptureCommand::Region;
    command.region = QRect(100, 50, 201, 151);
    command.delaySeconds = 0;
    command.cursor = false;
    command.noEffects = true;
    command.outputPath = QStringLiteral("-");
    command.toEditor = true;
    const CommandResult result = runner.run(command);

    ASSERT_EQ(result.status, CommandStatus::Done) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    // The expected picture is the same region of the screen reduced to 24 bits, with no effects or
    // cursor.
    Picture expected = screen.copy(command.region);
    expected.setTo24Bit();
    Picture written(QImage::fromData(result.standardOutput, "PNG").convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(TestSupport::picturesMatch(expected, written));
    EXPECT_TRUE(TestSupport::picturesMatch(expected, shownInEditor));
    EXPECT_TRUE(restoredAtDelivery);
    EXPECT_TRUE(settings == before);
    // No countdown: the command asked for none.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 800), 0);
    EXPECT_FALSE(busy.isBusy());
}

TEST_F(ControllerTest, CommandReportsCancelBusyAndTheSettingsDestination)
{
    CommandRunner runner(desktop.services(), settings, busy, *controller, editors);
    controller->wireMode(3, {.create = [this](QPoint) { return std::make_unique<ClosingOverlay>(controller->desktopServices()); }});
    CaptureCommand rectangle;
    rectangle.mode = 3;
    rectangle.outputPath = QStringLiteral("-");
    // A cancelled overlay reports Cancelled with no error and no output.
    EXPECT_EQ(runner.run(rectangle), (CommandResult {CommandStatus::Cancelled, QString(), {}}));

    busy.setBusy(true);
    // With the program busy, the run fails with the runner's busy message.
    EXPECT_EQ(runner.run(rectangle), (CommandResult {CommandStatus::Failed, CommandRunner::busyMessage(), {}}));
    busy.setBusy(false);

    // Without a destination of its own the capture goes where the settings say: the clipboard.
    CaptureCommand whole;
    whole.mode = CaptureCommand::WholeDesktop;
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    EXPECT_EQ(runner.run(whole).status, CommandStatus::Done);
    EXPECT_EQ(clipboardImage().size(), QSize(1920, 1080));
}

// A Wayland desktop other than sway shows a program none of the other programs' windows.
class ControllerWithoutWindowsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which builds the controller from the fake desktop.
        desktop.setSeesOtherWindows(false);
        ControllerTest::SetUp();
        // Notices must arrive while the program is busy; each one is recorded for the counts
        // below.
        controller->showDesktopNotice = [this](const QString &text) {
            EXPECT_TRUE(busy.isBusy());
            notices.push_back(text);
        };
        // The window-object and scrolling modes fail the test if their factories are ever called.
        for (const int slot : {CaptureSlot::WindowObject, CaptureSlot::ScrollingWindow}) {
            controller->wireMode(slot, {.create = [slot](QPoint) -> std::unique_ptr<CaptureOverlay> {
                ADD_FAILURE() << "mode " << slot << " ran";
                return nullptr;
            }});
        }
        // The rectangle mode counts its runs and returns a 300 × 200 picture.
        controller->wireMode(CaptureSlot::Rectangle, {.create = [this](QPoint) {
            ++rectangles;
            return std::make_unique<ClosingOverlay>(controller->desktopServices(), [](CaptureOverlay &) {
                return std::optional<CapturedPicture>(CapturedPicture {.picture = Picture(300, 200)});
            });
        }});
    }

    std::vector<QString> notices;
    int rectangles = 0;
};

TEST_F(ControllerWithoutWindowsTest, WindowModesBecomeARectangleCaptureSaidOncePerRun)
{
    // The active window would be cut out of the desktop where the window tree is real.
    desktop.setForeground(desktop.addWindow(QRect(100, 100, 640, 480)));
    // Two window modes, one of them run twice, all become rectangle captures delivered to the
    // clipboard.
    for (const int slot : {CaptureSlot::ActiveWindow, CaptureSlot::WindowObject, CaptureSlot::ActiveWindow}) {
        SCOPED_TRACE(slot);
        QGuiApplication::clipboard()->clear();
        controller->runCommand(slot);
        EXPECT_EQ(clipboardImage().size(), QSize(300, 200));
        EXPECT_FALSE(controller->directCapture());
        EXPECT_FALSE(busy.isBusy());
    }
    CaptureController::OneCommand fromCommandLine;
    fromCommandLine.slot = CaptureSlot::WindowObject;
    // The command-line run also succeeds as a rectangle capture, the fourth, and the notice list
    // still holds only one entry.
    EXPECT_TRUE(controller->runOneCommand(fromCommandLine));
    EXPECT_EQ(rectangles, 4);
    EXPECT_EQ(notices, std::vector<QString> {CaptureController::windowsByRectangleNotice()});
}

TEST_F(ControllerWithoutWindowsTest, ScrollingCaptureIsRefusedEveryTimeWithItsReason)
{
    // The panel is hidden before the runs and must stay hidden after a refusal.
    panel.hide();
    controller->runCommand(CaptureSlot::ScrollingWindow);
    CaptureController::OneCommand fromCommandLine;
    fromCommandLine.slot = CaptureSlot::ScrollingWindow;
    // From the command line the refusal reports failure, and both runs give the refusal notice.
    EXPECT_FALSE(controller->runOneCommand(fromCommandLine));
    EXPECT_EQ(notices, std::vector<QString>(2, CaptureController::scrollingRefusedMessage()));
    EXPECT_FALSE(busy.isBusy());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(sound.played().empty());
    // The rectangle still runs as it always does, and says nothing.
    controller->runCommand(CaptureSlot::Rectangle);
    EXPECT_EQ(notices.size(), 2u);
}

} // namespace
