#pragma once

#include "common/TColor.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BusyFlag;
class EditorFileCommands;
class TMainWin;
class QWidget;
class TProgramSettings;

// Creates every editor window of the program, with each command that other parts of the program
// provide wired into it (printing, edge effects and caption, ...). Whoever opens an editor, for a
// capture or a file, gets it from here, so no editor misses a command.
class EditorFactory {
public:
    // `panelMonitor` tells the geometry of the monitor that holds the capture panel now. The
    // editors' saves and prints set `busy` while their dialogs are up.
    EditorFactory(TProgramSettings &settings, BusyFlag &busy, std::function<QRect()> panelMonitor);

    // A new, hidden editor window.
    std::unique_ptr<TMainWin> create();

    // Runs the file destinations on a capture editor: the save dialog (CaptureDestination 2) or
    // the automatic save (3), with the panel as sender. True when a file was written.
    bool saveFromPanel(TMainWin &editor);
    // The open and save commands of an editor this factory made (for opening files into it).
    static EditorFileCommands *fileCommands(TMainWin &editor);

    // Runs the printer destination on a capture editor: the print dialog as a window of its own.
    bool printFromPanel(TMainWin &editor);

    // Where the e-mail command writes its attachments (inside it, "Email/") and the drawing
    // board its settings.
    QString settingsFolder;
    // Where the drawing board also looks for its settings.
    QString programFolder;

    // Commands the capture panel itself answers (settings, help, about); wired into each new
    // editor after the others.
    std::function<void(TMainWin &editor)> panelCommands;
    // The panel's LoadCustomCursors, after each save.
    std::function<void()> loadCustomCursors;
    // The automatic save found no output folder: the panel's settings dialog, with the
    // output-folder field focused.
    std::function<void()> openSettingsForOutputFolder;
    // The screen colour picker for the canvas dialog's pick button, over the given dialog.
    std::function<std::optional<TColor>(QWidget *dialog)> pickScreenColour;
    // An automatic save opened the output folder.
    std::function<void()> outputFolderOpened;

private:
    TProgramSettings &m_settings;
    BusyFlag &m_busy;
    std::function<QRect()> m_panelMonitor;
};
