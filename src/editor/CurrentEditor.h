#pragma once

class TMainWin;

// The editor window that dialogs working on the editor's picture reach: the one created last, as
// long as it exists (it is cleared when that window is destroyed).
TMainWin *CurrentEditor();
void setCurrentEditor(TMainWin *editor);
