#pragma once

#include "app/CaptureModes.h"
#include "common/CapturedPicture.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class BusyFlag;
class EditorFactory;
class OverlayHost;
class QWidget;
class SoundService;
class TMainWin;
class TProgramSettings;

// What the controller asks of the capture panel.
struct CaptureHost {
    // The panel window: hidden for a capture, shown again afterwards.
    QWidget *panel = nullptr;
    // Shows the panel on top (ShowPanel).
    std::function<void()> showPanel;
    std::function<void()> loadCustomCursors;
    std::function<void()> scheduleWorkingSetTrim;
    // Re-applies the panel's skin after the editor closed.
    std::function<void()> applySkin;
    // Switches the destination to the editor (the "到编辑器" command, which saves the settings).
    std::function<void()> switchToEditorDestination;
};

// Turns a capture command into a finished picture and delivers it: the busy protocol, the panel
// out of the way, the delay, the capture mode, the hidden editor that carries the picture, and
// the output step. It also dispatches hotkeys (refusing them while an editor shows a capture)
// and runs the two screen tools.
class CaptureController : public QObject {
    Q_OBJECT
public:
    static QString refusalMessage() { return QStringLiteral("在 Quorbel 编辑器关闭前无法进行屏幕捕捉!"); }
    // Where the desktop keeps other programs' windows to itself (DesktopServices::seesOtherWindows
    // false), the window, object and active-window captures become a rectangle capture, said once
    // per run, and the scrolling capture is refused.
    static QString windowsByRectangleNotice()
    {
        return QStringLiteral("此桌面不允许程序查看其他窗口，因此捕捉区域将以矩形方式选取。");
    }
    static QString scrollingRefusedMessage()
    {
        return QStringLiteral("此桌面不允许程序查看或滚动其他窗口，无法进行滚动窗口捕捉!");
    }

    // `busy` is the program's busy flag: set while a command runs, and while it is set hotkeys
    // are refused.
    CaptureController(DesktopServices desktop, SoundService &sound, TProgramSettings &settings, BusyFlag &busy,
                      EditorFactory &editors, CaptureHost host, QObject *parent = nullptr);
    ~CaptureController() override;

    // --- Commands ---------------------------------------------------------------------------
    // Runs command `slot` (1..8) as its panel button does. Slots without their mode do nothing.
    void runCommand(int slot);
    // The same from the tray menu: the menu first closes and the screen repaints.
    void runCommandFromTray(int slot);
    // The slot's command can run: always for the active window and the full screen, for the
    // others once their mode is wired.
    bool commandAvailable(int slot) const;
    void wireMode(int slot, CaptureModeHooks hooks);
    // One capture asked for from outside the panel (the command line): command `slot`, or with
    // `region` (screen coordinates) that rectangle of the screen without interaction. The
    // finished picture goes to `deliver` instead of CaptureDestination when it is given, which
    // then decides whether the program must come to the front first. Returns whether a picture
    // was delivered (a screen tool: whether it ran): false when the user cancelled or the
    // controller was busy.
    struct OneCommand {
        int slot = 0;
        std::optional<QRect> region;
        std::function<void(TMainWin &editor)> deliver;
        bool deliverInFront = false;
    };
    bool runOneCommand(OneCommand command);
    // The panel the controller works with, once it exists.
    void setHost(CaptureHost host) { m_host = std::move(host); }

    // --- Hotkeys ----------------------------------------------------------------------------
    // A registered hotkey of `slot` was pressed: the command runs from a 30 ms timer, outside
    // the handler that reported the key.
    void hotkeyPressed(int slot);
    void CaptureTimerTimer();
    int PendingHotkeySlot() const { return m_pendingHotkeySlot; }
    bool RefusalShown() const { return m_refusalShown; }

    // --- Steps ------------------------------------------------------------------------------
    // `overlayFollows`: a capture overlay or screen tool comes next, so its window is made ready too.
    void HidePanelForCapture(bool overlayFollows = false);
    void CaptureActiveWindow();
    void CaptureFullScreen();
    // A rectangle of the screen (screen coordinates), clipped to the desktop, taken like the
    // full screen.
    void CaptureRegion(const QRect &screenArea);
    // The capture becomes the editor's document: 24-bit, at CaptureDpi both ways, with its shape.
    void LoadCaptureIntoEditor(TMainWin &editor, CapturedPicture capture);
    void FinishCapture();
    void ClaimForeground();
    void RestorePreviousForeground();
    // The output step: delivers the capture editor's picture where CaptureDestination says,
    // frees the editor, brings the panel back and ends the busy state.
    void EditorTimerTimer();
    // Shows an editor modally in the editor's own look; the panel's skin comes back afterwards.
    void ShowEditorModal(TMainWin &editor);
    // Destination 1: the clipboard holds the editor's picture alone.
    void CopyToClipboard(TMainWin &editor);

    // The automatic save of the capture under way opened the output folder, which then keeps
    // the focus instead of the window that was active before the capture.
    void noteOutputFolderOpened() { m_outputFolderOpened = true; }

    TMainWin *CaptureEditor() const { return m_captureEditor ? m_captureEditor.get() : m_fileEditor; }
    // An editor the panel opened for a file counts as the capture editor while it is open, so
    // hotkeys are refused and bring it forward; none when it closed.
    void setFileEditor(TMainWin *editor) { m_fileEditor = editor; }
    // The panel was on screen when the last command began.
    bool panelWasVisible() const { return m_panelWasVisible; }
    // The window that was active before the last command began, to give the focus back to.
    WindowId previousForeground() const { return m_previousForeground; }
    // The last capture was of the active window or the full screen, taken without an overlay.
    bool directCapture() const { return m_directCapture; }
    // The desktop services, for the overlays of the wired modes (which keep a reference).
    DesktopServices &desktopServices() { return m_desktop; }
    // The window the interactive capture modes show their overlays in, kept between captures.
    OverlayHost &overlayHost();

    // --- Replaceable for tests --------------------------------------------------------------
    // Blocks the thread for the given milliseconds.
    std::function<void(int milliseconds)> sleep;
    // Shows the refusal message (an information box) over the editor.
    std::function<void(QWidget *editor, const QString &text)> showRefusal;
    // Shows what the desktop does not allow (an information box over the panel).
    std::function<void(const QString &text)> showDesktopNotice;
    // Destinations 2 and 3: the editor's save routine with the panel as sender.
    std::function<bool(TMainWin &editor)> saveFromPanel;
    // Destination 4: the editor's print command with the panel as sender.
    std::function<bool(TMainWin &editor)> printFromPanel;
    // Destination 0: the editor shown modally.
    std::function<void(TMainWin &editor)> showEditorModal;
    // The synthetic click that gives the program the foreground.
    std::function<void()> claimForeground;

signals:
    // A capture was delivered to the clipboard (tests and the tray wait for it).
    void deliveredToClipboard();
    // The controller is idle again after a command.
    void commandFinished();
    // A capture mode or tool was wired, so its commands became available.
    void commandsChanged();

private:
    void runCaptureCommand(int slot);
    // The slot that runs for `slot` on this desktop, after saying why it differs; 0 when it cannot run.
    int slotOnThisDesktop(int slot);
    void runScreenTool(int slot);
    void runInteractiveMode(int slot);
    void runScrollingMode();
    // Asks for the caption of a capture taken without an overlay, when captions are on.
    std::optional<QString> askCaption();
    void finishRunnerPicture(CapturedPicture capture, std::unique_ptr<TMainWin> editor);
    void deliver(TMainWin &editor);
    void bringProgramForward();
    void processEvents(int rounds);
    bool panelVisible() const;
    void showPanel();
    void reloadCursors();
    void scheduleTrim();
    void prepareGrab(bool overlayFollows);

    DesktopServices m_desktop;
    SoundService &m_sound;
    TProgramSettings &m_settings;
    BusyFlag &m_busy;
    EditorFactory &m_editors;
    CaptureHost m_host;

    // The panel was on screen when the command began, so it comes back afterwards.
    bool m_panelWasVisible = false;
    WindowId m_previousForeground;
    bool m_directCapture = false;
    bool m_outputFolderOpened = false;

    std::array<CaptureModeHooks, CaptureSlot::Count + 1> m_modes;
    // The command under way came from runOneCommand; `delivered` tells it what became of it.
    struct OneCommandState {
        OneCommand command;
        bool delivered = false;
    };
    std::optional<OneCommandState> m_oneCommand;
    std::unique_ptr<TMainWin> m_captureEditor;
    TMainWin *m_fileEditor = nullptr;
    std::unique_ptr<OverlayHost> m_overlayHost;

    QTimer m_captureTimer;
    int m_captureTimerTag = 0;
    int m_pendingHotkeySlot = 0;
    bool m_refusalShown = false;
    bool m_windowsNoticeShown = false;
    int m_editorTimerTag = 0;
};
