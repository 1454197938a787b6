/*
 * Carries out a parsed command-line command in one of three ways: a capture through the
 * CaptureController, opening picture files in editors, or showing one file in the full-screen
 * viewer. run checks the command and the shared BusyFlag, then picks one of these. When the
 * command has a destination, a capture builds a OneCommand whose deliver callback writes --output,
 * copies, prints and shows the editor, in that order. CaptureOptionsOverride swaps the command's
 * delay, cursor and effects options into the shared settings and puts the user's values back
 * before delivery. writeCommandOutput and outputPathProblem are the free helpers --output uses to
 * check and write its target.
 */
#include "app/CommandRunner.h"

#include "app/CaptureController.h"
#include "app/EditorFactory.h"
#include "capture/DesktopGeometry.h"
#include "capture/ForegroundControl.h"
#include "common/BusyFlag.h"
#include "editor/EditorFileCommands.h"
#include "editor/SaveRules.h"
#include "editor/TMainWin.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"
#include "viewer/TFullScreenPreview.h"

#include <QFileInfo>

namespace {

// Puts the command's capture options into the settings the capture path reads, and the user's
// own values back when restored or destroyed.
class CaptureOptionsOverride {
public:
    // The user's four values are copied in the initializer list, before the body overwrites any of
    // them, so restore can always put back what was there before the command.
    CaptureOptionsOverride(TProgramSettings &settings, const CaptureCommand &command)
        : m_settings(settings), m_delay(settings.DelayBeforeCapture), m_cursor(settings.DisplayMouseCursor),
          m_effects(settings.UseEffects), m_caption(settings.UseCaption)
    {
        if (command.delaySeconds)
            settings.DelayBeforeCapture = *command.delaySeconds;
        if (command.cursor)
            settings.DisplayMouseCursor = *command.cursor;
        // One switch turns off both effects and caption; an option the command leaves unset keeps
        // the user's value.
        if (command.noEffects) {
            settings.UseEffects = false;
            settings.UseCaption = false;
        }
    }
    ~CaptureOptionsOverride() { restore(); }
    // Copying is removed because two copies would each write the saved values back when destroyed.
    CaptureOptionsOverride(const CaptureOptionsOverride &) = delete;
    CaptureOptionsOverride &operator=(const CaptureOptionsOverride &) = delete;

    void restore()
    {
        // Makes restore run its writes once: the deliver callback calls it, and the destructor
        // calls it again later, which then does nothing.
        if (!m_active)
            return;
        m_active = false;
        m_settings.DelayBeforeCapture = m_delay;
        m_settings.DisplayMouseCursor = m_cursor;
        m_settings.UseEffects = m_effects;
        m_settings.UseCaption = m_caption;
    }

private:
    TProgramSettings &m_settings;
    int m_delay;
    bool m_cursor, m_effects, m_caption;
    bool m_active = true;
};

} // namespace

// The check runs before capturing, so a bad path fails the command without a capture. "-" means
// standard output and never has a problem. An existing target must be a regular, writable file; a
// new one needs a writable folder. For example, "/tmp/shot.png" with no such file only checks that
// /tmp is a writable folder.
QString outputPathProblem(const QString &path)
{
    if (path == QLatin1String("-"))
        return QString();
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("cannot write %1: the folder does not exist").arg(path);
    if (file.exists() ? !file.isFile() || !file.isWritable() : !folder.isWritable())
        return QStringLiteral("cannot write %1: permission denied").arg(path);
    return QString();
}

QString writeCommandOutput(const QString &path, const Picture &picture, const TProgramSettings &settings,
                           QByteArray &standardOutput)
{
    // True colour unless the format has none: the file shows exactly what was captured.
    FormatParams params;
    // A quality outside 10 to 100 falls back to 90: a setting of 5 gives 90, a setting of 75 stays
    // 75.
    params.jpegQuality = settings.AutoJPEGQuality >= 10 && settings.AutoJPEGQuality <= 100
        ? settings.AutoJPEGQuality : 90;
    // Standard output always gets PNG bytes, whatever the settings' format; nothing is written to
    // disk.
    if (path == QLatin1String("-")) {
        params.fileType = FileType::Png;
        Result<QByteArray> png = Codecs::encode(picture, params);
        if (!png)
            return QStringLiteral("cannot encode the picture: %1").arg(png.error().message);
        standardOutput = std::move(png).value();
        return QString();
    }
    SaveRules::finalWriteParams(params, path);
    // GIF is written as one 8-bit sample per pixel, a paletted picture, since the format holds no
    // true colour.
    if (params.fileType == FileType::Gif) {
        params.bitsPerSample = 8;
        params.samplesPerPixel = 1;
    }
    if (const Status written = Codecs::writeFile(path, picture, params); !written.ok())
        return QStringLiteral("cannot write %1: %2").arg(path, written.error().message);
    return QString();
}

CommandRunner::CommandRunner(DesktopServices desktop, TProgramSettings &settings, BusyFlag &busy,
                             CaptureController &controller, EditorFactory &editors)
    : m_desktop(desktop), m_settings(settings), m_busy(busy), m_controller(controller), m_editors(editors)
{
}

QString CommandRunner::busyMessage()
{
    return QStringLiteral("Quorbel Capture is busy: finish the capture or close the editor first");
}

// The problem check comes before the busy check, so a malformed command reports its own fault even
// while the program is busy. A nonzero mode means a capture; otherwise the files are opened, or
// the first one alone is viewed.
CommandResult CommandRunner::run(const CaptureCommand &command)
{
    if (const QString problem = commandProblem(command); !problem.isEmpty())
        return {CommandStatus::Failed, problem, {}};
    if (m_busy.isBusy())
        return {CommandStatus::Failed, busyMessage(), {}};
    if (command.mode != 0)
        return capture(command);
    return command.view ? view(command.files.first()) : openFiles(command.files);
}

CommandResult CommandRunner::capture(const CaptureCommand &command)
{
    if (!command.outputPath.isEmpty()) {
        if (const QString problem = outputPathProblem(command.outputPath); !problem.isEmpty())
            return {CommandStatus::Failed, problem, {}};
    }
    CaptureController::OneCommand one;
    // Only a positive mode is passed on as the slot number; WholeDesktop, Region and any other
    // non-positive mode give slot 0.
    one.slot = command.mode > 0 ? command.mode : 0;
    if (command.mode == CaptureCommand::WholeDesktop)
        one.region = virtualDesktopRect(m_desktop.screen.monitors());
    else if (command.mode == CaptureCommand::Region)
        one.region = command.region;
    // A region with no pixel on any monitor is refused. For example, a region at x=5000 on a
    // single 1920-wide monitor intersects to an empty rectangle and fails here.
    if (one.region && one.region->intersected(virtualDesktopRect(m_desktop.screen.monitors())).isEmpty())
        return {CommandStatus::Failed, QStringLiteral("the region lies outside the screen"), {}};

    CommandResult result;
    // Lives until capture returns, so the overridden settings last through runOneCommand; without
    // a destination its destructor is what restores them.
    CaptureOptionsOverride options(m_settings, command);
    if (command.hasDestination()) {
        one.deliverInFront = command.toEditor || command.toPrinter;
        // The callback captures locals of this call by reference, so it may run only while this
        // call is still under way. It restores the settings first, so delivery works under the
        // user's values.
        one.deliver = [this, &command, &result, &options](TMainWin &editor) {
            options.restore();
            deliver(command, editor, result);
        };
    }
    // A false return from the controller reports Cancelled with no message; any outcome set by
    // deliver is dropped in that case.
    if (!m_controller.runOneCommand(std::move(one)))
        return {CommandStatus::Cancelled, QString(), {}};
    return result;
}

// Called through the capture's deliver callback with the editor holding the captured picture. It
// fills `result` in place, and the steps run in a fixed order: output file, clipboard, printer,
// editor.
void CommandRunner::deliver(const CaptureCommand &command, TMainWin &editor, CommandResult &result)
{
    // Files first: the editor, shown last, lets the user change the picture.
    if (!command.outputPath.isEmpty()) {
        const QString problem
            = writeCommandOutput(command.outputPath, editor.document().picture(), m_settings, result.standardOutput);
        // A write failure replaces the whole result, which also empties any standard-output bytes,
        // but the clipboard, printer and editor steps still run.
        if (!problem.isEmpty())
            result = {CommandStatus::Failed, problem, {}};
    }
    if (command.toClipboard)
        m_controller.CopyToClipboard(editor);
    // A declined print turns only a Done result into Cancelled, so an earlier output failure keeps
    // its Failed status and message. Without a printFromPanel hook the printer request is ignored.
    if (command.toPrinter && m_controller.printFromPanel && !m_controller.printFromPanel(editor)
        && result.status == CommandStatus::Done)
        result.status = CommandStatus::Cancelled;
    if (command.toEditor && m_controller.showEditorModal)
        m_controller.showEditorModal(editor);
}

// Each file gets its own fresh editor, shown modally one after another. A file that fails to open
// is skipped, and its failure overwrites the result; a later file that opens does not clear it, so
// the last failure is reported.
CommandResult CommandRunner::openFiles(const QStringList &files)
{
    CommandResult result;
    for (const QString &file : files) {
        std::unique_ptr<TMainWin> editor = m_editors.create();
        EditorFileCommands *commands = EditorFactory::fileCommands(*editor);
        const Status opened = commands ? commands->OpenImageFile(file) : Status(Error {QStringLiteral("no editor")});
        if (!opened.ok()) {
            result = {CommandStatus::Failed, QStringLiteral("cannot open %1: %2").arg(file, opened.error().message), {}};
            continue;
        }
        // One editor at a time, as for a capture: captures wait until it closes, and a hotkey
        // meanwhile brings this editor forward.
        BusyScope busy(m_busy);
        // The controller knows the open editor only while it is shown; it is cleared before the
        // busy scope and the editor itself are destroyed at the end of the iteration.
        m_controller.setFileEditor(editor.get());
        m_controller.ShowEditorModal(*editor);
        m_controller.setFileEditor(nullptr);
    }
    return result;
}

CommandResult CommandRunner::view(const QString &file)
{
    // As for a dropped file: captures wait until the viewer closes.
    BusyScope busy(m_busy);
    // The panel's viewer hook is used when set, else the program's own viewer; either way a false
    // return becomes the "not a picture" failure.
    const bool shown = showInViewer ? showInViewer(file) : showInOwnViewer(file);
    if (!shown)
        return {CommandStatus::Failed, QStringLiteral("cannot open %1: not a picture this program reads").arg(file), {}};
    return {};
}

bool CommandRunner::showInOwnViewer(const QString &file)
{
    // With no known pointer position, the viewer opens on the monitor containing (0, 0).
    const QPoint pointer = m_desktop.input.pointerPosition().value_or(QPoint());
    TFullScreenPreview viewer(m_settings, &m_desktop.input, MonitorBoundsAt(m_desktop.screen.monitors(), pointer));
    viewer.forceForeground = [this](QWidget *window) {
        ForceForeground(m_desktop.windows, WindowId::fromWId(window->winId()));
    };
    // The picture is loaded before prepare and exec, so a file that cannot be read returns false
    // without the viewer window ever being shown.
    if (!viewer.LoadPicture(file))
        return false;
    viewer.prepare();
    viewer.exec();
    return true;
}
