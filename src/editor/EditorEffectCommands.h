#pragma once

class TMainWin;
class TProgramSettings;

// The editor's "边缘 / 水印" and "题注" commands: the glue between the editor window and the
// effects, which live in the effects folder and know nothing of the editor.

// "边缘 / 水印": asks for the effects in the edge-effects dialog (editor mode) and, when the
// user applies them, runs them on the editor's picture as one undoable edit, following the
// shape of the capture it shows. Returns true when the picture was processed.
bool runEditorEdgeCommand(TMainWin &editor, TProgramSettings &settings);

// "题注": asks for a caption (whatever UseCaption says) and, unless cancelled, adds the caption
// bar to the editor's picture as one undoable edit. Returns true when the bar step ran.
bool runEditorCaptionCommand(TMainWin &editor, TProgramSettings &settings);

// Connects both commands' menu items and toolbar buttons. The capture panel calls it for every
// editor window it creates.
void wireEditorEffects(TMainWin &editor, TProgramSettings &settings);
