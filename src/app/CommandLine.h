#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// What one command line asks for: a capture with its options and destinations, files to open
// in the editor, or a file to show in the full-screen viewer. Paths are absolute (made so against the caller's working folder), because the
// command may run in the copy that is already running, elsewhere.
struct CaptureCommand {
    // A capture mode's or screen tool's command slot (CaptureSlot), or one of these two
    // without interaction.
    static constexpr int WholeDesktop = -1;
    static constexpr int Region = -2;

    // 0 when the command opens files instead of capturing.
    int mode = 0;
    // Region: the rectangle in screen coordinates.
    QRect region;
    // Unset: the settings decide.
    std::optional<int> delaySeconds;
    std::optional<bool> cursor;
    bool noEffects = false;

    bool toEditor = false;
    bool toClipboard = false;
    bool toPrinter = false;
    // A file, or "-" for PNG on standard output; empty for none.
    QString outputPath;

    QStringList files;
    // The one file is shown in the full-screen viewer instead of the editor.
    bool view = false;

    bool hasDestination() const { return toEditor || toClipboard || toPrinter || !outputPath.isEmpty(); }
    bool operator==(const CaptureCommand &) const = default;
};

// Exit statuses of a command.
namespace CommandStatus {
inline constexpr int Done = 0;
inline constexpr int Cancelled = 1;
inline constexpr int Failed = 2;
} // namespace CommandStatus

struct ParsedCommandLine {
    enum class Action {
        // No command: the program starts as usual (no arguments, or "-silent" first).
        StartProgram,
        RunCommand,
        // The text goes to standard output and the program ends successfully.
        ShowText,
        // The text is one line for standard error; the program ends with status 2.
        Fail,
    };
    Action action = Action::StartProgram;
    CaptureCommand command;
    QString text;
};

// Reads the program's arguments (the first is the program itself). Relative paths are taken
// against `workingFolder`.
ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &workingFolder);

// The empty string when the command can be run as it stands, else why not, in one line. The
// running copy checks every command it receives with it, as the parser does.
QString commandProblem(const CaptureCommand &command);

// The command as the running copy receives it, and back. A payload that is malformed, has bytes
// left over or describes a command with a problem gives nothing.
QByteArray encodeCommand(const CaptureCommand &command);
std::optional<CaptureCommand> decodeCommand(QByteArrayView payload);

// What the command came to, as the caller reports it: the exit status, one line for standard
// error, and the bytes for standard output (a picture written to "-").
struct CommandResult {
    int status = CommandStatus::Done;
    QString error;
    QByteArray standardOutput;
    bool operator==(const CommandResult &) const = default;
};
QByteArray encodeResult(const CommandResult &result);
std::optional<CommandResult> decodeResult(QByteArrayView payload);
