/*
 * Connects the editor's Email command to the e-mail dialog. It also builds the attached picture
 * from the editor's selection. The dialog runs inside the editor's runDialog, and the dialog's
 * settings are copied back afterwards.
 */
#include "editor/EditorEmail.h"

#include "common/TColor.h"
#include "editor/EditorCommands.h"
#include "editor/TMainWin.h"
#include "output/EmailPreview.h"
#include "output/TEmailWindow.h"

Picture editorEmailPicture(TMainWin &editor, const TProgramSettings &settings)
{
    // The outside of a shaped selection is painted with the view's background colour. Without a
    // selection, the whole picture is attached.
    return editor.frame().commands().selectionBitmap(toQColor(settings.EditorBackgroundColor).rgb());
}

bool runEditorEmail(TMainWin &editor, TProgramSettings &settings, const QString &settingsFolder)
{
    bool sent = false;
    editor.runDialog([&] {
        TEmailWindow dialog(settings, editorEmailPicture(editor, settings), settingsFolder, &editor,
                            editor.isVisible() ? &editor : nullptr);
        // The preview is cleared before the dialog is shown.
        dialog.Preview->clear();
        sent = dialog.exec() == QDialog::Accepted;
        // Copied back even when the dialog was cancelled.
        settings = dialog.editedSettings();
    });
    return sent;
}

void wireEditorEmail(TMainWin &editor, TProgramSettings &settings, const QString &settingsFolder)
{
    // The settings folder is captured by value, while the editor and settings are captured by
    // reference and must outlive the window's commands.
    editor.wireCommand(EditorCommand::Email, {.run = [&editor, &settings, settingsFolder] {
                           return runEditorEmail(editor, settings, settingsFolder);
                       }});
}
