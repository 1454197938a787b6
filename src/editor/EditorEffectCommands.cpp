#include "editor/EditorEffectCommands.h"

#include "common/PanelState.h"
#include "editor/TMainWin.h"
#include "effects/CaptionSteps.h"
#include "effects/EditorEffects.h"
#include "effects/TEdgeSettings.h"

bool runEditorEdgeCommand(TMainWin &editor, TProgramSettings &settings, PanelState &panel)
{
    TEdgeSettings dialog(settings, true, &editor, editor.isVisible() ? &editor : nullptr);
    dialog.exec();
    settings = dialog.editedSettings();
    if (!dialog.applyRequested())
        return false;
    // edit() saves the undo point first; the view follows the document's change signal.
    editor.document().edit([&](Picture &picture) { applyEditorEdgeEffects(picture, settings, panel); });
    return true;
}

bool runEditorCaptionCommand(TMainWin &editor, TProgramSettings &settings, PanelState &panel)
{
    AskCaptionText(panel, settings, false, true, &editor);
    if (panel.pendingCaption.isEmpty())
        return false;
    editor.document().edit([&](Picture &picture) { ApplyCaptionBar(picture, true, settings, panel); });
    return true;
}

void wireEditorEffects(TMainWin &editor, TProgramSettings &settings, PanelState &panel)
{
    editor.wireCommand(EditorCommand::EdgeWatermark,
                       {.run = [&editor, &settings, &panel] { return runEditorEdgeCommand(editor, settings, panel); }});
    editor.wireCommand(EditorCommand::Caption,
                       {.run = [&editor, &settings, &panel] { return runEditorCaptionCommand(editor, settings, panel); }});
}
