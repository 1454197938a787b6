#pragma once

#include "platform/picture/Picture.h"

#include <QString>

class TMainWin;
class TProgramSettings;

// The editor's "Email" command: the glue between the editor window and the e-mail dialog, which
// lives in the output folder and knows nothing of the editor.

// What the editor attaches: the selection's bounding box with the pixels outside the selection's
// shape in the view's background colour, or the whole picture; both resolutions come along.
Picture editorEmailPicture(TMainWin &editor, const TProgramSettings &settings);

// Shows the e-mail dialog modally on `editor`'s picture, with the editor's DialogShowing set
// throughout; the dialog's choices are kept in `settings`. Returns true when the mail program
// took the message.
bool runEditorEmail(TMainWin &editor, TProgramSettings &settings, const QString &settingsFolder);

// Connects the editor's e-mail menu item and toolbar button to runEditorEmail.
void wireEditorEmail(TMainWin &editor, TProgramSettings &settings, const QString &settingsFolder);
