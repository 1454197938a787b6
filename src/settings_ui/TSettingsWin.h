#pragma once

#include "common/TColor.h"
#include "settings/HotkeyCodes.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/StartupEntry.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>

class ClickField;
class ColorField;
class KeyboardGrab;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFileTemplateWin;

// What the settings window needs from the program around it. Hooks left empty do nothing.
struct SettingsWinHooks {
    // The capture panel: its monitor is where the dialogs centre when no editor window exists.
    QWidget *panel = nullptr;
    // The editor window when one exists, else null.
    std::function<QWidget *()> editorWindow;
    // Drops every hotkey registration (before the hotkey editor opens).
    std::function<void()> releaseHotkeys;
    // Registers every hotkey again, telling the user about combinations another program holds.
    std::function<void()> registerHotkeys;
    // Makes the editor the capture destination and saves, as the output menu's "到编辑器" does.
    std::function<void()> switchToEditorDestination;
    // Gives an open editor window's view the new background colour.
    std::function<void(TColor colour)> setEditorBackground;
    // The panel follows CloseButtonOnly.
    std::function<void()> applyCloseButtonMode;
    // The panel lays out its buttons for IncludeMagnifier / IncludePicker and takes its new width.
    std::function<void()> layoutPanelButtons;
    // Stores a new TemplateList at once: the list editor's result and the defaults the window
    // fills in for an empty list stay even when the window is cancelled.
    std::function<void(const QString &list)> storeTemplateList;
    // Takes the window's settings as the program's (on OK, before anything is applied or saved).
    std::function<void(const TProgramSettings &)> commitSettings;
    // Writes the settings file.
    std::function<void()> saveSettings;
    // The desktop's key bindings the program freed, one line each; none hides the button that
    // restores them.
    std::function<QStringList()> freedDesktopShortcuts;
    // Gives them back to the desktop; returns the message to show.
    std::function<QString()> restoreDesktopShortcuts;
    // Where hotkeys reach the program only while one of its windows is active (a Wayland
    // session), how to bind the command line in the desktop's own keyboard settings instead;
    // empty hides the button that shows it.
    QString desktopKeyBindingHint;
    // Holds the keyboard for the hotkey editor; may be null.
    KeyboardGrab *keyboardGrab = nullptr;
    // Where the start-up entry lives, and the program it starts (empty: this executable).
    AutostartFolders autostart = DefaultAutostartFolders();
    QString executable;
};

// "设置": the settings window. It works on its controls and on its own copy of the settings;
// nothing reaches the program's settings until OK, which checks the template and the output
// folder, stores every value in the copy, hands it over (commitSettings), applies what must take
// effect at once (panel buttons, close button, editor background, start-up entry) and saves. Hotkeys are released while the hotkey editor is used and registered
// again when the window closes, however it closes.
class TSettingsWin : public QDialog {
    Q_OBJECT
public:
    TSettingsWin(const TProgramSettings &settings, SettingsWinHooks hooks, bool focusOutputFolder = false,
        QWidget *parent = nullptr);
    ~TSettingsWin() override;

    void done(int result) override;

    // Working state, for tests.
    HotkeyBinding workingHotkey(int slot) const;
    bool HotkeysEdited() const { return m_hotkeysEdited; }
    bool HotkeysChanged() const { return m_hotkeysChanged; }
    // The field of hotkey slot 1..8.
    ClickField *hotkeyField(int slot) const;

    // Each control carries the name of the setting it edits (objectName), so tests find them
    // with findChild; the buttons are named Bnt...
    template <typename T> T *control(const char *name) const { return findChild<T *>(QLatin1String(name)); }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createControls();
    void createCaptureGroup();
    void createHotkeyGroup();
    void createRightColumn();
    void applyFonts();
    void FormShow();
    void FormActivate();
    void loadControls();
    void loadTemplateItems();
    void refreshHotkeyFields();
    void updateCounterControls();
    void updateFormatControls();
    void updateDpiControls();
    const QWidget *anchor() const;

    void HotkeyFieldClick(int slot);
    void BntRestoreDesktopShortcutsClick();
    void BntDesktopKeyBindingsClick();
    void updateRestoreDesktopShortcuts();
    void BntTemplateHelpClick();
    void BntTemplateListClick();
    void BntResetSerialClick();
    void BntOutputFolderClick();
    void EditorBackgroundColorClick();
    void CheckerTimerTimer();
    void BntOKClick();
    bool checkTemplate();
    bool checkOutputFolder();
    // What must take effect at once after the stored values are handed over.
    struct PendingEffects {
        bool editorBackground = false;
        bool closeButtonMode = false;
        bool panelButtons = false;
    };
    PendingEffects storeSettings();
    void storeTemplateList(const QString &list);

    TProgramSettings m_settings;
    SettingsWinHooks m_hooks;
    bool m_focusOutputFolder;
    bool m_shown = false;
    std::array<HotkeyBinding, HotkeySlotCount> m_hotkeys {};
    bool m_hotkeysEdited = false;
    bool m_hotkeysChanged = false;
    bool m_templateDialogOpen = false;
    TFileTemplateWin *m_templateDialog = nullptr;
    bool m_lastAppActive = true;
    QTimer m_checkerTimer;

    // "捕捉"
    QCheckBox *m_runAtStartup = nullptr;
    QCheckBox *m_minimizeAtStartUp = nullptr;
    QCheckBox *m_displayMouseCursor = nullptr;
    NumberEdit *m_delay = nullptr;
    QComboBox *m_closeButton = nullptr;
    QComboBox *m_dropTarget = nullptr;
    QCheckBox *m_includeMagnifier = nullptr;
    QCheckBox *m_includePicker = nullptr;
    QCheckBox *m_audioNotification = nullptr;
    // "快捷键"
    std::array<ClickField *, HotkeySlotCount> m_hotkeyFields {};
    // "DPI"
    QComboBox *m_useScreenDpi = nullptr;
    QComboBox *m_dpi = nullptr;
    // "文件名"
    QComboBox *m_template = nullptr;
    QToolButton *m_templateHelp = nullptr;
    QToolButton *m_templateList = nullptr;
    QLabel *m_serialLabel = nullptr;
    NumberEdit *m_serial = nullptr;
    QPushButton *m_resetSerial = nullptr;
    QPushButton *m_restoreDesktopShortcuts = nullptr;
    QPushButton *m_desktopKeyBindings = nullptr;
    // "自动保存"
    QLineEdit *m_outputFolder = nullptr;
    QToolButton *m_browseFolder = nullptr;
    QComboBox *m_outputFormat = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QComboBox *m_gifColors = nullptr;
    QComboBox *m_jpegQuality = nullptr;
    QComboBox *m_pngColors = nullptr;
    QCheckBox *m_outputOpen = nullptr;
    // "屏幕放大镜"
    QComboBox *m_magnifierRatio = nullptr;
    QComboBox *m_magnifierSize = nullptr;
    QComboBox *m_magnifierShape = nullptr;
    QCheckBox *m_smoothMagnifier = nullptr;
    // "编辑"
    ColorField *m_background = nullptr;
    QComboBox *m_mouseWheel = nullptr;
    QCheckBox *m_autoCloseEditor = nullptr;

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
