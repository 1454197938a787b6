// Files dragged onto the panel and the "在编辑器中打开文件" command.
#include "app/TMainPanel.h"

#include "app/Log.h"
#include "capture/ForegroundControl.h"
#include "editor/EditorFileCommands.h"
#include "editor/TMainWin.h"
#include "viewer/TFullScreenPreview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace {

// The dragged items as local paths; anything that is not a local file counts as a missing file.
QStringList draggedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Keeps one entry per URL. For example, a local file plus a web link gives the file's path and
    // an empty string, so the count still matches the drag.
    for (const QUrl &url : data->urls())
        files.append(url.isLocalFile() ? url.toLocalFile() : QString());
    return files;
}

} // namespace

void TMainPanel::setupDropTarget()
{
    // The probe and the two modal hooks are replaceable members; these defaults run the viewer and
    // the file dialog modally.
    dropProbe = std::make_shared<DropFileProbe>();
    showViewerModal = [](TFullScreenPreview &viewer) { viewer.exec(); };
    runOpenDialog = [](QFileDialog &dialog) {
        // Gives the first selected file, or an empty string when the dialog is cancelled or
        // returns no selection.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            ? dialog.selectedFiles().first()
            : QString();
    };
    // A single-shot 50 ms timer moves the opening out of the drop handler.
    m_fullPreviewTimer.setSingleShot(true);
    m_fullPreviewTimer.setInterval(50);
    connect(&m_fullPreviewTimer, &QTimer::timeout, this, &TMainPanel::FullPreviewTimerTimer);
    m_dropped.clear();
    setAcceptDrops(true);
}

// --- Drag and drop -----------------------------------------------------------------------------------

bool TMainPanel::DropFileTargetEnter(const QStringList &files)
{
    return DroppedFiles::acceptsDrag(files, *dropProbe);
}

bool TMainPanel::DropFileTargetDragOver(const QStringList &files)
{
    return DroppedFiles::showsCopyEffect(files, *dropProbe);
}

void TMainPanel::DropFileTargetDrop(const QStringList &files)
{
    // A drop that DroppedFiles cannot snapshot does nothing and leaves any earlier pending drop in
    // place.
    std::optional<DroppedFileSnapshot> snapshot = DroppedFiles::TakeSnapshot(files, *dropProbe);
    if (!snapshot)
        return;
    // A second drop within the 50 ms replaces the first snapshot and restarts the timer, so only
    // the latest drop opens.
    m_dropped = std::move(*snapshot);
    // The drop handler returns before the file opens, so the drag source is let go at once.
    m_fullPreviewTimer.start();
}

void TMainPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // The list is read once, as the drag enters, and kept for the drop: reading the drag's data
    // again at the drop gave an empty list from a Qt drag source in another process.
    m_draggedFiles = draggedFiles(event->mimeData());
    const QStringList &files = m_draggedFiles;
    // The drag is refused when it has no URLs, the drop logic rejects it, or the source offers
    // neither copy nor move.
    if (files.isEmpty() || !DropFileTargetEnter(files)
        || !(event->possibleActions() & (Qt::CopyAction | Qt::MoveAction))) {
        event->ignore();
        return;
    }
    // The drag is accepted either way; the drop action only marks whether a copy effect is shown.
    event->setDropAction(DropFileTargetDragOver(files) ? Qt::CopyAction : Qt::IgnoreAction);
    event->accept();
}

void TMainPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (DropFileTargetDragOver(m_draggedFiles)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TMainPanel::dragLeaveEvent(QDragLeaveEvent *event)
{
    // A drag that leaves drops its stored list, so a later drop cannot reuse it.
    m_draggedFiles.clear();
    event->accept();
}

void TMainPanel::dropEvent(QDropEvent *event)
{
    // std::exchange empties the stored list as it is taken, so each drag's list is used at most
    // once.
    const QStringList files = std::exchange(m_draggedFiles, {});
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DropFileTargetDrop(files);
}

// --- Opening the dropped file ------------------------------------------------------------------------

void TMainPanel::FullPreviewTimerTimer()
{
    m_fullPreviewTimer.stop();
    // The tag blocks re-entry. The viewer and editor run nested event loops, and a timer fired
    // from a new drop during them returns here without acting.
    if (m_fullPreviewTimerTag)
        return;
    m_fullPreviewTimerTag = 1;
    m_busy.setBusy(true);
    const bool wasVisible = isVisible();
    if (wasVisible) {
        // The panel is hidden and given 100 ms to disappear before the file opens.
        hide();
        m_controller.sleep(100);
    }
    // A file that no longer exists still opens when a copy of its bytes was taken at the drop.
    if (dropProbe->exists(m_dropped.DroppedFileName) || m_dropped.DroppedFileCopy) {
        if (m_settings.DropToFullScreenViewer)
            OpenInFullScreenViewer(m_dropped.DroppedFileName);
        else
            OpenDroppedInEditor();
    }
    m_dropped.clear();
    if (wasVisible)
        ShowPanel();
    // Busy is cleared outright rather than restored, and the panel comes back only if it was
    // visible before.
    m_busy.setBusy(false);
    LoadCustomCursors();
    ScheduleWorkingSetTrim();
    m_fullPreviewTimerTag = 0;
}

void TMainPanel::OpenInFullScreenViewer(const QString &path)
{
    const QByteArray *copy = m_dropped.DroppedFileCopy ? &*m_dropped.DroppedFileCopy : nullptr;
    if (!ShowInFullScreenViewer(path, copy, m_dropped.DroppedFileSize, m_dropped.DroppedFileTime))
        informationMessage(nullptr, viewerUnrecognisedMessage());
}

bool TMainPanel::ShowInFullScreenViewer(const QString &path, const QByteArray *copy, std::int64_t copySize,
                                        const QDateTime &copyTime)
{
    TFullScreenPreview viewer(m_settings, &m_services.desktop.input, panelMonitor(), this);
    // Both callbacks hold the viewer by reference and are valid only while showViewerModal runs.
    // The program is busy then, so ShowPanelDialog keeps the dialog parented to the viewer.
    viewer.openSettings = [this, &viewer] {
        std::unique_ptr<QDialog> dialog = m_settingsDialog ? m_settingsDialog(false) : nullptr;
        if (!dialog)
            return;
        // The viewer stays on top of every window; the dialog belongs to it to show above it.
        dialog->setParent(&viewer, dialog->windowFlags());
        ShowPanelDialog(*dialog);
    };
    viewer.forceForeground = [this](QWidget *window) {
        ForceForeground(m_services.desktop.windows, WindowId::fromWId(window->winId()));
    };
    viewer.loadCustomCursors = [this] { LoadCustomCursors(); };
    // When the picture cannot be loaded, no viewer is shown and the caller reports the failure.
    if (!viewer.LoadPicture(path, copy, copySize, copyTime))
        return false;
    viewer.prepare();
    showViewerModal(viewer);
    return true;
}

void TMainPanel::OpenDroppedInEditor()
{
    // BusyScope keeps the program busy for the whole method, on every path out.
    BusyScope busy(m_busy);
    std::unique_ptr<TMainWin> editor = m_editors.create();
    m_controller.setFileEditor(editor.get());
    EditorFileCommands *files = EditorFactory::fileCommands(*editor);
    const QByteArray *copy = m_dropped.DroppedFileCopy ? &*m_dropped.DroppedFileCopy : nullptr;
    const Status opened = files ? files->OpenImageFile(m_dropped.DroppedFileName, copy)
                                : Status(Error {QStringLiteral("the editor cannot open files")});
    // A successful open that leaves an empty picture also gets the message, but only a real
    // failure is logged.
    if (!opened.ok() || editor->document().picture().isEmpty()) {
        if (!opened.ok())
            qCWarning(lcApp, "%ls: %ls", qUtf16Printable(m_dropped.DroppedFileName),
                qUtf16Printable(opened.error().message));
        informationMessage(nullptr, editorUnrecognisedMessage());
    } else {
        m_controller.showEditorModal(*editor);
    }
    m_controller.setFileEditor(nullptr);
}

void TMainPanel::OpenFileMenuClick()
{
    if (m_busy.isBusy())
        return;
    m_busy.setBusy(true);
    std::unique_ptr<TMainWin> editor = m_editors.create();
    m_controller.setFileEditor(editor.get());
    EditorFileCommands *files = EditorFactory::fileCommands(*editor);
    if (files) {
        // A chosen file that cannot be read ends with the message a dropped one gets, rather than
        // quietly.
        QString chosen;
        files->runOpenDialog
            = [this, &chosen](QFileDialog &dialog) { return chosen = runOpenDialog(dialog); };
        if (files->Open())
            m_controller.showEditorModal(*editor);
        else if (!chosen.isEmpty())
            informationMessage(nullptr, editorUnrecognisedMessage());
    }
    m_controller.setFileEditor(nullptr);
    // The editor is destroyed before the panel is shown again and the busy state is cleared.
    editor.reset();
    if (m_controller.panelWasVisible())
        ShowPanel();
    m_busy.setBusy(false);
    LoadCustomCursors();
    ScheduleWorkingSetTrim();
}
