/*
 * Registers with the panel a factory that builds a new TSettingsWin each time the panel asks for
 * one. The factory fills SettingsWinHooks with lambdas that call back into the panel or the
 * current editor, so the dialog reaches the hotkeys, the panel layout, the editor background and
 * the stored settings only through them. visibleEditor chooses the dialog's parent: an open,
 * visible editor if there is one, otherwise the panel.
 */
#include "app/SettingsWindowWiring.h"

#include "app/TMainPanel.h"
#include "editor/CurrentEditor.h"
#include "editor/TMainWin.h"
#include "settings_ui/TSettingsWin.h"

namespace {

// The editor window the user sees, if any: dialogs centre on it rather than on the panel.
TMainWin *visibleEditor()
{
    // CurrentEditor may return null, and an editor that exists but is hidden counts as none.
    TMainWin *editor = CurrentEditor();
    return editor && editor->isVisible() ? editor : nullptr;
}

} // namespace

void WireSettingsWindow(TMainPanel &panel, KeyboardGrab *keyboardGrab, const QString &desktopKeyBindingHint)
{
    // The panel is captured by reference and the grab pointer and hint by value. focusOutputFolder
    // is passed straight through to the dialog.
    panel.wireSettingsDialog([&panel, keyboardGrab, desktopKeyBindingHint](bool focusOutputFolder) -> std::unique_ptr<QDialog> {
        SettingsWinHooks hooks;
        hooks.panel = &panel;
        hooks.editorWindow = []() -> QWidget * { return visibleEditor(); };
        hooks.releaseHotkeys = [&panel] { panel.ReleaseHotkeys(); };
        hooks.registerHotkeys = [&panel] { panel.RegisterHotkeys(true); };
        hooks.switchToEditorDestination = [&panel] { panel.ToEditorMenuClick(); };
        // Looks the editor up when called rather than when the dialog is built, and unlike
        // editorWindow it also recolours a hidden editor.
        hooks.setEditorBackground = [](TColor colour) {
            if (TMainWin *editor = CurrentEditor())
                editor->view().setBackgroundColor(toQColor(colour));
        };
        hooks.applyCloseButtonMode = [&panel] { panel.ApplyCloseButtonMode(); };
        hooks.layoutPanelButtons = [&panel] { panel.LayoutPanelButtons(); };
        hooks.storeTemplateList = [&panel](const QString &list) { panel.Settings().TemplateList = list; };
        // Replaces the panel's whole settings object with the dialog's copy.
        hooks.commitSettings = [&panel](const TProgramSettings &settings) { panel.Settings() = settings; };
        hooks.saveSettings = [&panel] { panel.SaveSettings(); };
        hooks.freedDesktopShortcuts = [&panel] { return panel.FreedDesktopShortcuts(); };
        hooks.restoreDesktopShortcuts = [&panel] { return panel.RestoreDesktopShortcuts(); };
        hooks.keyboardGrab = keyboardGrab;
        hooks.desktopKeyBindingHint = desktopKeyBindingHint;
        // Over an open editor the dialog belongs to the editor, so it stays above it.
        QWidget *owner = visibleEditor();
        // The static_cast gives both branches of the conditional the type QWidget *.
        return std::make_unique<TSettingsWin>(panel.Settings(), hooks, focusOutputFolder,
                                              owner ? owner : static_cast<QWidget *>(&panel));
    });
}
