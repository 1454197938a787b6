/*
 * Tests the command-line parser and the binary wire format that carries a parsed command to a
 * running copy and a result back. parseCommandLine turns arguments plus a working folder into an
 * action (start the program, run a command, show text or fail) and, for commands, a
 * CaptureCommand. encodeCommand/decodeCommand and encodeResult/decodeResult must round-trip what
 * the parser accepts and refuse payloads that break the same rules. The help text is compared with
 * the README, and every desktop-entry action is run through the parser.
 */
#include "app/CaptureModes.h"
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Action = ParsedCommandLine::Action;

// Prepends a program name as the first argument, as the parser expects. The default folder is
// where relative paths are resolved, for example shots/a.JPG becomes /work/here/shots/a.JPG.
ParsedCommandLine parse(const QStringList &arguments, const QString &folder = QStringLiteral("/work/here"))
{
    return parseCommandLine(QStringList {QStringLiteral("quorbel-capture")} + arguments, folder);
}

TEST(CommandLine, PlainAndSilentStartsAreNoCommands)
{
    // The silent flag is matched regardless of case. It still means a plain start even when a mode
    // option follows it.
    for (const QStringList &arguments : {QStringList {}, QStringList {QStringLiteral("-Silent")},
                                         QStringList {QStringLiteral("-SILENT"), QStringLiteral("--rectangle")}})
        EXPECT_EQ(parse(arguments).action, Action::StartProgram) << arguments.join(' ').toStdString();
}

TEST(CommandLine, ReadsModesOptionsAndDestinations)
{
    struct Case {
        QStringList arguments;
        CaptureCommand expected;
    };
    // Builds an expected command from a mode, then applies each change lambda in order through a
    // fold expression, leaving every other field at its default.
    const auto command = [](int mode, auto &&...changes) {
        CaptureCommand c;
        c.mode = mode;
        (changes(c), ...);
        return c;
    };
    // --full-screen maps to CaptureCommand::WholeDesktop while --monitor maps to the FullScreen
    // slot. A region may start at a negative x, an upper-case extension is accepted, and
    // --output=- keeps the dash as it is instead of joining it to the folder.
    const Case cases[] = {
        {{QStringLiteral("--full-screen")}, command(CaptureCommand::WholeDesktop)},
        {{QStringLiteral("--monitor")}, command(CaptureSlot::FullScreen)},
        {{QStringLiteral("--active-window")}, command(CaptureSlot::ActiveWindow)},
        {{QStringLiteral("--window")}, command(CaptureSlot::WindowObject)},
        {{QStringLiteral("--freehand")}, command(CaptureSlot::Freehand)},
        {{QStringLiteral("--scrolling")}, command(CaptureSlot::ScrollingWindow)},
        {{QStringLiteral("--magnifier")}, command(CaptureSlot::Magnifier)},
        {{QStringLiteral("--color-picker")}, command(CaptureSlot::ColorPicker)},
        {{QStringLiteral("--region"), QStringLiteral("-10,20,300,40"), QStringLiteral("--no-effects"),
          QStringLiteral("--no-cursor")},
         command(CaptureCommand::Region, [](CaptureCommand &c) {
             c.region = QRect(-10, 20, 300, 40);
             c.noEffects = true;
             c.cursor = false;
         })},
        {{QStringLiteral("--rectangle"), QStringLiteral("--delay"), QStringLiteral("3"), QStringLiteral("--cursor"),
          QStringLiteral("--clipboard"), QStringLiteral("--editor"), QStringLiteral("--print"),
          QStringLiteral("--output"), QStringLiteral("shots/a.JPG")},
         command(CaptureSlot::Rectangle, [](CaptureCommand &c) {
             c.delaySeconds = 3;
             c.cursor = true;
             c.toClipboard = c.toEditor = c.toPrinter = true;
             c.outputPath = QStringLiteral("/work/here/shots/a.JPG");
         })},
        {{QStringLiteral("--monitor"), QStringLiteral("--output=-")},
         command(CaptureSlot::FullScreen, [](CaptureCommand &c) { c.outputPath = QStringLiteral("-"); })},
    };
    for (const Case &test : cases) {
        const ParsedCommandLine parsed = parse(test.arguments);
        // On a wrong action the parser's own message is printed next to the arguments that caused
        // it.
        ASSERT_EQ(parsed.action, Action::RunCommand) << test.arguments.join(' ').toStdString() << ": "
                                                     << parsed.text.toStdString();
        EXPECT_EQ(parsed.command, test.expected) << test.arguments.join(' ').toStdString();
    }
}

// Bare file names become absolute against the given folder, and a name containing a space is kept
// whole.
TEST(CommandLine, FilesToOpenAreMadeAbsolute)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *name : {"a.png", "b c.jpg"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const ParsedCommandLine parsed = parse({QStringLiteral("a.png"), folder.filePath(QStringLiteral("b c.jpg"))},
                                           folder.path());
    ASSERT_EQ(parsed.action, Action::RunCommand) << parsed.text.toStdString();
    // Mode 0 means no capture: the command only opens the listed files.
    EXPECT_EQ(parsed.command.mode, 0);
    EXPECT_EQ(parsed.command.files,
              QStringList({folder.filePath(QStringLiteral("a.png")), folder.filePath(QStringLiteral("b c.jpg"))}));
    EXPECT_FALSE(parsed.command.view);

    // --view with exactly one existing file sets the view flag.
    const ParsedCommandLine view = parse({QStringLiteral("--view"), QStringLiteral("b c.jpg")}, folder.path());
    ASSERT_EQ(view.action, Action::RunCommand) << view.text.toStdString();
    EXPECT_TRUE(view.command.view);
    EXPECT_EQ(view.command.files, QStringList {folder.filePath(QStringLiteral("b c.jpg"))});
}

TEST(CommandLine, MistakesFailWithOneLine)
{
    // Each list holds a single mistake: a delay with no mode, two modes, a mode plus a region, a
    // zero-width or malformed region, a negative or non-numeric delay, both cursor flags, an
    // unknown or missing extension, a repeated output, a missing file, two files or a repeated
    // --view, view mixed with capture options, and options a mode does not take. /etc/hostname
    // serves as a file that exists.
    const QStringList cases[] = {
        {QStringLiteral("--bogus")},
        {QStringLiteral("--delay"), QStringLiteral("2")},
        {QStringLiteral("--rectangle"), QStringLiteral("--freehand")},
        {QStringLiteral("--rectangle"), QStringLiteral("--region"), QStringLiteral("0,0,5,5")},
        {QStringLiteral("--region"), QStringLiteral("0,0,0,5")},
        {QStringLiteral("--region"), QStringLiteral("1,2,3")},
        {QStringLiteral("--region"), QStringLiteral("a,2,3,4")},
        {QStringLiteral("--rectangle"), QStringLiteral("--delay"), QStringLiteral("-1")},
        {QStringLiteral("--rectangle"), QStringLiteral("--delay"), QStringLiteral("soon")},
        {QStringLiteral("--rectangle"), QStringLiteral("--cursor"), QStringLiteral("--no-cursor")},
        {QStringLiteral("--rectangle"), QStringLiteral("--output"), QStringLiteral("shot.xyz")},
        {QStringLiteral("--rectangle"), QStringLiteral("--output"), QStringLiteral("shot")},
        {QStringLiteral("--rectangle"), QStringLiteral("--output"), QStringLiteral("a.png"),
         QStringLiteral("--output"), QStringLiteral("b.png")},
        {QStringLiteral("--rectangle"), QStringLiteral("/no/such/picture.png")},
        {QStringLiteral("/no/such/picture.png")},
        {QStringLiteral("--view"), QStringLiteral("/no/such/picture.png")},
        {QStringLiteral("--view"), QStringLiteral("/etc/hostname"), QStringLiteral("/etc/hostname")},
        {QStringLiteral("--view"), QStringLiteral("/etc/hostname"), QStringLiteral("--view"), QStringLiteral("/etc/hostname")},
        {QStringLiteral("--view"), QStringLiteral("/etc/hostname"), QStringLiteral("--rectangle")},
        {QStringLiteral("--view"), QStringLiteral("/etc/hostname"), QStringLiteral("--clipboard")},
        {QStringLiteral("--magnifier"), QStringLiteral("--clipboard")},
        {QStringLiteral("--color-picker"), QStringLiteral("--delay"), QStringLiteral("2")},
    };
    for (const QStringList &arguments : cases) {
        const ParsedCommandLine parsed = parse(arguments);
        EXPECT_EQ(parsed.action, Action::Fail) << arguments.join(' ').toStdString();
        EXPECT_FALSE(parsed.text.isEmpty()) << arguments.join(' ').toStdString();
        // Every failure must carry a message, and that message must fit on one line.
        EXPECT_FALSE(parsed.text.contains(QLatin1Char('\n'))) << parsed.text.toStdString();
    }
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const ParsedCommandLine help = parse({QStringLiteral("--help")});
    ASSERT_EQ(help.action, Action::ShowText);
    EXPECT_TRUE(help.text.startsWith(QStringLiteral("Usage: quorbel-capture [options] [FILE...]")));
    // Each option the parser takes must be named somewhere in the help text.
    for (const char *option : {"--full-screen", "--monitor", "--active-window", "--window", "--rectangle",
                               "--freehand", "--scrolling", "--magnifier", "--color-picker", "--region", "--delay", "--no-effects", "--cursor", "--no-cursor",
                               "--editor", "--clipboard", "--output", "--print", "--view", "--version"})
        EXPECT_TRUE(help.text.contains(QLatin1String(option))) << option;
    EXPECT_EQ(parse({QStringLiteral("--version")}).action, Action::ShowText);

    // The README shows the help as the program prints it.
    QFile readme(QStringLiteral(QUORBEL_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The README must contain the help exactly, inside a fenced text block, so any change to the
    // help text needs the README changed too.
    EXPECT_TRUE(QString::fromUtf8(readme.readAll()).contains(QStringLiteral("```text\n") + help.text + "```"))
        << "the README's copy of --help differs from:\n" << help.text.toStdString();
}

TEST(CommandLine, EveryDesktopActionIsACommand)
{
    // QUORBEL_DESKTOP_ENTRY is a path supplied by the build. Each Exec= line that starts the
    // program counts as one action.
    QFile entry(QStringLiteral(QUORBEL_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    int actions = 0;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("Exec=quorbel-capture ")))
            continue;
        ++actions;
        // mid(5) drops the five characters of "Exec=", leaving the program name as the first
        // argument. Because the line is split on spaces, an action's arguments cannot contain
        // quoted spaces.
        const QStringList arguments = line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The working folder is the root, so any relative path in an action would be resolved
        // there.
        const ParsedCommandLine parsed = parseCommandLine(arguments, QStringLiteral("/"));
        EXPECT_EQ(parsed.action, Action::RunCommand) << line.toStdString() << ": " << parsed.text.toStdString();
    }
    // Fails if no line matched, so the loop cannot pass without checking anything.
    EXPECT_GT(actions, 0);
}

TEST(CommandWire, CommandsSurviveTheTrip)
{
    const QStringList arguments[] = {
        {QStringLiteral("--region"), QStringLiteral("-5,7,30,40"), QStringLiteral("--delay"), QStringLiteral("0"),
         QStringLiteral("--no-cursor"), QStringLiteral("--output"), QStringLiteral("/tmp/ä ö.png")},
        {QStringLiteral("--rectangle"), QStringLiteral("--cursor"), QStringLiteral("--no-effects"),
         QStringLiteral("--clipboard"), QStringLiteral("--editor"), QStringLiteral("--print")},
        {QStringLiteral("--full-screen"), QStringLiteral("--output"), QStringLiteral("-")},
    };
    for (const QStringList &list : arguments) {
        const ParsedCommandLine parsed = parse(list);
        ASSERT_EQ(parsed.action, Action::RunCommand) << parsed.text.toStdString();
        // Each accepted command must come back equal after encoding and decoding. This covers a
        // negative region origin, a zero delay, a non-ASCII path with a space and the dash output.
        const std::optional<CaptureCommand> back = decodeCommand(encodeCommand(parsed.command));
        ASSERT_TRUE(back) << list.join(' ').toStdString();
        EXPECT_EQ(*back, parsed.command);
    }
    // A command that only opens files keeps its list, and a view command with one file survives
    // the trip.
    CaptureCommand files;
    files.files = QStringList {QStringLiteral("/a.png"), QStringLiteral("/b.tif")};
    EXPECT_EQ(decodeCommand(encodeCommand(files)), files);
    CaptureCommand view = files;
    view.files.removeLast();
    view.view = true;
    EXPECT_EQ(decodeCommand(encodeCommand(view)), view);
    // The running copy checks what it receives as the parser does: the viewer shows one file.
    files.view = true;
    EXPECT_FALSE(decodeCommand(encodeCommand(files)));

    // The length 6 is given explicitly so the embedded zero byte and the byte after it are kept
    // rather than cut at the first zero.
    const CommandResult result {CommandStatus::Cancelled, QStringLiteral("why"), QByteArray("\x89PNG\0\1", 6)};
    EXPECT_EQ(decodeResult(encodeResult(result)), result);
}

TEST(CommandWire, MalformedPayloadsAreRefused)
{
    CaptureCommand command;
    command.mode = CaptureSlot::Rectangle;
    command.outputPath = QStringLiteral("/tmp/a.png");
    const QByteArray good = encodeCommand(command);
    ASSERT_TRUE(decodeCommand(good));

    // A copy of the good payload with one byte of the no-effects field set to 2. The decoder must
    // refuse it even though the payload keeps its length.
    QByteArray badFlag = good;
    // The no-effects flag sits after magic (8), mode (4), region (16), delay (8) and cursor (8).
    badFlag[8 + 4 + 16 + 8 + 8 + 3] = 2;
    // Each of these encodes without complaint but breaks a rule the decoder checks: an unknown
    // mode, a relative output path, a region mode with no region size, files together with a
    // capture, and a delay of 100000 seconds.
    CaptureCommand unknownMode = command;
    unknownMode.mode = 99;
    CaptureCommand relative = command;
    relative.outputPath = QStringLiteral("a.png");
    CaptureCommand regionWithoutSize = command;
    regionWithoutSize.mode = CaptureCommand::Region;
    CaptureCommand filesWithCapture = command;
    filesWithCapture.files = QStringList {QStringLiteral("/a.png")};
    CaptureCommand longDelay = command;
    longDelay.delaySeconds = 100000;
    // Overwrites one byte at a fixed distance from the end of a one-file payload with 0x7f. The
    // decoder must refuse the result rather than trust it.
    QByteArray hugeCount = encodeCommand(CaptureCommand {.files = {QStringLiteral("/a.png")}});
    hugeCount[hugeCount.size() - 4 - 6 - 4] = char(0x7f);

    // Besides the rule-breaking encodings: empty input, one byte short, one byte extra, the second
    // half of the magic changed, and a default command that asks for nothing.
    const QByteArray cases[] = {
        QByteArray(),
        good.left(good.size() - 1),
        good + QByteArray(1, '\0'),
        good.left(4) + QByteArray("QBC2") + good.mid(8),
        badFlag,
        encodeCommand(unknownMode),
        encodeCommand(relative),
        encodeCommand(regionWithoutSize),
        encodeCommand(filesWithCapture),
        encodeCommand(longDelay),
        encodeCommand(CaptureCommand {}),
        hugeCount,
    };
    int index = 0;
    for (const QByteArray &payload : cases)
        EXPECT_FALSE(decodeCommand(payload)) << "case " << index++;

    // A result is refused when its status is 3, when its text spans two lines, or when its last
    // byte is cut off.
    EXPECT_FALSE(decodeResult(encodeResult({3, QString(), {}})));
    EXPECT_FALSE(decodeResult(encodeResult({2, QStringLiteral("two\nlines"), {}})));
    EXPECT_FALSE(decodeResult(encodeResult({0, QString(), QByteArray("x")}).chopped(1)));
}

} // namespace
