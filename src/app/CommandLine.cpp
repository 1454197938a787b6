/*
 * Turns the program's arguments into a CaptureCommand, checks it, and packs commands and their
 * results into byte payloads for the copy that is already running. parseCommandLine builds its
 * options from the ModeOptions table, fills the command and then applies commandProblem.
 * decodeCommand applies the same check, so a command is held to one set of rules whichever way it
 * arrives. PayloadWriter and PayloadReader give the wire form: 32-bit big-endian numbers and
 * length-prefixed bytes. encodeCommand and decodeCommand must list the fields in the same order.
 */
#include "app/CommandLine.h"

#include "app/CaptureModes.h"
#include "platform/codecs/Codecs.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>


namespace {

// One row per capture mode or screen tool the command line offers; adding one is one row. A
// screen tool makes no picture, so it takes none of the capture options.
enum class ModeKind { Capture, ScreenTool };
// `name` is the long option without its dashes, `mode` is what goes into CaptureCommand::mode, and
// `kind` decides in commandProblem whether capture options are allowed.
struct ModeOption {
    const char *name;
    int mode;
    ModeKind kind;
    const char *description;
};
// The modes are CaptureSlot values or CaptureCommand::WholeDesktop; Region has no row because it
// comes from --region with its value.
constexpr ModeOption ModeOptions[] = {
    {"full-screen", CaptureCommand::WholeDesktop, ModeKind::Capture, "Capture the whole desktop, every monitor."},
    {"monitor", CaptureSlot::FullScreen, ModeKind::Capture, "Capture the monitor under the pointer."},
    {"active-window", CaptureSlot::ActiveWindow, ModeKind::Capture, "Capture the active window."},
    {"window", CaptureSlot::WindowObject, ModeKind::Capture, "Pick a window, or an object in one, with the mouse."},
    {"rectangle", CaptureSlot::Rectangle, ModeKind::Capture, "Drag a rectangle with the mouse."},
    {"freehand", CaptureSlot::Freehand, ModeKind::Capture, "Draw an outline with the mouse."},
    {"scrolling", CaptureSlot::ScrollingWindow, ModeKind::Capture, "Scroll a window and capture its whole content."},
    {"magnifier", CaptureSlot::Magnifier, ModeKind::ScreenTool, "Open the screen magnifier (no capture)."},
    {"color-picker", CaptureSlot::ColorPicker, ModeKind::ScreenTool, "Pick a colour from the screen (no capture)."},
};

constexpr int MaxDelaySeconds = 3600;
// Far more than any command line holds; a payload beyond it is refused before it is read.
constexpr int MaxFiles = 1000;
// Written as the first length-prefixed field of every command payload; decodeCommand refuses any
// payload whose first field differs.
constexpr char CommandMagic[] = "QBC1";

// Linear search; null for 0, for CaptureCommand::Region and for any unknown mode, which
// commandProblem tells apart.
const ModeOption *modeOption(int mode)
{
    for (const ModeOption &row : ModeOptions)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// A relative path is taken against the working folder and an absolute one is kept; cleanPath
// removes "." and ".." segments, so folder /home/u with "../a.png" gives /home/a.png.
QString absolute(const QString &workingFolder, const QString &path)
{
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

// "10, 20, 300, 200" gives QRect(10, 20, 300, 200), since spaces around each number are trimmed;
// three or five parts, or a part that is not an integer, give nothing.
std::optional<QRect> parseRegion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the size must be positive; the origin may be negative, so "-100,0,50,50" is accepted
    // and "0,0,0,50" is not.
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QString helpText(const QCommandLineParser &parser)
{
    // Parsing runs before the application object exists, so Qt may not know the program's name;
    // and the help reads the same however the program was called.
    const QString text = parser.helpText();
    // Qt's help begins with its own usage line, "Usage: <name> [options]"; everything before "
    // [options]" is replaced by the fixed program name. If that text is missing, the whole help
    // follows the fixed prefix.
    const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
    return QStringLiteral("Usage: quorbel-capture") + (options < 0 ? text : text.mid(options));
}

// Big-endian lengths and numbers; strings as UTF-8 with their length in front. The reader checks
// every length against what is left, and a failed read stays failed.
class PayloadWriter {
public:
    // Most significant byte first, so 6 is written as 00 00 00 06.
    void number(qint32 value)
    {
        char bytes[4];
        qToBigEndian(value, bytes);
        m_bytes.append(bytes, 4);
    }
    // The length goes in front of the data, so empty data is written as four zero bytes.
    void bytes(QByteArrayView data)
    {
        number(qint32(data.size()));
        m_bytes.append(data);
    }
    void text(const QString &value) { bytes(value.toUtf8()); }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Keeps only a view, so the payload must stay alive while the reader is used; bytes() and text()
// return copies of what they read.
class PayloadReader {
public:
    explicit PayloadReader(QByteArrayView data) : m_data(data) {}

    bool ok() const { return m_ok; }
    // False after any failed read, so a single check at the end catches both malformed input and
    // bytes left over.
    bool atEnd() const { return m_ok && m_pos == m_data.size(); }

    qint32 number()
    {
        // Once failed, every later read returns 0 or empty, so a decoder can read all its fields
        // and check ok() or atEnd() once at the end.
        if (!m_ok || m_data.size() - m_pos < 4)
            return fail(), 0;
        const qint32 value = qFromBigEndian<qint32>(m_data.data() + m_pos);
        m_pos += 4;
        return value;
    }
    bool flag()
    {
        // Any value other than 0 or 1, such as 2, fails the reader, so a flag has only one valid
        // encoding.
        const qint32 value = number();
        if (value != 0 && value != 1)
            fail();
        return value == 1;
    }
    QByteArray bytes()
    {
        const qint32 size = number();
        // A negative length or one larger than the bytes left is refused before any copy.
        // Comparing against the remainder avoids an overflow of m_pos + size.
        if (!m_ok || size < 0 || size > m_data.size() - m_pos)
            return fail(), QByteArray();
        QByteArray value(m_data.data() + m_pos, size);
        m_pos += size;
        return value;
    }
    QString text()
    {
        const QByteArray utf8 = bytes();
        // Converting back and comparing catches bytes that fromUtf8 would have replaced.
        const QString value = QString::fromUtf8(utf8);
        // Text that is no valid UTF-8 would come back changed; it was not written by us.
        if (value.toUtf8() != utf8)
            fail();
        return value;
    }
    void fail() { m_ok = false; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace

// A command that opens files (mode 0) is checked only for its file rules. Any other command must
// be a known mode or Region, and is then checked for its options in turn; the first problem found
// is the one reported.
QString commandProblem(const CaptureCommand &command)
{
    if (command.mode == 0) {
        if (command.files.isEmpty())
            return QStringLiteral("no capture mode and no file given (see --help)");
        // A delay, cursor or effects choice, or a destination, means nothing when only files are
        // opened.
        if (command.hasDestination() || command.delaySeconds || command.cursor || command.noEffects)
            return QStringLiteral("files to open take no capture options");
        if (command.files.size() > MaxFiles)
            return QStringLiteral("too many files");
        // --view shows exactly one file, so a view command with zero or two files is refused.
        if (command.view && command.files.size() != 1)
            return QStringLiteral("--view shows one file");
        for (const QString &file : command.files)
            if (file.isEmpty() || !QDir::isAbsolutePath(file))
                return QStringLiteral("a file to open has no absolute path");
        return QString();
    }
    const ModeOption *option = modeOption(command.mode);
    if (!option && command.mode != CaptureCommand::Region)
        return QStringLiteral("unknown capture mode");
    // A screen tool refuses every capture option here and still goes through the checks below.
    if (option && option->kind == ModeKind::ScreenTool
        && (command.hasDestination() || command.delaySeconds || command.cursor || command.noEffects))
        return QStringLiteral("--%1 makes no capture and takes no capture options").arg(QLatin1String(option->name));
    if (!command.files.isEmpty() || command.view)
        return QStringLiteral("files to open cannot be combined with a capture");
    // Region needs a non-empty rectangle, and every other mode needs a null one; for example
    // --rectangle carrying QRect(0, 0, 1, 1) is refused.
    if (command.mode == CaptureCommand::Region ? command.region.isEmpty() : !command.region.isNull())
        return QStringLiteral("--region takes X,Y,WIDTH,HEIGHT with a width and height above 0");
    // Tested only when a delay was given; an unset delay leaves the choice to the settings.
    if (command.delaySeconds && (*command.delaySeconds < 0 || *command.delaySeconds > MaxDelaySeconds))
        return QStringLiteral("--delay takes whole seconds from 0 to %1").arg(MaxDelaySeconds);
    const QString &output = command.outputPath;
    // "-" means standard output and skips the path checks. Any other path must be absolute and end
    // in an extension the codecs can write, e.g. "/tmp/a.png" needs PNG to be writable.
    if (!output.isEmpty() && output != QLatin1String("-")) {
        if (!QDir::isAbsolutePath(output))
            return QStringLiteral("the output path is not absolute");
        const FileType type = Codecs::fileTypeForExtension(QFileInfo(output).suffix());
        if (type == FileType::Unknown || !Codecs::canWrite(type))
            return QStringLiteral("no picture format is written as \"%1\"").arg(QFileInfo(output).fileName());
    }
    return QString();
}

// Leaves the command untouched unless the whole line parses and passes commandProblem. Every error
// returns at once as Fail with one line of text.
ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    ParsedCommandLine result;
    // The autostart entry starts the program with "-Silent", in any letter case.
    if (arguments.size() <= 1 || arguments.at(1).toUpper() == QLatin1String("-SILENT"))
        return result;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quorbel Capture: screen captures with effects, captions and an editor.\n"
        "Without a destination the capture goes where the program's settings send it.\n"
        "Exit status: 0 done, 1 cancelled by the user, 2 error."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and end."));
    parser.addOption(help);
    parser.addOption(version);
    for (const ModeOption &row : ModeOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(row.name), QString::fromLatin1(row.description)));
    const QCommandLineOption region(QStringLiteral("region"),
        QStringLiteral("Capture this rectangle of the screen, without interaction."), QStringLiteral("X,Y,W,H"));
    const QCommandLineOption delay(QStringLiteral("delay"),
        QStringLiteral("Wait this long before capturing."), QStringLiteral("SECONDS"));
    const QCommandLineOption noEffects(QStringLiteral("no-effects"),
        QStringLiteral("No edge effects, watermark or caption for this capture."));
    const QCommandLineOption cursor(QStringLiteral("cursor"), QStringLiteral("Include the mouse pointer."));
    const QCommandLineOption noCursor(QStringLiteral("no-cursor"), QStringLiteral("Leave the mouse pointer out."));
    const QCommandLineOption editor(QStringLiteral("editor"), QStringLiteral("Open the capture in the editor."));
    const QCommandLineOption clipboard(QStringLiteral("clipboard"),
        QStringLiteral("Copy the capture to the clipboard; it stays there after the program ends."));
    const QCommandLineOption output(QStringLiteral("output"),
        QStringLiteral("Write the capture to PATH, in the format its extension names; \"-\" writes PNG to "
                       "standard output."),
        QStringLiteral("PATH"));
    const QCommandLineOption print(QStringLiteral("print"), QStringLiteral("Print the capture."));
    const QCommandLineOption view(QStringLiteral("view"),
        QStringLiteral("Show the picture FILE in the full-screen viewer."), QStringLiteral("FILE"));
    parser.addOptions({region, delay, noEffects, cursor, noCursor, editor, clipboard, output, print, view});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Picture files to open in the editor."),
                                 QStringLiteral("[FILE...]"));

    // Returns a copy of `result`, so each failing path can end with `return fail(...)`.
    const auto fail = [&result](const QString &text) {
        result.action = ParsedCommandLine::Action::Fail;
        result.text = text;
        return result;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version come before any other check, so "--help --rectangle --window" still shows
    // the help.
    if (parser.isSet(help)) {
        result.action = ParsedCommandLine::Action::ShowText;
        result.text = helpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = ParsedCommandLine::Action::ShowText;
        result.text = QStringLiteral("quorbel-capture %1\n").arg(QStringLiteral(QUORBEL_VERSION));
        return result;
    }

    CaptureCommand &command = result.command;
    int modes = 0;
    // Every set mode option is counted; the last one in table order is stored, but two or more are
    // refused below anyway.
    for (const ModeOption &row : ModeOptions) {
        if (parser.isSet(QString::fromLatin1(row.name))) {
            command.mode = row.mode;
            ++modes;
        }
    }
    // --region counts as a mode, so combining it with, say, --rectangle is refused as a second
    // mode.
    if (parser.isSet(region)) {
        const std::optional<QRect> rect = parseRegion(parser.value(region));
        if (!rect)
            return fail(QStringLiteral("--region takes X,Y,WIDTH,HEIGHT with a width and height above 0"));
        command.mode = CaptureCommand::Region;
        command.region = *rect;
        ++modes;
    }
    if (modes > 1)
        return fail(QStringLiteral("give one capture mode only"));
    if (parser.isSet(delay)) {
        bool ok = false;
        // Only the number format is checked here; "-5" parses, and commandProblem refuses it for
        // its range.
        command.delaySeconds = parser.value(delay).toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--delay takes whole seconds from 0 to %1").arg(MaxDelaySeconds));
    }
    if (parser.isSet(cursor) && parser.isSet(noCursor))
        return fail(QStringLiteral("give --cursor or --no-cursor, not both"));
    // With neither option given, `cursor` stays unset and the settings decide.
    if (parser.isSet(cursor) || parser.isSet(noCursor))
        command.cursor = parser.isSet(cursor);
    command.noEffects = parser.isSet(noEffects);
    command.toEditor = parser.isSet(editor);
    command.toClipboard = parser.isSet(clipboard);
    command.toPrinter = parser.isSet(print);
    // Qt's value() would quietly return only the last of several --output values, so repeats are
    // counted and refused.
    if (parser.values(output).size() > 1)
        return fail(QStringLiteral("give --output once"));
    if (parser.isSet(output)) {
        const QString path = parser.value(output);
        if (path.isEmpty())
            return fail(QStringLiteral("--output needs a path, or \"-\" for standard output"));
        command.outputPath = path == QLatin1String("-") ? path : absolute(workingFolder, path);
    }
    // The --view file is added before the positional files, and positional files are refused with
    // it, so a view command holds exactly one path.
    if (parser.isSet(view)) {
        if (parser.values(view).size() > 1 || !parser.positionalArguments().isEmpty())
            return fail(QStringLiteral("--view shows one file"));
        if (parser.value(view).isEmpty())
            return fail(QStringLiteral("--view needs a file"));
        command.view = true;
        command.files.append(absolute(workingFolder, parser.value(view)));
    }
    for (const QString &file : parser.positionalArguments())
        command.files.append(absolute(workingFolder, file));

    if (const QString problem = commandProblem(command); !problem.isEmpty())
        return fail(problem);
    // A file's existence is checked only here; decodeCommand does not check it.
    for (const QString &file : std::as_const(command.files))
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("no such file: %1").arg(file));
    result.action = ParsedCommandLine::Action::RunCommand;
    return result;
}

// Field order: magic, mode, the four region numbers, delay presence and value, cursor presence and
// value, the five flags, output path, file count and the files.
QByteArray encodeCommand(const CaptureCommand &command)
{
    PayloadWriter out;
    out.bytes(CommandMagic);
    out.number(command.mode);
    for (int value : {command.region.x(), command.region.y(), command.region.width(), command.region.height()})
        out.number(value);
    // Each optional is written as a presence flag followed by a value, so an unset delay differs
    // from a delay of 0.
    out.number(command.delaySeconds ? 1 : 0);
    out.number(command.delaySeconds.value_or(0));
    out.number(command.cursor ? 1 : 0);
    out.number(command.cursor.value_or(false) ? 1 : 0);
    for (bool flag : {command.noEffects, command.toEditor, command.toClipboard, command.toPrinter, command.view})
        out.number(flag ? 1 : 0);
    out.text(command.outputPath);
    out.number(qint32(command.files.size()));
    for (const QString &file : command.files)
        out.text(file);
    return out.take();
}

std::optional<CaptureCommand> decodeCommand(QByteArrayView payload)
{
    PayloadReader in(payload);
    // A payload too short for the first field also ends up here, because a failed read returns
    // empty bytes.
    if (in.bytes() != CommandMagic)
        return std::nullopt;
    CaptureCommand command;
    command.mode = in.number();
    // Reading goes on after a failure with zeros, and atEnd below rejects the payload.
    const int x = in.number(), y = in.number(), width = in.number(), height = in.number();
    // A null rectangle stays null, so that a command without a region compares equal.
    if (width != 0 || height != 0 || x != 0 || y != 0)
        command.region = QRect(x, y, width, height);
    const bool hasDelay = in.flag();
    const int delay = in.number();
    if (hasDelay)
        command.delaySeconds = delay;
    const bool hasCursor = in.flag();
    const bool cursor = in.flag();
    if (hasCursor)
        command.cursor = cursor;
    command.noEffects = in.flag();
    command.toEditor = in.flag();
    command.toClipboard = in.flag();
    command.toPrinter = in.flag();
    command.view = in.flag();
    command.outputPath = in.text();
    const int files = in.number();
    // The count is bounded before the loop, so a huge count fails at once instead of being looped
    // over; the loop also stops at the first failed read.
    if (files < 0 || files > MaxFiles)
        in.fail();
    for (int i = 0; in.ok() && i < files; ++i)
        command.files.append(in.text());
    // atEnd rejects any failed read or leftover byte, and commandProblem holds the decoded command
    // to the same rules as a parsed one.
    if (!in.atEnd() || !commandProblem(command).isEmpty())
        return std::nullopt;
    return command;
}

// Field order: status, error text, then the standard-output bytes; decodeResult reads them in the
// same order.
QByteArray encodeResult(const CommandResult &result)
{
    PayloadWriter out;
    out.number(result.status);
    out.text(result.error);
    out.bytes(result.standardOutput);
    return out.take();
}

std::optional<CommandResult> decodeResult(QByteArrayView payload)
{
    PayloadReader in(payload);
    CommandResult result;
    result.status = in.number();
    result.error = in.text();
    result.standardOutput = in.bytes();
    // Only Done, Cancelled or Failed is accepted as a status, and the error must be a single line,
    // as the caller prints it on standard error.
    if (!in.atEnd() || result.status < CommandStatus::Done || result.status > CommandStatus::Failed
        || result.error.contains(QLatin1Char('\n')))
        return std::nullopt;
    return result;
}
