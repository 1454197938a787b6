#pragma once

#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class QFileDialog;
class TMainWin;
class TProgramSettings;
class TSaveImageDialog;
class BusyFlag;

// Who runs the save routine: the editor's own "另存为", or the capture panel delivering a capture
// to a file (a save dialog, or the automatic save when CaptureDestination is the automatic save) on a hidden editor.
enum class SaveSender { Editor, Panel };

// The editor's "打开", "另存为" and "选区另存为" and OpenImageFile: which format, name, folder and
// parameters a save uses, what is remembered afterwards, and the messages. The object belongs to
// one editor window (it is its child); the capture panel gets it from wireEditorFiles() and calls
// SaveAs(SaveSender::Panel) and OpenImageFile() on the editors it creates.
//
// Everything that leaves the program (the dialogs, the message boxes, opening the settings dialog
// and a folder) goes through the replaceable functions below, so the panel can supply what it owns
// and tests can drive each step.
class EditorFileCommands : public QObject {
    Q_OBJECT
public:
    static QString emptyPictureMessage() { return QStringLiteral("不能保存一个空图象。"); }
    static QString missingOutputFolderMessage()
    {
        return QStringLiteral("输出文件夹不存在或路径无效! 请首先在设置中纠错此问题。");
    }
    static QString writeErrorMessage()
    {
        return QStringLiteral("无法保存文件，它可能是只读的或正被其他程序使用。");
    }

    // `panelMonitor` is the geometry of the monitor that holds the capture panel: dialogs of a
    // hidden editor centre there, and the large comparison opens there.
    EditorFileCommands(
        TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor = QRect());

    // The save routine. Returns true when a file was written.
    bool SaveAs(SaveSender sender);
    // Writes the selection (white outside its shape) to a file; the document stays as it is.
    bool SaveSelectionAs();
    // The open dialog, then OpenImageFile. The current document is replaced without asking.
    bool Open();
    // Reads a picture file into the document: from `droppedFileCopy` (the panel's in-memory copy
    // of a dropped file) when given, else from the file. On failure the document is unchanged.
    Status OpenImageFile(const QString &path, const QByteArray *droppedFileCopy = nullptr);

    // Prepares a save dialog: filters, options, title, and the parameters every save starts from.
    void PrepareSaveDialog(
        TSaveImageDialog &dialog, const QString &title, const Picture &picture, FormatParams &params);

    // Runs the save dialog modally; true when a name was accepted.
    std::function<bool(TSaveImageDialog &)> runSaveDialog;
    // Runs the open dialog modally; the chosen file, or empty.
    std::function<QString(QFileDialog &)> runOpenDialog;
    std::function<void(const QString &)> informationMessage;
    std::function<void(const QString &)> errorMessage;
    // The automatic save found no output folder: the panel opens its settings dialog.
    std::function<void()> openSettingsDialog;
    // Shows a folder in the desktop's file manager.
    std::function<void(const QString &folder)> openFolder;
    // The panel's LoadCustomCursors, run after a save.
    std::function<void()> loadCustomCursors;
    // The automatic save opened the output folder, which then keeps the focus.
    std::function<void()> outputFolderOpened;

private:
    struct Proposal {
        QString path;
        std::optional<int> qualityFromFile;
    };
    Proposal proposeName(FormatParams &params, bool fromTemplateSkipsExisting);
    bool runSave(TSaveImageDialog &dialog, const QString &proposedPath);
    QWidget *dialogParent() const;
    void placeDialog(QWidget *dialog) const;
    std::int64_t documentFileSize() const;
    int documentJpegQuality() const;

    TMainWin &m_editor;
    TProgramSettings &m_settings;
    BusyFlag &m_busy;
    QRect m_panelMonitor;
    // The save dialogs keep the filter last chosen with OK while the editor lives; the name's
    // extension, not the filter, decides the format.
    int m_saveFilter = 0;
};

// Creates the file commands of `editor` and connects its open, save and save-selection items,
// toolbar buttons, context-menu items and keys to them. The capture panel calls it for every
// editor window it creates and keeps the returned object for its own save and open steps.
EditorFileCommands &wireEditorFiles(
    TMainWin &editor, TProgramSettings &settings, BusyFlag &busy, const QRect &panelMonitor = QRect());
