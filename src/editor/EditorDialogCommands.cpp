/*
 * Turns the editor's modal size, canvas, selection-size and adjustment dialogs into editor
 * commands. wireEditorDialogs registers one run function per command. Each run function builds its
 * dialog on the editor's document and runs it modally. On acceptance it copies the dialog's edited
 * settings back into the shared settings object. Every one of these commands is available only
 * while the document holds a picture.
 */
#include "editor/EditorDialogCommands.h"

#include "editor/TAdjustDialog.h"
#include "editor/TExpandCanvas.h"
#include "editor/TMainWin.h"
#include "editor/TResizeImage.h"
#include "editor/TSelectionSize.h"

namespace {

bool runResize(TMainWin &editor)
{
    TResizeImage dialog(editor.document(), &editor);
    // Nothing is copied back here: the resize dialog changes no settings.
    return dialog.exec() == QDialog::Accepted;
}

bool runCanvas(TMainWin &editor, TProgramSettings &settings, bool expandMode, const ScreenColourPick &pick)
{
    TExpandCanvas *self = nullptr;
    std::function<std::optional<TColor>()> pickForDialog;
    // With no picker supplied, pickForDialog stays empty, so the dialog receives no pick function
    // at all.
    if (pick)
        pickForDialog = [&pick, &self] { return pick(self); };
    TExpandCanvas dialog(editor.document(), settings, expandMode, pickForDialog, &editor);
    // The picker closure reads `self` by reference, so it only sees the dialog once this
    // assignment has run. That makes it usable only from within exec. A pick requested during the
    // constructor would receive null.
    self = &dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A cancelled dialog leaves the settings exactly as they were.
    settings = dialog.editedSettings();
    return true;
}

bool runSelectionSize(TMainWin &editor, TProgramSettings &settings)
{
    TSelectionSize dialog(editor.document(), settings, &editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.editedSettings();
    return true;
}

bool runAdjust(TMainWin &editor, TProgramSettings &settings, const AdjustDialogDesign &design)
{
    TAdjustDialog dialog(
        design, editor.document(), settings, toQColor(settings.EditorBackgroundColor).rgb(), &editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.editedSettings();
    // Acceptance alone does not count: the result is true only when the session actually applied a
    // change. An accepted dialog that applied nothing still keeps its settings.
    return dialog.session().applied();
}

} // namespace

void wireEditorDialogs(TMainWin &editor, TProgramSettings &settings, ScreenColourPick pickScreenColour)
{
    // Computed on each check, so availability follows the document as it changes.
    const auto hasPicture = [&editor] { return !editor.document().isEmpty(); };
    const auto wire = [&](EditorCommand id, std::function<bool()> run, bool opensDialog) {
        editor.wireCommand(id, {.run = std::move(run), .available = hasPicture, .opensDialog = opensDialog});
    };
    wire(
        EditorCommand::Resize, [&editor] { return runResize(editor); }, true);
    // Only the resize dialog holds DialogShowing; the canvas and selection-size dialogs never did.
    wire(
        EditorCommand::CanvasSize,
        [&editor, &settings, pickScreenColour] {
            return runCanvas(editor, settings, false, pickScreenColour);
        },
        false);
    wire(
        EditorCommand::ExpandCanvas,
        [&editor, &settings, pickScreenColour] {
            return runCanvas(editor, settings, true, pickScreenColour);
        },
        false);
    wire(
        EditorCommand::SelectionSize, [&editor, &settings] { return runSelectionSize(editor, settings); },
        false);
    wire(
        EditorCommand::BrightnessContrastGamma,
        [&editor, &settings] { return runAdjust(editor, settings, bcgDesign()); }, true);
    wire(
        EditorCommand::HueSaturationLightness,
        [&editor, &settings] { return runAdjust(editor, settings, hslDesign()); }, true);
    wire(
        EditorCommand::RgbLevels, [&editor, &settings] { return runAdjust(editor, settings, rgbDesign()); },
        true);
    wire(
        EditorCommand::SharpenBlur,
        [&editor, &settings] { return runAdjust(editor, settings, sharpenBlurDesign()); }, true);
}
