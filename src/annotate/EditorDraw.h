#pragma once

#include <QString>

class TMainWin;

// The editor's "绘画" command: the glue between the editor window and the drawing board.
//
// The drawing tools' settings are read from "TBSettings.db" (settings folder, else program
// folder) when the board is first opened in an editor window, kept while the window lives, and
// written to the settings folder when it closes.

// Opens the board on a copy of the editor's picture (nothing happens for an empty picture) and,
// after OK with objects, puts the rendered picture in its place as one undoable edit. Returns
// true when the picture changed.
bool runEditorDraw(TMainWin &editor, const QString &settingsFolder, const QString &programFolder);

// Connects the command's menu items, toolbar button and key.
void wireEditorDraw(TMainWin &editor, const QString &settingsFolder, const QString &programFolder);
