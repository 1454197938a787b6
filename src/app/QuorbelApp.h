#pragma once

#include "app/TMainPanel.h"
#include "common/BusyFlag.h"
#include "common/Folders.h"
#include "settings/TProgramSettings.h"

#include <memory>

class CaptureController;
class CommandRunner;
class DesktopShortcutHolders;
class EditorFactory;
class HotkeyRegistrations;

// The program's parts and how they are wired together. It owns the settings for the whole run
// (loaded here, written through saveSettings), the busy flag, the editor factory, the capture
// controller with its capture modes, the hotkey registrations and the capture panel, and connects
// them: the panel shows the settings and triggers the controller's commands, the controller
// hands the panel back its window and looks, the hotkey service reaches the controller. main()
// builds one, after choosing the desktop services it hands in.
//
// Not to be confused with QuorbelApplication, the Qt application object.
class QuorbelApp {
public:
    enum class Mode {
        // The program as it runs in the session: panel, tray, hotkeys.
        Full,
        // One command from the command line when no copy runs: no panel, no tray, no hotkeys,
        // and the settings are read but never written.
        CommandOnly,
    };
    QuorbelApp(const PanelStartup &startup, const PanelServices &services, Mode runMode = Mode::Full);
    ~QuorbelApp();
    QuorbelApp(const QuorbelApp &) = delete;
    QuorbelApp &operator=(const QuorbelApp &) = delete;

    // Only in the full mode.
    TMainPanel &panel() { return *m_panel; }
    CommandRunner &commands() { return *m_commands; }
    TProgramSettings &settings() { return m_settings; }
    const AppFolders &folders() const { return m_folders; }
    BusyFlag &busy() { return m_busy; }
    CaptureController &controller() { return *m_controller; }
    EditorFactory &editors() { return *m_editors; }
    HotkeyRegistrations &hotkeys() { return *m_hotkeys; }

    // Writes the settings to their file; a failure is logged.
    void saveSettings();

private:
    void hotkeyPressed(int modifiers, int virtualKey);

    PanelServices m_services;
    AppFolders m_folders;
    TProgramSettings m_settings;
    BusyFlag m_busy;
    std::unique_ptr<EditorFactory> m_editors;
    std::unique_ptr<CaptureController> m_controller;
    std::unique_ptr<HotkeyRegistrations> m_hotkeys;
    std::unique_ptr<DesktopShortcutHolders> m_desktopShortcuts;
    std::unique_ptr<CommandRunner> m_commands;
    std::unique_ptr<TMainPanel> m_panel;
};
