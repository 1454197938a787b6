/*
 * Implements the editor's Open, Save As and Save Selection As commands. The object is a QObject
 * child of the editor window. Its dialogs and messages go through replaceable std::function
 * members, which the constructor fills with defaults (real Qt dialogs, and no-ops for the settings
 * dialog and cursors); callers may swap them. A save proposes a name from the document's file name
 * or the settings template, runs the dialog through runSave, and writes with the format the name
 * selects. It then reads the file back into the document. OpenImageFile loads a file or dropped
 * bytes and resets view, undo and shape.
 */
#include "editor/EditorFileCommands.h"

#include "common/BusyFlag.h"
#include "common/DialogPlacement.h"
#include "common/Folders.h"
#include "common/ProgramTitle.h"
#include "editor/Log.h"
#include "editor/SaveRules.h"
#include "editor/TMainWin.h"
#include "editor/TSaveImageDialog.h"
#include "platform/codecs/Codecs.h"
#include "settings/SettingsEnums.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

namespace {

QString folderOf(const QString &path)
{
    // The folder is stored with a trailing separator added.
    return AddTrailingBackslash(QFileInfo(path).absolutePath());
}

// Writes `picture` to `name` in the format the name's extension chooses.
Status writePictureFile(const QString &name, const Picture &picture, FormatParams &params)
{
    // The file type is settled from the name first. An unknown type fails here, before anything is
    // written to disk.
    SaveRules::finalWriteParams(params, name);
    if (params.fileType == FileType::Unknown)
        return Error{QStringLiteral("no picture format is written as %1").arg(name)};
    return Codecs::writeFile(name, picture, params);
}

// The user sees the fixed message; the log keeps what went wrong.
void logFailure(const Status &status)
{
    // Records the detailed error text, which the user never sees.
    qCWarning(lcEditor, "%ls", qUtf16Printable(status.error().message));
}

} // namespace

EditorFileCommands::EditorFileCommands(
    TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor)
    : QObject(&editor), m_editor(editor), m_settings(settings), m_busy(busy), m_panelMonitor(panelMonitor)
{
    setObjectName(QStringLiteral("EditorFileCommands"));
    // Default runners. Replacing these lets a caller drive the commands without real modal
    // dialogs.
    runSaveDialog = [](TSaveImageDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    runOpenDialog = [](QFileDialog &dialog) {
        // Returns an empty string for a cancel or an empty selection. Open treats that empty
        // string as a cancel.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            ? dialog.selectedFiles().first()
            : QString();
    };
    informationMessage = [this](const QString &text) {
        m_editor.runDialog([&] { QMessageBox::information(dialogParent(), programTitle(), text); });
    };
    errorMessage = [this](const QString &text) {
        m_editor.runDialog([&] { QMessageBox::critical(dialogParent(), programTitle(), text); });
    };
    // The settings dialog belongs to the panel, which supplies it.
    openSettingsDialog = [] {};
    openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // No-op by default. The save paths call it on cancel, on success, and when the auto-save
    // folder is missing.
    loadCustomCursors = [] {};
}

QWidget *EditorFileCommands::dialogParent() const
{
    // A hidden editor (the panel's file destination) must not own the dialog, or it would not
    // show; the dialog then stands on its own with its own taskbar button.
    return m_editor.isVisible() ? &m_editor : nullptr;
}

void EditorFileCommands::placeDialog(QWidget *dialog) const
{
    // A visible editor gets the dialog centred on its monitor. Otherwise the panel's monitor is
    // used, falling back to the primary screen. With neither, the dialog stays where Qt puts it.
    if (m_editor.isVisible()) {
        CentreOnEditorMonitor(dialog, &m_editor);
        return;
    }
    QRect monitor = m_panelMonitor;
    if (monitor.isEmpty()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        monitor = screen->geometry();
    }
    const QSize size = dialog->frameGeometry().size();
    // For example, a 1920×1080 monitor at (0,0) and an 800×500 frame put the dialog at (560, 290).
    dialog->move(monitor.left() + (monitor.width() - size.width()) / 2,
        monitor.top() + (monitor.height() - size.height()) / 2);
}

std::int64_t EditorFileCommands::documentFileSize() const
{
    const QFileInfo info(m_editor.document().FileName);
    // 0 for an unnamed document or a name that no longer points to a regular file.
    return !m_editor.document().FileName.isEmpty() && info.isFile() ? info.size() : 0;
}

int EditorFileCommands::documentJpegQuality() const
{
    const QString &file = m_editor.document().FileName;
    if (file.isEmpty())
        return 0;
    // 0 when the document is unnamed or its file's JPEG quality cannot be read.
    return SaveRules::jpegQualityOfFile(file).value_or(0);
}

void EditorFileCommands::PrepareSaveDialog(
    TSaveImageDialog &dialog, const QString &title, const Picture &picture, FormatParams &params)
{
    // The dialog is Qt's own, in save mode, with the overwrite question and a size grip already.
    dialog.setNameFilters(SaveRules::dialogFilters(SaveRules::saveFilter()));
    // Adjusts `params` to the picture being saved before the dialog shows them.
    SaveRules::prepareSaveParams(params, picture, m_settings);
    dialog.setWindowTitle(title);
    dialog.setMainMonitor(m_panelMonitor);
}

EditorFileCommands::Proposal EditorFileCommands::proposeName(
    FormatParams &params, bool fromTemplateSkipsExisting)
{
    Proposal proposal;
    const QString folder = SaveRules::proposedFolder(m_settings);
    const QString &fileName = m_editor.document().FileName;
    // A named document proposes its own file name, placed in the folder from the settings rather
    // than the file's original folder.
    if (!fileName.isEmpty()) {
        proposal.path = folder + QFileInfo(fileName).fileName();
        // The file's own JPEG quality is used only when the current format is JPEG and the file
        // still exists. It is recorded so the caller can tell later whether the user changed it.
        if (params.fileType == FileType::Jpeg && QFileInfo(fileName).isFile()) {
            if (const std::optional<int> quality = SaveRules::jpegQualityOfFile(fileName)) {
                params.jpegQuality = *quality;
                proposal.qualityFromFile = quality;
            }
        }
        return proposal;
    }
    const QString extension = SaveRules::defaultSaveExtension(m_settings.NewImageSaveFormat);
    // The normalised default extension is written back to the settings before templateName reads
    // it.
    m_settings.NewImageSaveFormat = extension;
    proposal.path = SaveRules::templateName(m_settings, folder, extension, fromTemplateSkipsExisting);
    return proposal;
}

bool EditorFileCommands::runSave(TSaveImageDialog &dialog, const QString &proposedPath)
{
    const QStringList filters = dialog.nameFilters();
    // Restores the filter chosen in an earlier save by this object. A negative or out-of-range
    // index leaves the dialog's own choice.
    if (m_saveFilter >= 0 && m_saveFilter < filters.size())
        dialog.selectNameFilter(filters[m_saveFilter]);
    dialog.proposeName(proposedPath);
    // The size is set before placing, because placeDialog centres by the frame's size.
    dialog.resize(800, 500);
    placeDialog(&dialog);
    bool accepted = false;
    m_editor.runDialog([&] { accepted = runSaveDialog(dialog); });
    if (accepted)
        m_saveFilter = int(filters.indexOf(dialog.selectedNameFilter()));
    return accepted;
}

bool EditorFileCommands::SaveAs(SaveSender sender)
{
    ImageDocument &document = m_editor.document();
    // An empty picture shows the message and returns false; no dialog opens.
    if (document.isEmpty()) {
        informationMessage(emptyPictureMessage());
        return false;
    }
    BusyScope busy(m_busy);

    // A reference, so the dialog edits the document's own format parameters. The picture, by
    // contrast, is a copy.
    FormatParams &params = document.formatParams;
    const Picture picture = document.picture();
    TSaveImageDialog dialog(dialogParent());
    dialog.attach(&params, picture, documentFileSize(), documentJpegQuality());
    // The destructor detaches the dialog on every return path. It is declared after the dialog, so
    // it runs before the dialog is destroyed.
    struct Detach {
        TSaveImageDialog &dialog;
        ~Detach() { dialog.detach(); }
    } detach {dialog};
    PrepareSaveDialog(dialog, QStringLiteral("另存为"), picture, params);

    // Only a save started by the panel with the auto-save destination skips the dialog. An editor
    // save always asks.
    const bool automatic = sender == SaveSender::Panel && m_settings.CaptureDestination == OutputDestinations::ToAutoSave;
    QString name;
    std::optional<int> qualityFromFile;
    if (automatic) {
        // A missing or non-folder auto-save path opens the settings dialog instead and saves
        // nothing.
        if (m_settings.AutoOutputFolder.isEmpty() || !QFileInfo(m_settings.AutoOutputFolder).isDir()) {
            informationMessage(missingOutputFolderMessage());
            openSettingsDialog();
            loadCustomCursors();
            return false;
        }
        const SaveRules::AutoFormat format = SaveRules::autoOutputFormat(m_settings.AutoOutputFormat);
        m_settings.NewImageSaveFormat = format.extension;
        // The name comes from the template in the auto-save folder, with true passed for the
        // skip-existing flag, and the auto format's parameters are applied.
        name = SaveRules::templateName(m_settings, m_settings.AutoOutputFolder, format.extension, true);
        SaveRules::applyAutoSaveParams(params, format.type, m_settings);
    } else {
        const bool fromTemplate = document.FileName.isEmpty();
        const Proposal proposal = proposeName(params, true);
        qualityFromFile = proposal.qualityFromFile;
        // The PNG preset applies only to a never-saved document whose default format is PNG,
        // compared without regard to case.
        if (fromTemplate && m_settings.NewImageSaveFormat.toUpper() == QStringLiteral(".PNG"))
            SaveRules::applyPngPreset(params, m_settings);
        if (!runSave(dialog, proposal.path)) {
            loadCustomCursors();
            return false;
        }
        name = dialog.chosenPath();
    }

    // The folder is remembered before writing, so a failed write still moves lastSaveAsPath.
    name = name.trimmed();
    m_settings.lastSaveAsPath = folderOf(name);

    Status written = writePictureFile(name, picture, params);
    // Format settings are remembered only after a successful save through the dialog.
    if (written.ok() && !automatic) {
        const FileType type = params.fileType;
        // For example, a file read at quality 75 and saved at 75 leaves JPEGQuality alone, while
        // saving it at 90 stores 90. A document without a file quality stores whatever was chosen.
        if (type == FileType::Jpeg && !(qualityFromFile && *qualityFromFile == params.jpegQuality))
            m_settings.JPEGQuality = params.jpegQuality;
        if (type == FileType::Png)
            // True colour with an alpha plane (8 × 4) is true colour too.
            m_settings.PNG16M = params.bitsPerSample == 8 && params.samplesPerPixel >= 3;
        // Every format except PDF is read back. A read-back failure turns the save into an error,
        // even though the file was written.
        if (type != FileType::Pdf) {
            // The editor shows what was stored.
            Result<LoadedPicture> stored = Codecs::readFile(name);
            if (stored.ok()) {
                document.setPicture(stored->picture);
                document.formatParams = stored->params;
            } else {
                written = Error{QStringLiteral("cannot read back %1: %2").arg(name, stored.error().message)};
            }
        }
    }
    // Either a write failure or a read-back failure ends here: the log gets the detail and the
    // user gets the fixed message.
    if (!written.ok()) {
        logFailure(written);
        errorMessage(writeErrorMessage());
        return false;
    }
    // The folder is opened only after an automatic save, when the setting asks for it and the
    // folder still exists. outputFolderOpened is optional and is called only when set.
    if (automatic && m_settings.AutoOutputOpen && QFileInfo(m_settings.AutoOutputFolder).isDir()) {
        openFolder(m_settings.AutoOutputFolder);
        if (outputFolderOpened)
            outputFolderOpened();
    }
    // Reached only on success. The document takes the saved name, and the next default extension
    // follows the extension actually used.
    document.FileName = name;
    m_editor.updateTitle();
    m_settings.NewImageSaveFormat = SaveRules::defaultSaveExtension(SaveRules::extensionOf(name));
    // A successful save always empties the undo and redo history.
    if (document.canUndo() || document.canRedo())
        document.clearUndoRedo();
    // AutoCloseAfterSave. Closing from inside the close question is harmless: the window does
    // not start a second close while one runs.
    if (sender == SaveSender::Editor && m_settings.AutoCloseEditor && !document.OpenedFromFile)
        m_editor.close();
    loadCustomCursors();
    return true;
}

bool EditorFileCommands::SaveSelectionAs()
{
    ImageDocument &document = m_editor.document();
    // Without a selection, this returns false silently.
    if (!document.hasSelection())
        return false;
    // The outside of a shaped selection is painted white here, unlike the e-mail picture, and the
    // copy takes the document's resolution.
    Picture selection = m_editor.frame().commands().selectionBitmap(qRgb(255, 255, 255));
    selection.setDpi(document.picture().dpiX(), document.picture().dpiY());

    // A copy, so saving a selection never changes the document's format parameters.
    FormatParams params = document.formatParams;
    TSaveImageDialog dialog(dialogParent());
    dialog.attach(&params, selection, documentFileSize(), documentJpegQuality());
    struct Detach {
        TSaveImageDialog &dialog;
        ~Detach() { dialog.detach(); }
    } detach {dialog};
    PrepareSaveDialog(dialog, QStringLiteral("选定另存为"), selection, params);
    const Proposal proposal = proposeName(params, false);
    // Proposes the same name as Save As, but passes false for the skip-existing flag.
    if (!runSave(dialog, proposal.path))
        return false;

    const QString name = dialog.chosenPath().trimmed();
    m_settings.lastSaveAsPath = folderOf(name);
    // The document, its name and its undo history are left untouched. Nothing is read back.
    if (const Status written = writePictureFile(name, selection, params); !written.ok()) {
        logFailure(written);
        errorMessage(writeErrorMessage());
        return false;
    }
    if (params.fileType == FileType::Jpeg
        && !(proposal.qualityFromFile && *proposal.qualityFromFile == params.jpegQuality))
        m_settings.JPEGQuality = params.jpegQuality;
    m_settings.NewImageSaveFormat = SaveRules::defaultSaveExtension(SaveRules::extensionOf(name));
    return true;
}

bool EditorFileCommands::Open()
{
    QFileDialog dialog(dialogParent(), QStringLiteral("打开"));
    dialog.setObjectName(QStringLiteral("OpenImageDialog"));
    // Qt's own dialog, so the label texts set below take effect.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(SaveRules::dialogFilters(SaveRules::openFilter()));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // The dialog starts in the auto-save folder when that folder exists. Otherwise it starts in
    // Qt's default folder.
    if (!m_settings.AutoOutputFolder.isEmpty() && QFileInfo(m_settings.AutoOutputFolder).isDir())
        dialog.setDirectory(m_settings.AutoOutputFolder);
    dialog.resize(800, 500);
    placeDialog(&dialog);
    QString chosen;
    m_editor.runDialog([&] { chosen = runOpenDialog(dialog); });
    if (chosen.isEmpty())
        return false;
    const QFileInfo info(chosen);
    // The choice is checked again after the dialog, because the file or its folder may be gone by
    // now.
    if (!info.isFile() || !QFileInfo(info.absolutePath()).isDir())
        return false;
    // A file that cannot be read leaves the document as it was, without a message.
    const Status opened = OpenImageFile(chosen);
    // A failure is only logged; the user sees nothing.
    if (!opened.ok())
        qCWarning(lcEditor, "%ls: %ls", qUtf16Printable(chosen), qUtf16Printable(opened.error().message));
    return opened.ok();
}

Status EditorFileCommands::OpenImageFile(const QString &path, const QByteArray *droppedFileCopy)
{
    ImageView &view = m_editor.view();
    // Repaints are held off while the document changes, so the view is not drawn half-updated.
    // Resume restores the earlier state on every return, the error return included.
    const bool updates = view.updatesEnabled();
    view.setUpdatesEnabled(false);
    struct Resume {
        ImageView &view;
        bool updates;
        ~Resume() { view.setUpdatesEnabled(updates); }
    } resume {view, updates};

    // Dropped bytes are decoded in place of the file, but `path` still becomes the document's
    // name.
    Result<LoadedPicture> loaded = droppedFileCopy ? Codecs::read(*droppedFileCopy) : Codecs::readFile(path);
    // A read failure returns before the document is touched.
    if (!loaded.ok())
        return loaded.error();
    ImageDocument &document = m_editor.document();
    document.setPicture(loaded->picture);
    document.formatParams = loaded->params;
    document.FileName = path;
    // A newly opened file always starts at 100% zoom, scrolled to the top left corner.
    view.setZoom(100);
    view.setViewOrigin(QPoint(0, 0));
    m_settings.lastSaveAsPath = folderOf(path);
    m_editor.updateTitle();
    // Marks the document as opened from a file, which SaveAs checks before closing the editor
    // automatically.
    document.OpenedFromFile = true;
    document.clearUndoRedo();
    // A file has no capture's shape.
    document.setShape(PictureShape());
    return {};
}

EditorFileCommands &wireEditorFiles(
    TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor)
{
    // The editor is the QObject parent, so the commands are deleted with the window. The lambdas
    // below hold this raw pointer.
    auto *commands = new EditorFileCommands(editor, settings, busy, panelMonitor);
    // The commands set DialogShowing around their dialogs themselves, not around their messages.
    editor.wireCommand(
        EditorCommand::Open, {.run = [commands] { return commands->Open(); }, .opensDialog = false});
    editor.wireCommand(EditorCommand::SaveAs,
        {.run = [commands] { return commands->SaveAs(SaveSender::Editor); }, .opensDialog = false});
    // Save Selection As is available only while a selection exists. Open and Save As leave
    // `available` empty, so they are always available.
    editor.wireCommand(EditorCommand::SaveSelectionAs,
        {.run = [commands] { return commands->SaveSelectionAs(); },
            .available = [&editor] { return editor.document().hasSelection(); },
            .opensDialog = false});
    // The reference lets the caller replace the default dialog and message hooks.
    return *commands;
}
