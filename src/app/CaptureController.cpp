/*
 * Runs capture commands and screen tools through a shared busy protocol. runCommand,
 * runOneCommand, the tray menu and the hotkey timer all end in runCaptureCommand or runScreenTool.
 * These set the busy flag, hide the panel, wait out the delay, and take the picture either by a
 * direct grab or through a wired mode's overlay, which lands in a hidden editor held in
 * m_captureEditor. FinishCapture hands a held editor to EditorTimerTimer for delivery. With
 * nothing captured, it restores the panel and ends busy itself. m_oneCommand carries an outside
 * request along the same path and records whether it was delivered.
 */
#include "app/CaptureController.h"

#include "app/CaptureDelay.h"
#include "app/EditorFactory.h"
#include "app/Log.h"
#include "capture/CaptureOverlay.h"
#include "capture/DesktopGeometry.h"
#include "capture/ForegroundControl.h"
#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "capture/WindowOutline.h"
#include "common/BusyFlag.h"
#include "editor/TMainWin.h"
#include "effects/CaptionSteps.h"
#include "effects/CaptureEffects.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace {

// Clears a re-entrancy tag when the guarded work ends, however it ends.
struct TagGuard {
    // A reference, so the guarded int must outlive the guard; the destructor resets it on a normal
    // return and while an exception unwinds.
    int &tag;
    ~TagGuard() { tag = 0; }
};

} // namespace

// The replaceable hooks get their defaults here. Call sites go through the std::function members,
// not the member functions, so a test can overwrite a hook after construction and its version is
// the one used.
CaptureController::CaptureController(DesktopServices desktop, SoundService &sound, TProgramSettings &settings,
                                     BusyFlag &busy, EditorFactory &editors, CaptureHost host, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_sound(sound), m_settings(settings), m_busy(busy), m_editors(editors),
      m_host(std::move(host))
{
    sleep = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    showRefusal = [](QWidget *editor, const QString &text) {
        QMessageBox::information(editor, QStringLiteral("Quorbel Capture"), text);
    };
    showDesktopNotice = [this](const QString &text) {
        QMessageBox::information(m_host.panel, QStringLiteral("Quorbel Capture"), text);
    };
    showEditorModal = [this](TMainWin &editor) { ShowEditorModal(editor); };
    saveFromPanel = [this](TMainWin &editor) { return m_editors.saveFromPanel(editor); };
    printFromPanel = [this](TMainWin &editor) { return m_editors.printFromPanel(editor); };
    claimForeground = [this] { ClaimForeground(); };

    m_captureTimer.setSingleShot(true);
    // Single-shot, 30 ms: hotkeyPressed starts it, so the command runs later from the event loop
    // instead of inside the key handler.
    m_captureTimer.setInterval(30);
    connect(&m_captureTimer, &QTimer::timeout, this, &CaptureController::CaptureTimerTimer);
}

CaptureController::~CaptureController() = default;

// Created on first use and kept for the controller's lifetime, so every later overlay capture or
// screen tool reuses the same window.
OverlayHost &CaptureController::overlayHost()
{
    if (!m_overlayHost)
        m_overlayHost = std::make_unique<OverlayHost>();
    return *m_overlayHost;
}

// m_modes has Count + 1 entries and index 0 is unused, so a slot outside 1..Count, including 0 and
// negatives, is unavailable. The two direct slots need no wired mode.
bool CaptureController::commandAvailable(int slot) const
{
    if (slot == CaptureSlot::ActiveWindow || slot == CaptureSlot::FullScreen)
        return true;
    return slot >= 1 && slot <= CaptureSlot::Count && bool(m_modes[std::size_t(slot)].create);
}

// Hooks for the two direct slots or an out-of-range slot are dropped without notice, yet
// commandsChanged is emitted in every case.
void CaptureController::wireMode(int slot, CaptureModeHooks hooks)
{
    if (slot >= 1 && slot <= CaptureSlot::Count && slot != CaptureSlot::ActiveWindow && slot != CaptureSlot::FullScreen)
        m_modes[std::size_t(slot)] = std::move(hooks);
    emit commandsChanged();
}

void CaptureController::runCommand(int slot)
{
    if (!commandAvailable(slot))
        return;
    // Relies on the capture slots being numbered contiguously from ActiveWindow to
    // ScrollingWindow; any other available slot is treated as a screen tool.
    if (slot >= CaptureSlot::ActiveWindow && slot <= CaptureSlot::ScrollingWindow)
        runCaptureCommand(slot);
    else
        runScreenTool(slot);
}

bool CaptureController::runOneCommand(OneCommand command)
{
    // A region request skips the availability check because CaptureRegion needs no wired mode.
    if (m_busy.isBusy() || (!command.region && !commandAvailable(command.slot)))
        return false;
    // Read before command is moved into m_oneCommand.
    const int slot = command.slot;
    m_oneCommand = OneCommandState {std::move(command)};
    // m_oneCommand lives only for this call; the guard clears it on every exit, including an
    // exception escaping the run.
    struct Forget {
        std::optional<OneCommandState> &state;
        ~Forget() { state.reset(); }
    } forget {m_oneCommand};
    if (!m_oneCommand->command.region && (slot < CaptureSlot::ActiveWindow || slot > CaptureSlot::ScrollingWindow)) {
        // A screen tool delivers nothing; it has done its work when the user closes it.
        runScreenTool(slot);
        return true;
    }
    runCaptureCommand(slot);
    // Only EditorTimerTimer sets delivered, so a cancelled overlay, an empty region, a refused
    // slot or a failed capture all return false here.
    return m_oneCommand->delivered;
}

void CaptureController::runCommandFromTray(int slot)
{
    if (!commandAvailable(slot) || m_busy.isBusy())
        return;
    // The menu closes and the screen repaints before the capture looks at it.
    QCoreApplication::processEvents();
    sleep(150);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    runCommand(slot);
}

// --- Capture commands ---------------------------------------------------------------------------

int CaptureController::slotOnThisDesktop(int slot)
{
    // Where other windows are visible, every slot runs as asked. Otherwise scrolling is refused
    // with 0. The window slots become Rectangle only when a rectangle mode is wired, and the
    // notice about that shows once per controller. Every other slot is unchanged.
    if (m_desktop.seesOtherWindows)
        return slot;
    if (slot == CaptureSlot::ScrollingWindow) {
        // Scrolling needs the window under the pointer and its scroll bars, neither of which
        // such a desktop lets us reach.
        showDesktopNotice(scrollingRefusedMessage());
        return 0;
    }
    // Without a wired rectangle mode the window slots keep their own number and run as asked.
    if ((slot == CaptureSlot::ActiveWindow || slot == CaptureSlot::WindowObject)
        && m_modes[std::size_t(CaptureSlot::Rectangle)].create) {
        if (!m_windowsNoticeShown) {
            m_windowsNoticeShown = true;
            showDesktopNotice(windowsByRectangleNotice());
        }
        return CaptureSlot::Rectangle;
    }
    return slot;
}

void CaptureController::runCaptureCommand(int slot)
{
    m_busy.setBusy(true);
    // A region request skips the desktop check, since it needs no access to other windows.
    if (!(m_oneCommand && m_oneCommand->command.region)) {
        // Asked while busy, so that a hotkey pressed while the message shows is refused.
        slot = slotOnThisDesktop(slot);
        if (slot == 0) {
            m_busy.setBusy(false);
            emit commandFinished();
            return;
        }
    }
    // Recorded before hiding, so FinishCapture, EditorTimerTimer and the error path below know
    // whether to show the panel again.
    m_panelWasVisible = panelVisible();
    try {
        // Only slots handled by runInteractiveMode show an overlay in the kept host. Region,
        // active-window, full-screen and scrolling captures do not, so their host is left
        // unprepared.
        const bool overlayFollows = !(m_oneCommand && m_oneCommand->command.region)
            && slot != CaptureSlot::ActiveWindow && slot != CaptureSlot::FullScreen
            && slot != CaptureSlot::ScrollingWindow;
        HidePanelForCapture(overlayFollows);
        // Goes through the replaceable sleep, so a test's sleep also replaces the delay's waits.
        WaitCaptureDelay(m_settings.DelayBeforeCapture, m_settings.AudioNotification, m_sound,
                         [this](int ms) { sleep(ms); });
        const std::optional<QRect> region = m_oneCommand ? m_oneCommand->command.region : std::nullopt;
        if (region) {
            CaptureRegion(*region);
        } else {
            switch (slot) {
            case CaptureSlot::ActiveWindow: CaptureActiveWindow(); break;
            case CaptureSlot::FullScreen: CaptureFullScreen(); break;
            case CaptureSlot::ScrollingWindow: runScrollingMode(); break;
            default: runInteractiveMode(slot); break;
            }
        }
        // Tells FinishCapture and deliver that no overlay was involved. Only then may the program
        // have to take the foreground before delivery.
        m_directCapture = region || slot == CaptureSlot::ActiveWindow || slot == CaptureSlot::FullScreen;
        FinishCapture();
    } catch (const std::exception &error) {
        // A capture mode comes from outside the controller and may fail; whatever failed, the
        // program ends idle: no capture half delivered, the panel back.
        qCWarning(lcApp, "capture %d failed: %s", slot, error.what());
        // Dropping the editor skips the output step, so a one-command request reports nothing
        // delivered.
        m_captureEditor.reset();
        if (m_panelWasVisible)
            showPanel();
        m_busy.setBusy(false);
        reloadCursors();
        scheduleTrim();
    }
    // Reached on success and on failure; the refused-slot return above emits it itself.
    emit commandFinished();
}

void CaptureController::processEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

void CaptureController::HidePanelForCapture(bool overlayFollows)
{
    // When the panel shows or the program is active, the hide is flushed and the screen gets about
    // 250 ms and several event rounds to repaint. Otherwise 150 ms suffices. The foreground window
    // is read last, once this program's windows are out of the way, so RestorePreviousForeground
    // can return the focus to it.
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (panelVisible() || active) {
        // Checked separately because the program can be active while the panel is already hidden.
        if (m_host.panel && m_host.panel->isVisible())
            m_host.panel->hide();
        // The unmap reaches the server, and the window manager and the windows beneath repaint.
        m_desktop.input.sync();
        // Done between the hide and the waits, so the setup overlaps the repaint time.
        prepareGrab(overlayFollows);
        sleep(50);
        processEvents(1);
        processEvents(5);
        sleep(200);
        processEvents(5);
    } else {
        prepareGrab(overlayFollows);
        processEvents(5);
        sleep(150);
        processEvents(5);
    }
    m_previousForeground = m_desktop.windows.foregroundWindow();
}

void CaptureController::prepareGrab(bool overlayFollows)
{
    // The first grab's memory, and the window the overlay shows in, are set up now, while the
    // panel is on its way out anyway.
    const QRect desktop = virtualDesktopRect(m_desktop.screen.monitors());
    m_desktop.screen.prepareGrab(desktop);
    if (overlayFollows)
        overlayHost().prepare(desktop, m_desktop.screen);
}

std::optional<QString> CaptureController::askCaption()
{
    // Returns nullopt when captions are off. Otherwise it returns what AskCaptionText yields, with
    // its dialog forced to the foreground through the desktop's window services.
    if (!m_settings.UseCaption)
        return std::nullopt;
    return AskCaptionText(m_settings, true, false, m_host.panel, [this](QWidget *dialog) {
        ForceForeground(m_desktop.windows, WindowId::fromWId(dialog->winId()));
    });
}

void CaptureController::finishRunnerPicture(CapturedPicture capture, std::unique_ptr<TMainWin> editor)
{
    // Used by the direct captures. runInteractiveMode loads an overlay's picture without these
    // effect and caption steps.
    ApplyCaptureEffects(capture.picture, false, m_settings, capture.shape.keyColor);
    ApplyCaptionBar(capture.picture, false, m_settings, capture.caption);
    LoadCaptureIntoEditor(*editor, std::move(capture));
    PlayCaptureSound(m_settings.AudioNotification, m_sound);
    m_captureEditor = std::move(editor);
}

void CaptureController::CaptureActiveWindow()
{
    // Falls back to the full screen in three cases: there is no foreground window, the outline has
    // zero width or height, or the cut-out is empty.
    const WindowId window = m_desktop.windows.foregroundWindow();
    if (!window) {
        CaptureFullScreen();
        return;
    }
    CapturedPicture cut;
    Picture frozen;
    // One frozen grab supplies both the window's pixels and the cursor position.
    GrabDesktop(m_desktop, frozen, m_settings.DisplayMouseCursor, &cut.cursorDrawPos);
    const QRect desktop = virtualDesktopRect(m_desktop.screen.monitors());
    const WindowSnapshot snapshot = m_desktop.windows.snapshot({}, false);
    const TMyWinObject outline = BuildWindowOutline(snapshot, window, true, desktop);
    if (outline.Bounds.width() < 1 || outline.Bounds.height() < 1) {
        CaptureFullScreen();
        return;
    }
    // Saved because CutOutByOutline returns a fresh CapturedPicture that overwrites cut. The
    // position is then shifted into the window's frame: a cursor at (500, 300) with bounds
    // starting at (400, 200) lands at (100, 100).
    const QPoint cursorDrawPos = cut.cursorDrawPos;
    cut = CutOutByOutline(frozen, outline.Outline, outline.Bounds,
        {m_settings.UseEffects, m_settings.UseDropShadow, m_settings.UseTornEdge});
    cut.cursorDrawPos = cursorDrawPos - outline.Bounds.topLeft();
    if (cut.picture.isEmpty()) {
        CaptureFullScreen();
        return;
    }
    auto editor = m_editors.create();
    cut.caption = askCaption();
    finishRunnerPicture(std::move(cut), std::move(editor));
}

void CaptureController::CaptureFullScreen()
{
    CapturedPicture capture;
    // Only the monitor under the cursor is taken, not the whole virtual desktop.
    GrabMonitorAtCursor(m_desktop, capture.picture, m_settings.DisplayMouseCursor, &capture.cursorDrawPos);
    auto editor = m_editors.create();
    capture.caption = askCaption();
    capture.shape.keyColor = DefaultEffectsKeyColor;
    finishRunnerPicture(std::move(capture), std::move(editor));
}

void CaptureController::CaptureRegion(const QRect &screenArea)
{
    CapturedPicture capture;
    Picture frozen;
    GrabDesktop(m_desktop, frozen, m_settings.DisplayMouseCursor, &capture.cursorDrawPos);
    // The frozen desktop starts at the desktop's corner, which need not be the screen origin.
    const QRect desktop = virtualDesktopRect(m_desktop.screen.monitors());
    // Clipped to the desktop, then shifted into the frozen picture's frame. With the desktop
    // starting at (-1920, 0), a request at (-100, 50) sized 200x100 becomes (1820, 50) of the same
    // size. A request wholly off the desktop is empty, and no editor is made.
    const QRect area = screenArea.intersected(desktop).translated(-desktop.topLeft());
    if (area.isEmpty())
        return;
    capture.picture = frozen.copy(area);
    // The cursor follows the same shift, so it is relative to the copied area.
    capture.cursorDrawPos -= area.topLeft();
    auto editor = m_editors.create();
    capture.caption = askCaption();
    capture.shape.keyColor = DefaultEffectsKeyColor;
    finishRunnerPicture(std::move(capture), std::move(editor));
}

void CaptureController::runInteractiveMode(int slot)
{
    // A missing mode, a null overlay, or a cancelled or empty result leaves m_captureEditor empty,
    // so FinishCapture takes the idle path.
    const CaptureModeHooks &mode = m_modes[std::size_t(slot)];
    if (!mode.create)
        return;
    // The pointer position, or (0, 0) when it cannot be read, is passed to the mode's factory.
    std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
    if (!overlay)
        return;
    overlay->showInHost(overlayHost());
    GrabDesktop(m_desktop, overlay->frozenDesktop(), m_settings.DisplayMouseCursor, &overlay->cursorDrawPos());
    if (slot == CaptureSlot::WindowObject)
        reloadCursors();
    if (slot == CaptureSlot::WindowObject || slot == CaptureSlot::Rectangle)
        FlushMouseInput(m_desktop.input);
    overlay->exec();
    std::optional<CapturedPicture> result = overlay->takeCapture();
    overlay.reset();
    if (!result || result->picture.isEmpty())
        return;
    PlayCaptureSound(m_settings.AudioNotification, m_sound);
    auto editor = m_editors.create();
    LoadCaptureIntoEditor(*editor, std::move(*result));
    m_captureEditor = std::move(editor);
}

void CaptureController::runScrollingMode()
{
    // Here the mode itself supplies the editor through takeEditor, and the overlay is never shown
    // in the kept host. The editor's picture then gets the same 24-bit and CaptureDpi treatment as
    // in LoadCaptureIntoEditor, as a copy written back with replacePicture.
    const CaptureModeHooks &mode = m_modes[std::size_t(CaptureSlot::ScrollingWindow)];
    if (!mode.create)
        return;
    std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
    if (!overlay)
        return;
    // The scrolling capture never shows the cursor.
    GrabDesktop(m_desktop, overlay->frozenDesktop(), false);
    overlay->exec();
    std::unique_ptr<TMainWin> editor = mode.takeEditor ? mode.takeEditor(*overlay) : nullptr;
    overlay.reset();
    if (!editor)
        return;
    PlayCaptureSound(m_settings.AudioNotification, m_sound);
    Picture picture = editor->document().picture();
    const int dpi = m_settings.CaptureDpi();
    picture.setDpi(dpi, dpi);
    picture.setTo24Bit();
    editor->document().replacePicture(picture);
    m_captureEditor = std::move(editor);
}

void CaptureController::LoadCaptureIntoEditor(TMainWin &editor, CapturedPicture capture)
{
    Picture &picture = capture.picture;
    picture.setTo24Bit();
    const int dpi = m_settings.CaptureDpi();
    picture.setDpi(dpi, dpi);
    editor.loadPicture(picture);
    editor.document().setShape(capture.shape);
}

void CaptureController::FinishCapture()
{
    // With an editor, EditorTimerTimer clears busy and restores the panel, so this returns early.
    // inFront comes from deliverInFront when a one-command has its own deliver. Otherwise it is
    // true except for destination 1, and for destination 2 with AutoSave on. For example,
    // destination 0 gives true and 1 gives false. Only direct captures then claim the foreground.
    if (m_captureEditor) {
        const int destination = m_settings.CaptureDestination;
        const bool inFront = m_oneCommand && m_oneCommand->command.deliver
            ? m_oneCommand->command.deliverInFront
            : destination != 1 && !(destination == 2 && m_settings.AutoSave);
        if (m_directCapture && inFront)
            claimForeground();
        EditorTimerTimer();
        return;
    }
    if (m_panelWasVisible)
        showPanel();
    m_busy.setBusy(false);
    reloadCursors();
    scheduleTrim();
}

void CaptureController::ClaimForeground()
{
    // Shows a 2x2 frameless, always-on-top tool window at the bottom-right of the first monitor
    // and clicks it: a 1920x1080 monitor at (0, 0) puts it at (1918, 1078). It is never drawn on
    // the offscreen platform. With no monitors, nothing happens.
    const std::vector<QRect> monitors = m_desktop.screen.monitors();
    if (monitors.empty())
        return;
    const QRect monitor = monitors.front();
    QWidget spot(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    spot.setAttribute(Qt::WA_DontShowOnScreen, QGuiApplication::platformName() == QLatin1String("offscreen"));
    spot.setGeometry(monitor.left() + monitor.width() - 2, monitor.top() + monitor.height() - 2, 2, 2);
    spot.show();
    spot.raise();
    ClickToActivate(m_desktop, &spot, false);
    spot.hide();
}

void CaptureController::RestorePreviousForeground()
{
    // Does nothing when no window was recorded or it no longer exists. The checks below skip this
    // program's own windows, and the activation result is ignored.
    const WindowId previous = m_previousForeground;
    if (!previous || !m_desktop.windows.isWindow(previous))
        return;
    if (m_host.panel && WindowId::fromWId(m_host.panel->winId()) == previous)
        return;
    // Our own windows are never given the foreground back this way.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Calling winId() on a widget with no native window would create one, so only created
        // widgets are compared.
        if (window->testAttribute(Qt::WA_WState_Created) && WindowId::fromWId(window->winId()) == previous)
            return;
    }
    (void)m_desktop.windows.requestActivation(previous);
}

// --- Screen tools -------------------------------------------------------------------------------

void CaptureController::runScreenTool(int slot)
{
    // Callers have already checked commandAvailable, so slot indexes m_modes within range. No
    // editor is involved: busy is cleared here directly, and the focus goes back to the window
    // active before the tool.
    const CaptureModeHooks &mode = m_modes[std::size_t(slot)];
    if (!mode.create)
        return;
    m_busy.setBusy(true);
    const bool wasVisible = panelVisible();
    try {
        HidePanelForCapture(true);
        std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
        if (overlay) {
            // The tools show in the same kept window as the captures, so they come up as fast.
            overlay->showInHost(overlayHost());
            // Tools grab the desktop without the cursor.
            GrabDesktop(m_desktop, overlay->frozenDesktop(), false);
            if (slot == CaptureSlot::Magnifier)
                FlushMouseInput(m_desktop.input);
            overlay->exec();
        }
        if (wasVisible)
            showPanel();
    } catch (const std::exception &error) {
        // As with a capture: a tool comes from outside the controller, and the panel comes back.
        qCWarning(lcApp, "screen tool %d failed: %s", slot, error.what());
        if (wasVisible)
            showPanel();
    }
    m_busy.setBusy(false);
    // Only the magnifier reloads the cursors afterwards.
    if (slot == CaptureSlot::Magnifier)
        reloadCursors();
    RestorePreviousForeground();
    scheduleTrim();
    emit commandFinished();
}

// --- Hotkeys ------------------------------------------------------------------------------------

void CaptureController::hotkeyPressed(int slot)
{
    // The slot is stored even when not positive, but only a positive one starts the timer. A
    // second press within 30 ms restarts it, and the latest slot runs.
    m_pendingHotkeySlot = slot;
    if (slot > 0)
        m_captureTimer.start();
}

void CaptureController::CaptureTimerTimer()
{
    // While busy the hotkey is refused. An open capture or file editor is raised, un-minimised and
    // shown the refusal. m_refusalShown stops a second box while the first is open, since a modal
    // box runs its own event loop and this timer can fire inside it.
    m_captureTimer.stop();
    if (m_busy.isBusy()) {
        TMainWin *editor = CaptureEditor();
        if (editor && !m_refusalShown) {
            m_refusalShown = true;
            editor->show();
            if (editor->isMinimized())
                editor->showNormal();
            ForceForeground(m_desktop.windows, WindowId::fromWId(editor->winId()));
            showRefusal(editor, refusalMessage());
            m_refusalShown = false;
        }
        return;
    }
    if (m_captureTimerTag)
        return;
    // Blocks a nested run if this handler is re-entered while runCommand processes events; the
    // guard clears the tag however runCommand ends.
    m_captureTimerTag = 1;
    TagGuard guard{m_captureTimerTag};
    runCommand(m_pendingHotkeySlot);
}

// --- Helpers ------------------------------------------------------------------------------------

bool CaptureController::panelVisible() const
{
    return m_host.panel && m_host.panel->isVisible();
}

void CaptureController::showPanel()
{
    // The host's hook is preferred, and plain show() is the fallback when none is given.
    if (m_host.showPanel)
        m_host.showPanel();
    else if (m_host.panel)
        m_host.panel->show();
}

void CaptureController::reloadCursors()
{
    // Optional host hook; skipped when absent.
    if (m_host.loadCustomCursors)
        m_host.loadCustomCursors();
}

void CaptureController::scheduleTrim()
{
    if (m_host.scheduleWorkingSetTrim)
        m_host.scheduleWorkingSetTrim();
}
