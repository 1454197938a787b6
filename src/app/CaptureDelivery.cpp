// The output step: where a finished capture goes once it sits in its hidden editor.
#include "app/CaptureController.h"

#include "app/OutputDestinations.h"
#include "app/PanelSkins.h"
#include "common/BusyFlag.h"
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

using namespace OutputDestinations;

void CaptureController::EditorTimerTimer()
{
    if (!m_captureEditor)
        return;
    m_outputFolderOpened = false;
    if (!m_editorTimerTag) {
        m_editorTimerTag = 1;
        struct ClearTag {
            int &tag;
            ~ClearTag() { tag = 0; }
        } clear{m_editorTimerTag};
        if (m_oneCommand)
            m_oneCommand->delivered = true;
        if (m_oneCommand && m_oneCommand->command.deliver) {
            m_oneCommand->command.deliver(*m_captureEditor);
        } else {
            if (m_settings.CaptureDestination == ToAutoSave && !autoOutputFolderValid(m_settings)) {
                if (m_host.switchToEditorDestination)
                    m_host.switchToEditorDestination();
                else
                    m_settings.CaptureDestination = ToEditor;
            }
            deliver(*m_captureEditor);
        }
    }
    m_captureEditor.reset();
    if (m_panelWasVisible)
        showPanel();
    m_busy.setBusy(false);
    reloadCursors();
    if (!m_outputFolderOpened)
        RestorePreviousForeground();
    scheduleTrim();
}

void CaptureController::deliver(TMainWin &editor)
{
    switch (m_settings.CaptureDestination) {
    case ToEditor:
        showEditorModal(editor);
        break;
    case ToClipboard:
        CopyToClipboard(editor);
        break;
    case ToSaveAs:
    case ToAutoSave:
        if (m_directCapture)
            bringProgramForward();
        if (saveFromPanel)
            saveFromPanel(editor);
        break;
    case ToPrinter:
        if (m_directCapture)
            bringProgramForward();
        if (printFromPanel)
            printFromPanel(editor);
        break;
    default:
        break;
    }
}

void CaptureController::CopyToClipboard(TMainWin &editor)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The clipboard holds this picture alone.
    clipboard->clear();
    Picture picture = editor.document().picture();
    picture.setTo24Bit();
    clipboard->setImage(picture.image().convertToFormat(QImage::Format_RGB32));
    emit deliveredToClipboard();
}

void CaptureController::bringProgramForward()
{
    // The synthetic click made the program the active one; the panel takes the focus so that
    // the dialog that follows opens in front.
    if (m_host.panel && m_host.panel->isVisible()) {
        m_host.panel->raise();
        m_host.panel->activateWindow();
    }
}

void CaptureController::ShowEditorModal(TMainWin &editor)
{
    // The editor wears its own look, whatever skin the panel has.
    editor.setStyleSheet(editorStyleSheet());
    editor.showModal();
    if (m_host.applySkin)
        m_host.applySkin();
}
