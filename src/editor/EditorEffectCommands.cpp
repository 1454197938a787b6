#include "editor/EditorEffectCommands.h"

#include "editor/TMainWin.h"
#include "effects/CaptionSteps.h"
#include "effects/EditorEffects.h"
#include "effects/TEdgeSettings.h"

bool runEditorEdgeCommand(TMainWin &editor, TProgramSettings &settings)
{
    TEdgeSettings dialog(settings, true, &editor, editor.isVisible() ? &editor : nullptr);
    dialog.exec();
    settings = dialog.editedSettings();
    if (!dialog.applyRequested())
        return false;
    ImageDocument &document = editor.document();
    PictureShape shape = document.shape();
    const QSize before = document.picture().size();
    // edit() saves the undo point first; the view follows the document's change signal.
    document.edit([&](Picture &picture) { applyEditorEdgeEffects(picture, settings, shape); });
    // The effects looked for their key colour; a picture that kept its size keeps its shape
    // with it.
    if (document.picture().size() == before)
        document.setShape(shape);
    return true;
}

bool runEditorCaptionCommand(TMainWin &editor, TProgramSettings &settings)
{
    const std::optional<QString> caption = AskCaptionText(settings, false, true, &editor);
    if (!caption)
        return false;
    editor.document().edit([&](Picture &picture) { ApplyCaptionBar(picture, true, settings, caption); });
    return true;
}

void wireEditorEffects(TMainWin &editor, TProgramSettings &settings)
{
    editor.wireCommand(EditorCommand::EdgeWatermark,
                       {.run = [&editor, &settings] { return runEditorEdgeCommand(editor, settings); }});
    editor.wireCommand(EditorCommand::Caption,
                       {.run = [&editor, &settings] { return runEditorCaptionCommand(editor, settings); }});
}
