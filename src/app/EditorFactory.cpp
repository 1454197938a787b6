/*
 * Creates editor windows and wires every command module into each one. `create` reads the panel
 * monitor once and hands that rectangle to the editor, the print wiring and the file wiring. The
 * callbacks it installs are lambdas that capture `this` and read the factory's public members only
 * when they fire, so those members can be set or changed after an editor exists. `printFromPanel`
 * and `saveFromPanel` run one destination on an editor that already exists; the save reaches that
 * editor's file commands through `fileCommands`.
 */
#include "app/EditorFactory.h"

#include "annotate/EditorDraw.h"
#include "editor/EditorDialogCommands.h"
#include "editor/EditorEffectCommands.h"
#include "editor/EditorEmail.h"
#include "editor/EditorFileCommands.h"
#include "editor/EditorPrint.h"
#include "editor/TMainWin.h"

EditorFactory::EditorFactory(TProgramSettings &settings, BusyFlag &busy, std::function<QRect()> panelMonitor)
    : m_settings(settings), m_busy(busy), m_panelMonitor(std::move(panelMonitor))
{
}

std::unique_ptr<TMainWin> EditorFactory::create()
{
    // An empty QRect stands in when no monitor function was given.
    const QRect monitor = m_panelMonitor ? m_panelMonitor() : QRect();
    auto editor = std::make_unique<TMainWin>(m_settings, monitor);
    wireEditorPrint(*editor, m_settings, m_busy, monitor);
    wireEditorEffects(*editor, m_settings);
    // If `pickScreenColour` is unset when the button is pressed, the dialog gets nullopt and no
    // colour is picked.
    wireEditorDialogs(*editor, m_settings, [this](QWidget *dialog) {
        return pickScreenColour ? pickScreenColour(dialog) : std::nullopt;
    });
    wireEditorEmail(*editor, m_settings, settingsFolder);
    wireEditorDraw(*editor, settingsFolder, programFolder);
    EditorFileCommands &files = wireEditorFiles(*editor, m_settings, m_busy, monitor);
    // This and the next two forwards do nothing while the matching member is unset.
    files.loadCustomCursors = [this] {
        if (loadCustomCursors)
            loadCustomCursors();
    };
    files.openSettingsDialog = [this] {
        if (openSettingsForOutputFolder)
            openSettingsForOutputFolder();
    };
    files.outputFolderOpened = [this] {
        if (outputFolderOpened)
            outputFolderOpened();
    };
    // Runs after every other wiring step, so the panel's own commands are added last.
    if (panelCommands)
        panelCommands(*editor);
    return editor;
}

bool EditorFactory::printFromPanel(TMainWin &editor)
{
    // The monitor is read again at print time, not taken from when the editor was created, so a
    // panel that has moved since then is followed.
    return runEditorPrint(editor, m_settings, m_busy, m_panelMonitor ? m_panelMonitor() : QRect(), true);
}

EditorFileCommands *EditorFactory::fileCommands(TMainWin &editor)
{
    // Returns null when the editor has no direct child of this type, and a nested one is not
    // searched for.
    return editor.findChild<EditorFileCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

bool EditorFactory::saveFromPanel(TMainWin &editor)
{
    EditorFileCommands *files = fileCommands(editor);
    // False when the editor has no file commands; otherwise the result of the save started with
    // the panel as sender.
    return files && files->SaveAs(SaveSender::Panel);
}
