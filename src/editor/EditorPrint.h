#pragma once

#include "platform/picture/Picture.h"

#include <QRect>

class BusyFlag;
class TMainWin;
class TProgramSettings;

// The editor's "打印" command: the glue between the editor window and the print dialog, which
// lives in the output folder and knows nothing of the editor.

// What the editor prints: the selection's bounding box with the pixels outside the selection's
// shape white, or the whole picture; both resolutions come along.
Picture editorPrintPicture(TMainWin &editor);

// Runs the print command on `editor`'s picture. Without a printer queue it says "未找到打印机 !";
// otherwise it shows the print dialog modally, with Busy set and given back afterwards, and with
// the editor's DialogShowing set throughout. `fromPanel`: started by the capture panel's printer
// destination on its hidden capture editor; the dialog then gets its own taskbar button.
// `panelMonitor` is the capture panel's monitor, where the dialog centres when the editor is not
// on screen. Returns true when the picture was printed.
bool runEditorPrint(TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor,
                    bool fromPanel);

// Connects the editor's print menu item, toolbar button, context-menu item and Ctrl+P to
// runEditorPrint. The capture panel calls it for every editor window it creates.
void wireEditorPrint(TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor);
