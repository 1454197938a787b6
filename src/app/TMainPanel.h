#pragma once

#include "app/CaptureController.h"
#include "app/DroppedFile.h"
#include "app/EditorFactory.h"
#include "app/PanelMenus.h"
#include "common/Folders.h"
#include "common/BusyFlag.h"
#include "platform/desktop/DesktopServices.h"
#include "settings/TProgramSettings.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class DesktopShortcutHolders;
class HintManager;
class HotkeyRegistrations;
class HotkeyService;
class QDialog;
class QFileDialog;
class QFrame;
class QSystemTrayIcon;
class QToolButton;
class SoundService;
class TFullScreenPreview;

// What the entry hands to the panel.
struct PanelStartup {
    QString programFolder;
    // The per-user configuration folder (empty when unknown).
    QString appDataFolder;
    // The first command-line argument was "-SILENT" in some letter case.
    bool silentSwitch = false;
};

// The platform services the program works with, built by the entry.
struct PanelServices {
    DesktopServices desktop;
    HotkeyService &hotkeys;
    SoundService &sound;
};

// What the application hands to the panel: the settings it shows and changes, the parts whose
// commands its buttons and menus trigger, and how the settings reach their file.
struct PanelParts {
    const AppFolders &folders;
    TProgramSettings &settings;
    BusyFlag &busy;
    CaptureController &controller;
    EditorFactory &editors;
    HotkeyRegistrations &hotkeys;
    // Writes the settings to their file.
    std::function<void()> saveSettings;
    // Who on the desktop holds refused hotkeys, and freeing them; null: not known.
    DesktopShortcutHolders *desktopShortcuts = nullptr;
};

// Where the toolbar row's controls sit, in panel coordinates.
struct ToolbarGeometry {
    // Slots 1..8; the magnifier's and picker's are empty when their button is not shown.
    std::array<QRect, 9> buttons{};
    QRect firstSeparator;
    QRect outputButton;
    QRect secondSeparator;
    QRect settingsButton;
    QRect minimizeButton;
    QRect closeButton;
};

// The capture panel: the program's main window, a small borderless always-on-top tool window
// without a taskbar entry, plus the tray icon and the menus. The application (QuorbelApp) builds
// it with the settings and the parts it drives; it decides at creation whether it shows or starts
// hidden, and saves the settings at the end of the session and when it is destroyed.
class TMainPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleStripHeight = 22;
    static constexpr int ToolbarRowHeight = 26;
    static constexpr int PanelHeight = ToolbarRowHeight + TitleStripHeight + 4;
    static constexpr int WorkingSetTrimDelayMs = 2000;

    TMainPanel(const PanelStartup &startup, const PanelServices &services, PanelParts parts,
               QWidget *parent = nullptr);
    ~TMainPanel() override;

    TProgramSettings &Settings() { return m_settings; }
    BusyFlag &Busy() { return m_busy; }
    const AppFolders &Folders() const { return m_folders; }
    CaptureController &Controller() { return m_controller; }
    EditorFactory &Editors() { return m_editors; }
    HotkeyRegistrations &Hotkeys() { return m_hotkeys; }
    PanelMenus &Menus() { return m_menus; }
    QSystemTrayIcon *TrayIcon() const { return m_tray; }
    HintManager &Hints() { return *m_hints; }
    // False until the whole creation sequence has run.
    bool Created() const { return m_created; }

    // The panel's controls.
    QToolButton *commandButton(int slot) const { return m_commandButtons[std::size_t(slot)]; }
    QToolButton *outputButton() const { return m_bntOutput; }
    QToolButton *settingsButton() const { return m_bntSettings; }
    QToolButton *minimizeButton() const { return m_bntMinimize; }
    QToolButton *closeButton() const { return m_bntClose; }

    // --- Window -----------------------------------------------------------------------------
    // A message from a later start of the program. "Show Me" brings a hidden panel back.
    void WakeUp(const QByteArray &payload);
    // The tray-click action: hides a visible panel, shows a hidden one; while busy, brings the
    // editor forward instead.
    void CoolTrayIcon1Click();
    void ShowPanel();
    void MakePanelTopmost();
    void BntMinimizeClick();
    void BntCloseClick();
    // "退出" in the settings menu closes the panel; in the tray menu the editor goes first.
    void ExitMenuClick();
    void Exit1Click();

    // --- Layout and looks -------------------------------------------------------------------
    // Panel width: 213, plus 23 for each of the magnifier and colour-picker buttons shown.
    static int PanelWidth(const TProgramSettings &settings);
    static ToolbarGeometry toolbarGeometry(const TProgramSettings &settings);
    // Shows the optional buttons the settings ask for, places every control and sizes the panel.
    void LayoutPanelButtons();
    void ApplyCloseButtonMode();
    void ApplySkin();
    void SkinMenuClick(int tag);
    void LoadCustomCursors();

    // --- Hotkeys ----------------------------------------------------------------------------
    // Registers every hotkey, reporting those another program holds when asked, and updates the
    // button hints and tray shortcuts.
    void RegisterHotkeys(bool reportConflicts);
    void ReleaseHotkeys();
    // Tells the user about the combinations the last registration was refused; where the
    // desktop's own bindings hold them, names them and offers to free them. After freeing, the
    // hotkeys are registered again and the outcome is reported.
    void ReportHotkeyConflicts();
    // The desktop bindings freed earlier, one line each, and giving them back to the desktop
    // (our registrations are dropped meanwhile and made again afterwards). The text says how it went.
    QStringList FreedDesktopShortcuts() const;
    QString RestoreDesktopShortcuts();

    // --- Output -----------------------------------------------------------------------------
    // Brings the menus, the output button and the file in line with CaptureDestination.
    void SyncDestinationMenus();
    void ToEditorMenuClick();
    void ToClipboardMenuClick();
    void ToSaveAsMenuClick();
    void ToAutoSaveMenuClick();
    void ToPrinterMenuClick();
    void EffectsMenuClick();
    void CaptionMenuClick();
    void IncludeMouseMenuClick();
    // Ticks the three option items before a menu opens.
    void OutputListPopup();
    void TrayMenuPopup();

    // --- Dialogs ----------------------------------------------------------------------------
    // Runs a dialog of the panel modally with Busy set, as a taskbar window of its own when no
    // other task was running. Returns the dialog's result.
    int ShowPanelDialog(QDialog &dialog);
    // Commands whose dialogs come from other parts of the program; their items stay disabled
    // until wired. The settings dialog gets whether its output-folder field takes the focus.
    void wireSettingsDialog(std::function<std::unique_ptr<QDialog>(bool focusOutputFolder)> create);
    void wireHelp(std::function<void()> show);
    // Runs the settings dialog (F12, the menus); false when it is not available.
    bool SettingsMenuClick(bool focusOutputFolder = false);
    void AboutMenuClick();
    // Brings every item's enabled state in line with what is wired and with Busy.
    void UpdateCommandStates();

    // --- Dropped and opened files -------------------------------------------------------------
    // Drag feedback and the drop, for the dragged list of local files.
    bool DropFileTargetEnter(const QStringList &files);
    bool DropFileTargetDragOver(const QStringList &files);
    void DropFileTargetDrop(const QStringList &files);
    // 50 ms after a drop: the viewer or the editor opens the file with the panel out of the way.
    void FullPreviewTimerTimer();
    void OpenInFullScreenViewer(const QString &path);
    // Shows the picture (from `copy` when given) in the full-screen viewer on the panel's
    // monitor until it is closed; false, with nothing shown, when it is no picture.
    bool ShowInFullScreenViewer(const QString &path, const QByteArray *copy = nullptr, std::int64_t copySize = 0,
                                const QDateTime &copyTime = {});
    void OpenDroppedInEditor();
    // "在编辑器中打开文件": the editor's open dialog in a new editor window.
    void OpenFileMenuClick();
    const DroppedFileSnapshot &DroppedFile() const { return m_dropped; }
    static QString viewerUnrecognisedMessage()
    {
        return QStringLiteral("无法识别的格式!\n如果此图象是从  Web 浏览器中拖入的，请确定下载进程是已完成的。");
    }
    static QString editorUnrecognisedMessage() { return QStringLiteral("无法识别的格式!"); }

    // --- Memory -----------------------------------------------------------------------------
    void TrimWorkingSet();
    void ScheduleWorkingSetTrim();

    // --- Settings ---------------------------------------------------------------------------
    // Writes the settings after taking the panel's position and the desktop size into them.
    void SaveSettings();
    // The commands the panel answers in an editor (settings, help, about).
    void wireEditorCommands(TMainWin &editor);
    // The session is ending (the session manager asks to save, or a terminating signal arrived).
    void EndSessionSave();

    // Where the panel goes at start-up: its saved position when the desktop size is the one it
    // was saved with, otherwise 15 pixels left of the primary screen's right edge, 150 down.
    static QPoint StartPosition(const TProgramSettings &settings, QSize virtualDesktop, QRect primaryScreen,
                                int panelWidth);
    // The settings are saved again at destruction unless the end-of-session save was at most
    // 30 seconds ago.
    static bool SaveDueAtDestroy(std::optional<qint64> msSinceEndSessionSave);

    // The geometry of the monitor that holds the panel.
    QRect panelMonitor() const;

    // --- Replaceable for tests --------------------------------------------------------------
    // Shows an information message box.
    std::function<void(QWidget *parent, const QString &text)> informationMessage;
    // Shows the conflict message with a button that frees the keys; true when it was pressed.
    std::function<bool(QWidget *parent, const QString &text, const QString &freeButton)> askToFreeShortcuts;
    // The balloon of the first minimise (title, text, milliseconds). False when it could not be
    // shown (the desktop has no tray).
    std::function<bool(const QString &title, const QString &text, int ms)> showBalloon;

    // Runs the full-screen viewer modally.
    std::function<void(TFullScreenPreview &viewer)> showViewerModal;
    // Runs the open dialog of an editor made for "在编辑器中打开文件"; the chosen file, or empty.
    std::function<QString(QFileDialog &dialog)> runOpenDialog;
    // The file system as the drop handling sees it.
    std::shared_ptr<DropFileProbe> dropProbe;

    static QString balloonTitle();
    static QString balloonText();

signals:
    // The working set was trimmed (tests watch it).
    void workingSetTrimmed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate(const PanelStartup &startup);
    void FormDestroy();
    void setupDropTarget();
    void StartUpTimerTimer();
    void MinimizeRAMTimerTimer();
    void createControls();
    void createTray();
    void connectMenus();
    void setDestination(int destination);
    void syncOptionItems();

    PanelServices m_services;
    const AppFolders &m_folders;
    TProgramSettings &m_settings;
    BusyFlag &m_busy;
    CaptureController &m_controller;
    EditorFactory &m_editors;
    HotkeyRegistrations &m_hotkeys;
    DesktopShortcutHolders *m_desktopShortcuts = nullptr;
    std::function<void()> m_saveSettings;
    bool m_created = false;
    bool m_destroyed = false;
    QElapsedTimer m_lastEndSessionSave;

    std::unique_ptr<HintManager> m_hints;

    QTimer m_startUpTimer;
    int m_startUpTimerTag = 0;
    QTimer m_minimizeRamTimer;

    bool m_dragging = false;
    QPoint m_lastDragPos;

    std::array<QToolButton *, 9> m_commandButtons{};
    QFrame *m_toolbarRow = nullptr;
    QFrame *m_firstSeparator = nullptr;
    QFrame *m_secondSeparator = nullptr;
    QToolButton *m_bntOutput = nullptr;
    QToolButton *m_bntSettings = nullptr;
    QToolButton *m_bntMinimize = nullptr;
    QToolButton *m_bntClose = nullptr;
    PanelMenus m_menus;
    QSystemTrayIcon *m_tray = nullptr;

    std::function<std::unique_ptr<QDialog>(bool)> m_settingsDialog;
    std::function<void()> m_help;

    DroppedFileSnapshot m_dropped;
    QStringList m_draggedFiles;
    QTimer m_fullPreviewTimer;
    int m_fullPreviewTimerTag = 0;
};
