/*
 * Builds the program's parts in dependency order and wires them together with callbacks. The
 * settings are loaded first. The editor factory, the capture controller and the command runner
 * take references to those settings and to the shared busy flag, so all of them see one copy. In
 * CommandOnly mode construction stops after the command runner: there is then no panel, no
 * desktop-shortcut holder and no hotkey connection. In full mode the panel is built last. The
 * controller's host and the factory's panel callbacks are then pointed at it. The destructor frees
 * the panel first, so it can save and release hotkeys while the rest still exists.
 */
#include "app/QuorbelApp.h"

#include "app/CaptureController.h"
#include "app/CaptureModeTable.h"
#include "app/CommandRunner.h"
#include "app/DesktopShortcutHolders.h"
#include "app/EditorFactory.h"
#include "app/HotkeyRegistrations.h"
#include "app/Log.h"
#include "editor/TMainWin.h"
#include "capture/MagnifierBoxes.h"
#include "platform/desktop/HotkeyService.h"
#include "settings/HotkeyCodes.h"
#include "tools/TColorPicker.h"

QuorbelApp::QuorbelApp(const PanelStartup &startup, const PanelServices &services, Mode runMode) : m_services(services)
{
    m_folders = ResolveFolders(startup.programFolder, startup.appDataFolder);
    m_settings = LoadSettings(m_folders.settingsFolder, m_folders.programFolder);

    // m_panel is still null here and stays null in CommandOnly mode, so the lambda then yields an
    // empty QRect.
    m_editors = std::make_unique<EditorFactory>(
        m_settings, m_busy, [this] { return m_panel ? m_panel->panelMonitor() : QRect(); });
    m_editors->settingsFolder = m_folders.settingsFolder;
    m_editors->programFolder = m_folders.programFolder;
    // The controller starts with an empty CaptureHost. The full one is handed over through setHost
    // once the panel exists, and in CommandOnly mode it keeps the empty one.
    m_controller = std::make_unique<CaptureController>(
        m_services.desktop, m_services.sound, m_settings, m_busy, *m_editors, CaptureHost());
    m_editors->outputFolderOpened = [this] { m_controller->noteOutputFolderOpened(); };
    // The magnifier boxes sit on the panel's monitor, hidden or not.
    const auto capturePanelMonitor = [this] {
        return ::panelMonitor(m_services.desktop.screen.monitors(), m_panel.get());
    };
    m_editors->pickScreenColour = [this, capturePanelMonitor](QWidget *dialog) {
        return PickScreenColor(m_services.desktop, capturePanelMonitor(), dialog);
    };
    const auto newEditor = [this] { return m_editors->create(); };
    // Each entry of the capture-mode table is moved into the controller under its command slot.
    for (auto &[slot, mode] :
        captureModeTable(m_services.desktop, m_settings, m_services.sound, capturePanelMonitor, newEditor))
        m_controller->wireMode(slot, std::move(mode));
    m_hotkeys = std::make_unique<HotkeyRegistrations>(m_services.hotkeys);
    m_commands = std::make_unique<CommandRunner>(m_services.desktop, m_settings, m_busy, *m_controller, *m_editors);
    if (runMode == Mode::CommandOnly)
        return;

    // Freed desktop bindings are remembered beside the settings file, not in it.
    if (!m_folders.settingsFolder.isEmpty()) {
        m_desktopShortcuts = std::make_unique<DesktopShortcutHolders>(
            DesktopShortcutHolders::currentSession(m_services.hotkeys.windowManagerName()),
            AddTrailingBackslash(m_folders.settingsFolder) + QStringLiteral("FreedDesktopShortcuts.json"));
    }

    m_panel = std::make_unique<TMainPanel>(startup, m_services,
        PanelParts {m_folders, m_settings, m_busy, *m_controller, *m_editors, *m_hotkeys, [this] { saveSettings(); },
            m_desktopShortcuts.get()});
    TMainPanel &panel = *m_panel;

    // These lambdas capture the panel by reference, so they are only valid while m_panel holds it.
    m_editors->panelCommands = [&panel](TMainWin &editor) { panel.wireEditorCommands(editor); };
    m_editors->loadCustomCursors = [&panel] { panel.LoadCustomCursors(); };
    m_editors->openSettingsForOutputFolder = [&panel] { panel.SettingsMenuClick(true); };
    CaptureHost host;
    host.panel = &panel;
    host.showPanel = [&panel] { panel.ShowPanel(); };
    host.loadCustomCursors = [&panel] { panel.LoadCustomCursors(); };
    host.scheduleWorkingSetTrim = [&panel] { panel.ScheduleWorkingSetTrim(); };
    host.applySkin = [&panel] { panel.ApplySkin(); };
    host.switchToEditorDestination = [&panel] { panel.ToEditorMenuClick(); };
    m_controller->setHost(std::move(host));
    m_commands->showInViewer = [&panel](const QString &path) { return panel.ShowInFullScreenViewer(path); };
    // Passing the controller as the context object ends the connection when the controller is
    // destroyed.
    QObject::connect(&m_services.hotkeys, &HotkeyService::pressed, m_controller.get(),
        [this](int modifiers, int virtualKey) { hotkeyPressed(modifiers, virtualKey); });
}

QuorbelApp::~QuorbelApp()
{
    // The panel saves the settings and lets the hotkeys go on its way out, while the parts it
    // uses still exist.
    m_panel.reset();
}

void QuorbelApp::saveSettings()
{
    // A failure is only logged, never thrown. The panel reaches this through the lambda handed to
    // it in PanelParts.
    if (const Status saved = ::SaveSettings(m_settings, m_folders.settingsFolder); !saved.ok())
        qCWarning(lcApp, "%ls", qUtf16Printable(saved.error().message));
}

void QuorbelApp::hotkeyPressed(int modifiers, int virtualKey)
{
    const int slot = MatchHotkeySlot(m_settings, modifiers, virtualKey);
    // Slot 0 or below means no stored hotkey matched, and the key press is ignored.
    if (slot > 0)
        m_controller->hotkeyPressed(slot);
}
