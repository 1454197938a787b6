#pragma once

#include "app/CommandLine.h"
#include "platform/desktop/DesktopServices.h"

#include <functional>

class BusyFlag;
class CaptureController;
class EditorFactory;
class TMainWin;
class TProgramSettings;

// Runs one command-line command in this copy of the program, through the controller's own
// capture path. The command's delay, effects and cursor options hold for its capture only: the
// settings get them back before the picture is delivered, and they are never written because of
// it. Blocks (with nested event loops) until the command is done.
class CommandRunner {
public:
    CommandRunner(DesktopServices desktop, TProgramSettings &settings, BusyFlag &busy,
                  CaptureController &controller, EditorFactory &editors);

    CommandResult run(const CaptureCommand &command);

    // Shows a picture file in the full-screen viewer until the user closes it; false when the
    // file is no picture. The panel sets it so the viewer sits on the panel's monitor and reaches
    // the settings window; without a panel the viewer opens on the monitor under the pointer.
    std::function<bool(const QString &path)> showInViewer;

    // The line a command gets while another command, a capture or an editor is under way.
    static QString busyMessage();

private:
    CommandResult capture(const CaptureCommand &command);
    CommandResult openFiles(const QStringList &files);
    CommandResult view(const QString &file);
    bool showInOwnViewer(const QString &file);
    void deliver(const CaptureCommand &command, TMainWin &editor, CommandResult &result);

    DesktopServices m_desktop;
    TProgramSettings &m_settings;
    BusyFlag &m_busy;
    CaptureController &m_controller;
    EditorFactory &m_editors;
};

// The picture as --output writes it: PNG for "-" (into `standardOutput`), else the format the
// file's extension names. The empty string on success, else what went wrong in one line.
QString writeCommandOutput(const QString &path, const class Picture &picture, const TProgramSettings &settings,
                           QByteArray &standardOutput);
// Whether --output can write at `path` at all (its folder exists and takes new files); the
// empty string when it can.
QString outputPathProblem(const QString &path);
