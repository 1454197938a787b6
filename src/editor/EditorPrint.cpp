/*
 * Connects the editor's print command to the print dialog. wireEditorPrint registers a command
 * that calls runEditorPrint, which does its work inside the editor's runDialog with Busy held. The
 * picture it prints comes from editorPrintPicture.
 */
#include "editor/EditorPrint.h"

#include "common/BusyFlag.h"
#include "editor/EditorCommands.h"
#include "editor/TMainWin.h"
#include "output/PicturePrinter.h"
#include "output/PrintCommand.h"

#include <QScreen>

Picture editorPrintPicture(TMainWin &editor)
{
    return editor.frame().commands().selectionBitmap(EditorCommands::FillColour);
}

bool runEditorPrint(TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor,
                    bool fromPanel)
{
    bool printed = false;
    // The whole step runs inside runDialog; `printed` is captured by reference and is read only
    // after runDialog returns.
    editor.runDialog([&] {
        const bool onScreen = editor.isVisible();
        // A hidden editor is not used as parent, so the message and the dialog then have no
        // parent.
        QWidget *parent = onScreen ? &editor : nullptr;
        if (!printerInstalled()) {
            showNoPrinterMessage(parent);
            return;
        }
        // Busy goes back to what it was however the dialog ends.
        BusyScope scope(busy);
        // The dialog goes on the editor's own screen while it is shown, and on the panel's monitor
        // otherwise.
        const QRect monitor = onScreen && editor.screen() ? editor.screen()->geometry() : panelMonitor;
        printed = printWithDialog(settings, editorPrintPicture(editor), monitor, parent, fromPanel)
            == PrintOutcome::Printed;
    });
    return printed;
}

void wireEditorPrint(TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor)
{
    // Always offered: without a printer the command says so.
    editor.wireCommand(EditorCommand::Print,
                       {.run = [&editor, &settings, &busy, panelMonitor] {
                            return runEditorPrint(editor, settings, busy, panelMonitor, false);
                        }});
}
