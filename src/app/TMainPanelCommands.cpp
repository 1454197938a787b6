// The panel's commands: showing and hiding, the menus, the output destinations and the dialogs.
#include "app/TMainPanel.h"

#include "app/AppInfo.h"
#include "app/OutputDestinations.h"
#include "app/PanelIcons.h"
#include "app/SingleInstance.h"
#include "common/DialogPlacement.h"
#include "editor/CurrentEditor.h"
#include "editor/TMainWin.h"
#include "effects/TCommentSettings.h"
#include "effects/TEdgeSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QToolButton>

using namespace OutputDestinations;

namespace {

// Builds the About box title from the program's display name, so the panel's box and the editor's
// About command show the same title.
QString aboutTitle()
{
    return QStringLiteral("关于 ") + AppInfo::displayName();
}

// Rich text for the About box; the display name is bolded through %1, with the description two
// line breaks below it.
QString aboutText()
{
    return QStringLiteral("<b>%1</b><br><br>屏幕捕捉工具与图像编辑器。").arg(AppInfo::displayName());
}

} // namespace

QString TMainPanel::balloonTitle()
{
    return QStringLiteral("Quorbel Capture 已最小化。");
}

QString TMainPanel::balloonText()
{
    return QStringLiteral("要再次显示捕捉面板，在此图标上点击。\n要终止程序，在此图标上右击并选择 \"退出\"。\n");
}

// --- Showing and hiding ----------------------------------------------------------------------------

void TMainPanel::WakeUp(const QByteArray &payload)
{
    // Only a recognised wake-up payload, after the panel is created, while the panel is hidden,
    // goes on to the tray-click path. A visible panel is left alone, since the click handler would
    // hide it.
    if (!m_created || !isWakeUpMessage(payload) || isVisible())
        return;
    CoolTrayIcon1Click();
}

// Acts as a toggle with three outcomes. While busy, it brings the task's window forward and leaves
// the panel alone. Otherwise a visible panel is hidden and an invisible one is shown and
// activated.
void TMainPanel::CoolTrayIcon1Click()
{
    if (m_busy.isBusy()) {
        // A capture, a tool or the editor is under way: its window comes forward instead.
        QWidget *front = nullptr;
        // A visible editor wins over any modal widget; it is shown, restored from minimised and
        // then raised below.
        if (TMainWin *editor = CurrentEditor(); editor && editor->isVisible()) {
            editor->show();
            if (editor->isMinimized())
                editor->showNormal();
            front = editor;
        } else {
            // With no visible editor, the window brought forward is the active modal widget (a
            // dialog or the viewer), if there is one.
            front = QApplication::activeModalWidget();
        }
        if (front) {
            front->raise();
            front->activateWindow();
        }
        return;
    }
    if (isVisible()) {
        // Hiding also schedules a working-set trim, since a hidden panel has nothing to draw.
        hide();
        ScheduleWorkingSetTrim();
        return;
    }
    ShowPanel();
    activateWindow();
}

void TMainPanel::ShowPanel()
{
    show();
    MakePanelTopmost();
}

void TMainPanel::MakePanelTopmost()
{
    raise();
}

void TMainPanel::BntMinimizeClick()
{
    // Toggles visibility through the tray-click path, so while busy it only brings the task's
    // window forward.
    CoolTrayIcon1Click();
    // The tip is owed until a tray could show it: on a desktop without one, nobody saw it.
    if (!m_settings.ShowMinizeTip)
        m_settings.ShowMinizeTip = showBalloon(balloonTitle().left(63), balloonText().left(255), 15000);
}

void TMainPanel::BntCloseClick()
{
    // With CloseButtonOnly set, the close button only minimises to the tray; otherwise it ends the
    // program through closeEvent.
    if (m_settings.CloseButtonOnly)
        BntMinimizeClick();
    else
        close();
}

void TMainPanel::ExitMenuClick()
{
    // Closes the panel straight away, without asking the editor first as Exit1Click does.
    close();
}

void TMainPanel::Exit1Click()
{
    // The tray's exit asks the current editor to close first, so its own close handling can run
    // before the program ends.
    if (TMainWin *editor = CurrentEditor()) {
        editor->close();
        // An editor that is still open (the user kept it to save the picture) keeps the
        // program running, so no edit is lost.
        if (CurrentEditor() == editor && editor->isVisible())
            return;
    }
    close();
}

void TMainPanel::closeEvent(QCloseEvent *event)
{
    // Closing the panel ends the program; it is hidden first, the settings are saved on the way out.
    hide();
    event->accept();
    QCoreApplication::quit();
}

// --- Menus -----------------------------------------------------------------------------------------

void TMainPanel::connectMenus()
{
    // m is only an alias for m_menus; each command has a menu-bar action and a popup twin, and
    // both are wired to the same handler.
    PanelMenus &m = m_menus;
    using Handler = void (TMainPanel::*)();
    // The handler order must match the order of destinationMenu and destinationPopup. The loop
    // bound of 5 must match the size of this table and of both arrays.
    static constexpr Handler destinationHandlers[] = {&TMainPanel::ToEditorMenuClick, &TMainPanel::ToClipboardMenuClick,
                                                      &TMainPanel::ToSaveAsMenuClick, &TMainPanel::ToAutoSaveMenuClick,
                                                      &TMainPanel::ToPrinterMenuClick};
    for (std::size_t i = 0; i < 5; ++i) {
        connect(m.destinationMenu[i], &QAction::triggered, this, destinationHandlers[i]);
        connect(m.destinationPopup[i], &QAction::triggered, this, destinationHandlers[i]);
    }
    for (QAction *effects : {m.EffectsMenu, m.EffectsPopup})
        connect(effects, &QAction::triggered, this, &TMainPanel::EffectsMenuClick);
    for (QAction *caption : {m.CaptionMenu, m.CaptionPopup})
        connect(caption, &QAction::triggered, this, &TMainPanel::CaptionMenuClick);
    for (QAction *mouse : {m.IncludeMouseMenu, m.IncludeMousePopup})
        connect(mouse, &QAction::triggered, this, &TMainPanel::IncludeMouseMenuClick);
    connect(m.OutputList, &QMenu::aboutToShow, this, &TMainPanel::OutputListPopup);
    connect(m.TrayMenu, &QMenu::aboutToShow, this, &TMainPanel::TrayMenuPopup);

    // Both settings entries open the dialog without focusing the output folder; only the auto-save
    // path passes true.
    connect(m.SettingsMenu, &QAction::triggered, this, [this] { SettingsMenuClick(false); });
    connect(m.Settings1, &QAction::triggered, this, [this] { SettingsMenuClick(false); });
    connect(m.MenuHelp, &QAction::triggered, this, [this] {
        // Help is optional; until wireHelp sets m_help the action does nothing, and
        // UpdateCommandStates also keeps it disabled.
        if (m_help)
            m_help();
    });
    connect(m.OpenFileMenu, &QAction::triggered, this, &TMainPanel::OpenFileMenuClick);
    connect(m.OpenFile1, &QAction::triggered, this, [this] {
        // The tray item can fire while a task runs, so it returns before the delay;
        // OpenFileMenuClick would also refuse.
        if (m_busy.isBusy())
            return;
        // The tray menu closes and the screen repaints first.
        QCoreApplication::processEvents();
        m_controller.sleep(150);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        OpenFileMenuClick();
    });
    // Command numbers 7 and 8 must match those checked for these two items in UpdateCommandStates.
    connect(m.MagnifierMenu, &QAction::triggered, this, [this] { m_controller.runCommand(7); });
    connect(m.PickColorMenu, &QAction::triggered, this, [this] { m_controller.runCommand(8); });
    // Tray slots 1 to 8 pass their slot number to the controller; the captured slot is a copy, so
    // each lambda keeps its own value.
    for (int slot = 1; slot <= 8; ++slot)
        connect(m.trayItem(slot), &QAction::triggered, this, [this, slot] { m_controller.runCommandFromTray(slot); });
    for (QAction *skin : m.skinItems)
        connect(skin, &QAction::triggered, this, [this, skin] { SkinMenuClick(skin->data().toInt()); });
    connect(m.AboutMenu, &QAction::triggered, this, &TMainPanel::AboutMenuClick);
    connect(m.About1, &QAction::triggered, this, &TMainPanel::AboutMenuClick);
    connect(m.ExitMenu, &QAction::triggered, this, &TMainPanel::ExitMenuClick);
    connect(m.Exit1, &QAction::triggered, this, &TMainPanel::Exit1Click);
    connect(m.MinimizeMenu, &QAction::triggered, this, &TMainPanel::CoolTrayIcon1Click);
}

void TMainPanel::UpdateCommandStates()
{
    // Panel buttons follow command availability alone, while tray items also need the program to
    // be idle.
    const bool idle = !m_busy.isBusy();
    for (int slot = 1; slot <= 8; ++slot) {
        const bool available = m_controller.commandAvailable(slot);
        // Buttons are indexed by slot number directly, so m_commandButtons must hold at least 9
        // entries, and entry 0 is not used here.
        m_commandButtons[std::size_t(slot)]->setEnabled(available);
        m_menus.trayItem(slot)->setEnabled(available && idle);
    }
    m_menus.MagnifierMenu->setEnabled(m_controller.commandAvailable(7));
    m_menus.PickColorMenu->setEnabled(m_controller.commandAvailable(8));
    // Settings and Help stay disabled until a factory or callback is wired; both wire functions
    // call this method again to enable them.
    m_menus.SettingsMenu->setEnabled(bool(m_settingsDialog));
    m_menus.Settings1->setEnabled(bool(m_settingsDialog));
    m_menus.MenuHelp->setEnabled(bool(m_help));
    m_menus.OpenFile1->setEnabled(idle);
    m_menus.TrayOutput->menuAction()->setEnabled(idle);
}

void TMainPanel::syncOptionItems()
{
    // Each option's menu-bar item and popup twin get the same tick, taken from the current
    // settings, each time a menu is about to show.
    for (QAction *effects : {m_menus.EffectsMenu, m_menus.EffectsPopup})
        effects->setChecked(edgeOptionTicked(m_settings));
    for (QAction *caption : {m_menus.CaptionMenu, m_menus.CaptionPopup})
        caption->setChecked(captionOptionTicked(m_settings));
    for (QAction *mouse : {m_menus.IncludeMouseMenu, m_menus.IncludeMousePopup})
        mouse->setChecked(mouseOptionTicked(m_settings));
}

void TMainPanel::OutputListPopup()
{
    syncOptionItems();
}

void TMainPanel::TrayMenuPopup()
{
    // The label follows visibility: a visible panel offers the minimise label and a hidden one
    // offers the restore label.
    m_menus.MinimizeMenu->setText(isVisible() ? QStringLiteral("最小化") : QStringLiteral("恢复"));
    // The item is hidden while busy, because the tray-click path would then only raise the task's
    // window instead of toggling the panel.
    m_menus.MinimizeMenu->setVisible(!m_busy.isBusy());
    UpdateCommandStates();
    syncOptionItems();
}

// --- Output destinations ---------------------------------------------------------------------------

void TMainPanel::SyncDestinationMenus()
{
    // The stored destination is passed through synchronisedDestination first, and the menus tick
    // its result. A value outside 0 to 4 ticks no item.
    m_settings.CaptureDestination = synchronisedDestination(m_settings);
    for (int i = 0; i < 5; ++i) {
        const bool checked = i == m_settings.CaptureDestination;
        m_menus.destinationMenu[std::size_t(i)]->setChecked(checked);
        m_menus.destinationPopup[std::size_t(i)]->setChecked(checked);
    }
    m_bntOutput->setIcon(PanelIcons::withDropDownArrow(PanelIcons::destinationIcon(m_settings.CaptureDestination)));
    // Settings are saved only once the panel is created, so the sync during construction does not
    // write them.
    if (m_created)
        SaveSettings();
    m_bntOutput->setToolTip(outputButtonHint(m_settings.CaptureDestination));
}

void TMainPanel::setDestination(int destination)
{
    m_settings.CaptureDestination = destination;
    SyncDestinationMenus();
}

void TMainPanel::ToEditorMenuClick()
{
    setDestination(ToEditor);
}

void TMainPanel::ToClipboardMenuClick()
{
    setDestination(ToClipboard);
}

void TMainPanel::ToSaveAsMenuClick()
{
    setDestination(ToSaveAs);
}

void TMainPanel::ToAutoSaveMenuClick()
{
    // When the auto-save folder is invalid, the user is told and the settings dialog opens with
    // the folder focused. The folder is then checked again, because SettingsMenuClick returns true
    // whether or not the dialog was accepted.
    if (!autoOutputFolderValid(m_settings)) {
        informationMessage(this, invalidAutoFolderMessage());
        SettingsMenuClick(true);
        if (!autoOutputFolderValid(m_settings)) {
            // The destination stays as it was; the menu shows it again.
            SyncDestinationMenus();
            return;
        }
    }
    setDestination(ToAutoSave);
}

void TMainPanel::ToPrinterMenuClick()
{
    setDestination(ToPrinter);
}

void TMainPanel::EffectsMenuClick()
{
    TEdgeSettings dialog(m_settings, false, this, this);
    dialog.programFolder = m_folders.programFolder;
    const bool accepted = ShowPanelDialog(dialog) == QDialog::Accepted;
    // The edited settings are taken back even when the dialog is cancelled; only an accepted
    // dialog saves them. The caption handler differs and keeps nothing on cancel.
    m_settings = dialog.editedSettings();
    if (accepted)
        SaveSettings();
    syncOptionItems();
}

void TMainPanel::CaptionMenuClick()
{
    TCommentSettings dialog(m_settings, false, this, this);
    if (ShowPanelDialog(dialog) == QDialog::Accepted) {
        m_settings = dialog.editedSettings();
        SaveSettings();
    }
    syncOptionItems();
}

void TMainPanel::IncludeMouseMenuClick()
{
    // Toggled in memory only; nothing is saved here, unlike the two dialog-based options.
    m_settings.DisplayMouseCursor = !m_settings.DisplayMouseCursor;
    syncOptionItems();
}

// --- Dialogs -----------------------------------------------------------------------------------------

int TMainPanel::ShowPanelDialog(QDialog &dialog)
{
    // The earlier busy state is put back afterwards, not cleared. For example, a dialog opened
    // from the viewer (already busy) leaves the program busy when it closes.
    const bool wasBusy = m_busy.isBusy();
    m_busy.setBusy(true);
    // With no other task under way the dialog is the program's visible task, so it gets a
    // taskbar entry of its own: a top-level window rather than one owned by the panel.
    if (!wasBusy && dialog.parentWidget()) {
        // Reparenting to nullptr with Qt::Window makes the dialog a top-level window. It happens
        // only when the program was idle, so dialogs opened during a task stay owned by their
        // parent.
        dialog.setParent(nullptr, dialog.windowFlags() | Qt::Window);
    }
    const int result = dialog.exec();
    m_busy.setBusy(wasBusy);
    // Cursors are reloaded after any panel dialog, in case it changed cursor settings.
    LoadCustomCursors();
    return result;
}

void TMainPanel::wireSettingsDialog(std::function<std::unique_ptr<QDialog>(bool)> create)
{
    // Storing the factory re-runs UpdateCommandStates, so the Settings items become enabled only
    // from this point on.
    m_settingsDialog = std::move(create);
    UpdateCommandStates();
}

void TMainPanel::wireHelp(std::function<void()> show)
{
    m_help = std::move(show);
    UpdateCommandStates();
}

bool TMainPanel::SettingsMenuClick(bool focusOutputFolder)
{
    // Also while busy (the tray's item while an editor shows a capture): the dialog keeps Busy
    // as it found it.
    if (!m_settingsDialog)
        return false;
    // The factory may return null, which counts as not shown. A true result means only that the
    // dialog ran, not that it was accepted.
    std::unique_ptr<QDialog> dialog = m_settingsDialog(focusOutputFolder);
    if (!dialog)
        return false;
    ShowPanelDialog(*dialog);
    return true;
}

void TMainPanel::AboutMenuClick()
{
    QMessageBox about(QMessageBox::NoIcon, aboutTitle(), aboutText(), QMessageBox::Ok, this);
    // The box uses the program glyph drawn at 48 by 48 pixels in place of a standard icon.
    about.setIconPixmap(PanelIcons::icon(PanelIcons::Glyph::Program).pixmap(48, 48));
    ShowPanelDialog(about);
}

void TMainPanel::wireEditorCommands(TMainWin &editor)
{
    // The editor's About box is parented to the editor and run directly, so it does not touch the
    // busy state. The lambda holds the editor by reference, so the editor must outlive the
    // command.
    editor.wireCommand(EditorCommand::About, {.run = [&editor] {
                                                  QMessageBox::about(&editor, aboutTitle(), aboutText());
                                                  return true;
                                              }});
    // The Settings and Help commands are wired only if their factories exist when this method
    // runs; wiring them later does not reach an existing editor.
    if (m_settingsDialog) {
        editor.wireCommand(EditorCommand::Settings, {.run = [this] {
                                                         std::unique_ptr<QDialog> dialog = m_settingsDialog(false);
                                                         // Run with exec directly, not through
                                                         // ShowPanelDialog, so there is no busy change or
                                                         // cursor reload. The command reports true only when
                                                         // the dialog is accepted.
                                                         return dialog && dialog->exec() == QDialog::Accepted;
                                                     }});
    }
    if (m_help)
        editor.wireCommand(EditorCommand::Help, {.run = [this] {
                                                     m_help();
                                                     return true;
                                                 }});
}
