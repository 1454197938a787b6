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
#include "common/PanelState.h"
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
    int &tag;
    ~TagGuard() { tag = 0; }
};

} // namespace

CaptureController::CaptureController(DesktopServices desktop, SoundService &sound, TProgramSettings &settings,
                                     PanelState &state, EditorFactory &editors, CaptureHost host, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_sound(sound), m_settings(settings), m_state(state), m_editors(editors),
      m_host(std::move(host))
{
    sleep = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    showRefusal = [](QWidget *editor, const QString &text) {
        QMessageBox::information(editor, QStringLiteral("Quorbel Capture"), text);
    };
    showEditorModal = [this](TMainWin &editor) { ShowEditorModal(editor); };
    saveFromPanel = [this](TMainWin &editor) { return m_editors.saveFromPanel(editor); };
    printFromPanel = [this](TMainWin &editor) { return m_editors.printFromPanel(editor); };
    claimForeground = [this] { ClaimForeground(); };

    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(30);
    connect(&m_captureTimer, &QTimer::timeout, this, &CaptureController::CaptureTimerTimer);
}

CaptureController::~CaptureController() = default;

OverlayHost &CaptureController::overlayHost()
{
    if (!m_overlayHost)
        m_overlayHost = std::make_unique<OverlayHost>();
    return *m_overlayHost;
}

bool CaptureController::commandAvailable(int slot) const
{
    if (slot == CaptureSlot::ActiveWindow || slot == CaptureSlot::FullScreen)
        return true;
    return slot >= 1 && slot <= CaptureSlot::Count && bool(m_modes[std::size_t(slot)].create);
}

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
    if (slot >= CaptureSlot::ActiveWindow && slot <= CaptureSlot::ScrollingWindow)
        runCaptureCommand(slot);
    else
        runScreenTool(slot);
}

void CaptureController::runCommandFromTray(int slot)
{
    if (!commandAvailable(slot) || m_state.busy)
        return;
    // The menu closes and the screen repaints before the capture looks at it.
    QCoreApplication::processEvents();
    sleep(150);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    runCommand(slot);
}

// --- Capture commands ---------------------------------------------------------------------------

void CaptureController::runCaptureCommand(int slot)
{
    m_state.busy = true;
    m_state.panelWasVisible = panelVisible();
    if (slot != CaptureSlot::ActiveWindow)
        m_state.lastOutlineValid = false;
    try {
        HidePanelForCapture();
        WaitCaptureDelay(m_settings.DelayBeforeCapture, m_settings.AudioNotification, m_sound,
                         [this](int ms) { sleep(ms); });
        switch (slot) {
        case CaptureSlot::ActiveWindow: CaptureActiveWindow(); break;
        case CaptureSlot::FullScreen: CaptureFullScreen(); break;
        case CaptureSlot::ScrollingWindow: runScrollingMode(); break;
        default: runInteractiveMode(slot); break;
        }
        m_state.directCapture = slot == CaptureSlot::ActiveWindow || slot == CaptureSlot::FullScreen;
        FinishCapture();
    } catch (const std::exception &error) {
        // A capture mode comes from outside the controller and may fail; whatever failed, the
        // program ends idle: no capture half delivered, the panel back.
        qCWarning(lcApp, "capture %d failed: %s", slot, error.what());
        m_captureEditor.reset();
        if (m_state.panelWasVisible)
            showPanel();
        m_state.busy = false;
        reloadCursors();
        scheduleTrim();
    }
    emit commandFinished();
}

void CaptureController::processEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

void CaptureController::HidePanelForCapture()
{
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (panelVisible() || active) {
        if (m_host.panel && m_host.panel->isVisible())
            m_host.panel->hide();
        // The unmap reaches the server, and the window manager and the windows beneath repaint.
        m_desktop.input.sync();
        prepareGrab();
        sleep(50);
        processEvents(1);
        processEvents(5);
        sleep(200);
        processEvents(5);
    } else {
        prepareGrab();
        processEvents(5);
        sleep(150);
        processEvents(5);
    }
    m_state.previousForeground = m_desktop.windows.foregroundWindow().value;
}

void CaptureController::prepareGrab()
{
    // The first grab's memory is set up now, while the panel is on its way out anyway.
    m_desktop.screen.prepareGrab(virtualDesktopRect(m_desktop.screen.monitors()));
}

std::unique_ptr<TMainWin> CaptureController::newCaptureEditor()
{
    auto editor = m_editors.create();
    if (m_settings.UseCaption)
        AskCaptionText(m_state, m_settings, true, false, m_host.panel, [this](QWidget *dialog) {
            ForceForeground(m_desktop.windows, WindowId::fromWId(dialog->winId()));
        });
    return editor;
}

void CaptureController::finishRunnerPicture(Picture picture, std::unique_ptr<TMainWin> editor)
{
    ApplyCaptureEffects(picture, false, m_settings, m_state.effectsKeyColor);
    ApplyCaptionBar(picture, false, m_settings, m_state);
    LoadCaptureIntoEditor(*editor, std::move(picture));
    PlayCaptureSound(m_settings.AudioNotification, m_sound);
    m_captureEditor = std::move(editor);
}

void CaptureController::CaptureActiveWindow()
{
    const WindowId window = m_desktop.windows.foregroundWindow();
    if (!window) {
        CaptureFullScreen();
        return;
    }
    Picture frozen;
    GrabDesktop(m_desktop, frozen, m_settings.DisplayMouseCursor, m_state);
    const QRect desktop = virtualDesktopRect(m_desktop.screen.monitors());
    const WindowSnapshot snapshot = m_desktop.windows.snapshot({}, false);
    const TMyWinObject outline = BuildWindowOutline(snapshot, window, true, desktop);
    if (outline.Bounds.width() < 1 || outline.Bounds.height() < 1) {
        CaptureFullScreen();
        return;
    }
    Picture cut = CutOutByOutline(frozen, outline.Outline, outline.Bounds,
        {m_settings.UseEffects, m_settings.UseDropShadow, m_settings.UseTornEdge}, m_state);
    if (cut.isEmpty()) {
        CaptureFullScreen();
        return;
    }
    finishRunnerPicture(std::move(cut), newCaptureEditor());
}

void CaptureController::CaptureFullScreen()
{
    Picture picture;
    GrabMonitorAtCursor(m_desktop, picture, m_settings.DisplayMouseCursor, m_state);
    auto editor = newCaptureEditor();
    m_state.effectsKeyColor = qRgb(17, 77, 177);
    finishRunnerPicture(std::move(picture), std::move(editor));
}

void CaptureController::runInteractiveMode(int slot)
{
    const CaptureModeHooks &mode = m_modes[std::size_t(slot)];
    if (!mode.create)
        return;
    std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
    if (!overlay)
        return;
    overlay->showInHost(overlayHost());
    GrabDesktop(m_desktop, overlay->frozenDesktop(), m_settings.DisplayMouseCursor, m_state);
    if (slot == CaptureSlot::WindowObject)
        reloadCursors();
    if (slot == CaptureSlot::WindowObject || slot == CaptureSlot::Rectangle)
        FlushMouseInput(m_desktop.input);
    overlay->exec();
    std::optional<Picture> result = mode.takePicture ? mode.takePicture(*overlay) : std::nullopt;
    overlay.reset();
    if (!result || result->isEmpty())
        return;
    PlayCaptureSound(m_settings.AudioNotification, m_sound);
    auto editor = m_editors.create();
    result->setTo24Bit();
    LoadCaptureIntoEditor(*editor, std::move(*result));
    m_captureEditor = std::move(editor);
}

void CaptureController::runScrollingMode()
{
    const CaptureModeHooks &mode = m_modes[std::size_t(CaptureSlot::ScrollingWindow)];
    if (!mode.create)
        return;
    std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
    if (!overlay)
        return;
    // The scrolling capture never shows the cursor.
    GrabDesktop(m_desktop, overlay->frozenDesktop(), false, m_state);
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

void CaptureController::LoadCaptureIntoEditor(TMainWin &editor, Picture picture)
{
    picture.setTo24Bit();
    const int dpi = m_settings.CaptureDpi();
    picture.setDpi(dpi, dpi);
    editor.loadPicture(picture);
}

void CaptureController::FinishCapture()
{
    if (m_captureEditor) {
        const int destination = m_settings.CaptureDestination;
        if (m_state.directCapture && destination != 1 && !(destination == 2 && m_settings.AutoSave))
            claimForeground();
        EditorTimerTimer();
        return;
    }
    if (m_state.panelWasVisible)
        showPanel();
    m_state.busy = false;
    reloadCursors();
    scheduleTrim();
}

void CaptureController::ClaimForeground()
{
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
    const WindowId previous(m_state.previousForeground);
    if (!previous || !m_desktop.windows.isWindow(previous))
        return;
    if (m_host.panel && WindowId::fromWId(m_host.panel->winId()) == previous)
        return;
    // Our own windows are never given the foreground back this way.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_WState_Created) && WindowId::fromWId(window->winId()) == previous)
            return;
    }
    (void)m_desktop.windows.requestActivation(previous);
}

// --- Screen tools -------------------------------------------------------------------------------

void CaptureController::runScreenTool(int slot)
{
    const CaptureModeHooks &mode = m_modes[std::size_t(slot)];
    if (!mode.create)
        return;
    m_state.busy = true;
    const bool wasVisible = panelVisible();
    try {
        HidePanelForCapture();
        std::unique_ptr<CaptureOverlay> overlay = mode.create(m_desktop.input.pointerPosition().value_or(QPoint()));
        if (overlay) {
            GrabDesktop(m_desktop, overlay->frozenDesktop(), false, m_state);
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
    m_state.busy = false;
    if (slot == CaptureSlot::Magnifier)
        reloadCursors();
    RestorePreviousForeground();
    scheduleTrim();
    emit commandFinished();
}

// --- Hotkeys ------------------------------------------------------------------------------------

void CaptureController::hotkeyPressed(int slot)
{
    m_pendingHotkeySlot = slot;
    if (slot > 0)
        m_captureTimer.start();
}

void CaptureController::CaptureTimerTimer()
{
    m_captureTimer.stop();
    if (m_state.busy) {
        TMainWin *editor = m_captureEditor.get();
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
    if (m_host.showPanel)
        m_host.showPanel();
    else if (m_host.panel)
        m_host.panel->show();
}

void CaptureController::reloadCursors()
{
    if (m_host.loadCustomCursors)
        m_host.loadCustomCursors();
}

void CaptureController::scheduleTrim()
{
    if (m_host.scheduleWorkingSetTrim)
        m_host.scheduleWorkingSetTrim();
}
