#include "editor/EditorPrint.h"

#include "common/PanelState.h"
#include "editor/EditorCommands.h"
#include "editor/TMainWin.h"
#include "output/PicturePrinter.h"
#include "output/PrintCommand.h"

#include <QScreen>

Picture editorPrintPicture(TMainWin &editor)
{
    return editor.frame().commands().selectionBitmap(EditorCommands::FillColour);
}

bool runEditorPrint(TMainWin &editor, TProgramSettings &settings, PanelState &panel, const QRect &panelMonitor,
                    bool fromPanel)
{
    bool printed = false;
    editor.runDialog([&] {
        const bool onScreen = editor.isVisible();
        QWidget *parent = onScreen ? &editor : nullptr;
        if (!printerInstalled()) {
            showNoPrinterMessage(parent);
            return;
        }
        const bool wasBusy = panel.busy;
        panel.busy = true;
        // Busy goes back to what it was however the dialog ends.
        struct RestoreBusy {
            PanelState &panel;
            bool value;
            ~RestoreBusy() { panel.busy = value; }
        } restore{panel, wasBusy};
        const QRect monitor = onScreen && editor.screen() ? editor.screen()->geometry() : panelMonitor;
        printed = printWithDialog(settings, editorPrintPicture(editor), monitor, parent, fromPanel)
            == PrintOutcome::Printed;
    });
    return printed;
}

void wireEditorPrint(TMainWin &editor, TProgramSettings &settings, PanelState &panel, const QRect &panelMonitor)
{
    // Always offered: without a printer the command says so.
    editor.wireCommand(EditorCommand::Print,
                       {.run = [&editor, &settings, &panel, panelMonitor] {
                            return runEditorPrint(editor, settings, panel, panelMonitor, false);
                        }});
}
