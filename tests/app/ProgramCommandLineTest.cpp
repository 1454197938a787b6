// Runs the real program's command line on a private X display: captures written to files and to
// standard output, the clipboard, errors, the running copy serving commands, files opened in
// the editor, and the clipboard's picture after the program has ended, with and without a
// clipboard manager.
#include "XClientProcess.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Session.h"
#include "settings/TProgramSettings.h"
#include "support/ProgramWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Outcome of one finished command. status stays -1 when the process is still running after the
// wait or did not exit normally. out stays raw bytes because some commands write a PNG to standard
// output. err is decoded as text for failure messages.
struct Finished {
    int status = -1;
    QByteArray out;
    QString err;
};

// Processes of our executable started by this test (other tests may run the program beside it,
// on displays of their own): the program's copies, or the clipboard helpers.
std::vector<qint64> programProcesses(bool helpers)
{
    // The scan goes through every numeric entry of /proc. It keeps only processes whose executable
    // resolves to the same canonical path as the program under test and whose environment names
    // this display. Entries that vanish or cannot be read are skipped.
    std::vector<qint64> found;
    const QString executable = QFileInfo(QStringLiteral(QUORBEL_CAPTURE_EXE)).canonicalFilePath();
    // The trailing NUL ends the value, so a display ":1" does not also match a process on ":10".
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY") + '\0';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != executable)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        // Environment entries are NUL-separated, so putting a NUL before both sides anchors the
        // match at the start of an entry. The first entry matches too, and a variable such as
        // XDISPLAY does not.
        if (!('\0' + environment.readAll()).contains('\0' + display))
            continue;
        // Helpers are told apart by the --keep-clipboard argument. With helpers true only copies
        // carrying it are kept; with false only those without it.
        if (cmdline.readAll().contains("--keep-clipboard") == helpers)
            found.push_back(pid);
    }
    return found;
}

// The picture another program gets when it pastes.
QImage pastedPng()
{
    // xclip asks the clipboard owner for image/png and prints the bytes. A timeout after 10 s, or
    // output that does not decode as PNG, yields a null image, which then fails any comparison
    // with a screen grab.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000))
        return {};
    return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
}

// Another program copies some text (xclip then serves it from the background).
void copyText()
{
    QProcess copy;
    // Copying makes xclip the new clipboard owner. A program copy that was holding a picture loses
    // the clipboard, which is what ends a clipboard helper.
    copy.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    copy.waitForStarted();
    copy.write("text from another program");
    // Closing the write channel ends xclip's input, so it takes the text and the foreground
    // process finishes.
    copy.closeWriteChannel();
    copy.waitForFinished();
}

// Reads the window's _NET_WM_PID property with xprop and looks for " = pid" in the output.
bool windowOf(const ProgramWindow &window, qint64 pid)
{
    return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_PID")})
        .contains(QStringLiteral(" = %1").arg(pid));
}

// Returns the first viewable program window larger than 400×300 that is not the size of the whole
// 1920×1080 display. The size test leaves out the panel, the full-screen overlay and the viewer.
std::optional<ProgramWindow> editorWindow()
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && window.bounds.width() > 400 && window.bounds.height() > 300
            && window.bounds.size() != QSize(1920, 1080))
            return window;
    return std::nullopt;
}

// Any viewable program window covering exactly the whole 1920×1080 screen from the origin counts,
// whether it is the rectangle overlay, the colour picker or the viewer.
bool overlayShown()
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && window.bounds == QRect(0, 0, 1920, 1080))
            return true;
    return false;
}

// Each test gets a fresh temporary root holding a private configuration, a saved settings file and
// two coloured windows of another X client. The program copies the test starts are owned by the
// fixture and stopped, or left to end, when it goes.
class ProgramCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The extra folders are ones the tests use later: other-config for the caller's separate
        // configuration, and out for written pictures.
        const std::optional<QProcessEnvironment> environment = privateProgramEnvironment(
            m_root.path(), {QStringLiteral("other-config/Quorbel/QBC"), QStringLiteral("out")});
        ASSERT_TRUE(environment);
        m_environment = *environment;
        m_settings.AudioNotification = false;
        // All eight hotkey codes are zeroed in the saved settings, so every copy a test starts
        // reads settings with no hotkey codes.
        for (int *code : {&m_settings.HotkeyCode1, &m_settings.HotkeyCode2, &m_settings.HotkeyCode3,
                          &m_settings.HotkeyCode4, &m_settings.HotkeyCode5, &m_settings.HotkeyCode6,
                          &m_settings.HotkeyCode7, &m_settings.HotkeyCode8})
            *code = 0;
        // The settings are written where the program's configuration lives under the private
        // environment. The region test checks that this qbc.db file is left untouched.
        ASSERT_TRUE(SaveSettings(m_settings, path("config/Quorbel/QBC/")));
        // Something to capture: two windows of another program, unlike the background.
        m_client.window(QRect(120, 80, 90, 60), qRgb(200, 40, 40));
        m_client.window(QRect(250, 120, 160, 90), qRgb(40, 160, 90));
        m_client.sync();
        // The sync and the pause let both windows be mapped and painted before anything captures
        // the screen.
        QTest::qWait(300);
    }

    void TearDown() override
    {
        // The running copy, the clipboard manager and its bus are each given 10 s to end after
        // terminate and are then killed.
        for (QProcess *process : {m_running.get(), m_manager.get(), m_bus.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000))
                    process->kill();
            }
        }
        // A picture kept by a helper goes once someone else copies.
        if (!programProcesses(true).empty()) {
            copyText();
            EXPECT_TRUE(waitFor([] { return programProcesses(true).empty(); })) << "the clipboard helper stayed";
        }
    }

    QString path(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }

    QProcess *start(const QStringList &arguments)
    {
        // The process stays owned by m_commands until the fixture is destroyed, so the returned
        // pointer stays valid for the whole test. EXPECT is used here because ASSERT cannot return
        // a value.
        m_commands.push_back(std::make_unique<QProcess>());
        QProcess *process = m_commands.back().get();
        process->setProcessEnvironment(m_environment);
        process->start(QStringLiteral(QUORBEL_CAPTURE_EXE), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static Finished finish(QProcess *process)
    {
        Finished done;
        // If the process is still running after 30 s, the default Finished with status -1 and
        // empty output is returned. A crash also gives -1.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(30000))
            return done;
        done.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        done.out = process->readAllStandardOutput();
        done.err = QString::fromLocal8Bit(process->readAllStandardError());
        return done;
    }

    Finished run(const QStringList &arguments) { return finish(start(arguments)); }

    // The program as it runs in the session, hidden in the tray.
    void startRunningCopy()
    {
        m_running = std::make_unique<QProcess>();
        m_running->setProcessEnvironment(m_environment);
        // With forwarded channels the running copy's output goes to the test's console instead of
        // filling pipes that nobody reads.
        m_running->setProcessChannelMode(QProcess::ForwardedChannels);
        // The environment is copied at this moment. A later change to m_environment, as in the
        // running-copy test, reaches only the commands started afterwards.
        m_running->start(QStringLiteral(QUORBEL_CAPTURE_EXE), {QStringLiteral("-silent")});
        ASSERT_TRUE(m_running->waitForStarted());
        // The copy counts as started once any window of the program exists. The 300 ms pause after
        // that gives it time to be ready for commands.
        ASSERT_TRUE(waitFor([] { return !programWindows().empty(); })) << "the program did not start";
        QTest::qWait(300);
    }

    // Each call opens its own desktop connection and returns a null image if the connection or the
    // grab fails. The grab is converted to RGB32 so that QImage equality compares pixels rather
    // than formats.
    static QImage screen(const QRect &area)
    {
        auto desktop = X11Desktop::connect();
        Picture picture;
        if (!desktop || !desktop->services().screen.grab(area, picture).ok())
            return {};
        return picture.image().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    TProgramSettings m_settings;
    XClientProcess m_client;
    std::unique_ptr<QProcess> m_running;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_manager;
    // Every process started through start(), kept so its pointer outlives the call.
    std::vector<std::unique_ptr<QProcess>> m_commands;
};

TEST_F(ProgramCommandLine, RegionIsWrittenWithExactlyThoseScreenPixels)
{
    // The region spans x 100–300 and y 50–200. Screen point (150, 100) minus the top-left (100,
    // 50) gives image pixel (50, 50), which lies in the red window.
    const QRect region(100, 50, 201, 151);
    const QString out = path("out/region.png");
    QFile settingsFile(path("config/Quorbel/QBC/qbc.db"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    // The settings file's bytes are kept before the command runs so they can be compared
    // afterwards.
    const QByteArray settingsBefore = settingsFile.readAll();
    settingsFile.close();
    const Finished done = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                               QStringLiteral("--output"), out});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();
    QImage written(out);
    ASSERT_FALSE(written.isNull());
    // The screen is grabbed after the command, from the same unchanged display, so both pictures
    // should be pixel-identical.
    const QImage expected = screen(region);
    ASSERT_EQ(written.size(), region.size());
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_EQ(QColor(written.pixel(QPoint(150, 100) - region.topLeft())), QColor(200, 40, 40));

    // Other formats by their extension, read back by a second decoder.
    for (const char *name : {"out/region.bmp", "out/region.ppm", "out/region.jpg"}) {
        // Only the size is checked for these formats, since JPEG is lossy and cannot be compared
        // pixel for pixel.
        const Finished again = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                                    QStringLiteral("--output"), path(name)});
        ASSERT_EQ(again.status, 0) << name << again.err.toStdString();
        EXPECT_EQ(QImage(path(name)).size(), region.size()) << name;
    }
    // A copy that ran for one command leaves the settings file alone.
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsFile.readAll(), settingsBefore);
}

TEST_F(ProgramCommandLine, WholeDesktopGoesToStandardOutputAsPng)
{
    const Finished done = run({QStringLiteral("--full-screen"), QStringLiteral("--output"), QStringLiteral("-")});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    // The standard eight-byte PNG signature must start the output, with nothing printed before it.
    EXPECT_TRUE(done.out.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage picture = QImage::fromData(done.out, "PNG");
    EXPECT_EQ(picture.size(), QSize(1920, 1080));
}

TEST_F(ProgramCommandLine, MistakesEndWithStatusTwoAndOneLine)
{
    QFile file(path("out/not-a-folder"));
    // A plain file named like a folder makes the third case's output path impossible to create.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The cases are a misspelt option, an unknown extension, an output path under a plain file,
    // and a region wholly outside the 1920×1080 screen.
    const QStringList cases[] = {
        {QStringLiteral("--rectangel")},
        {QStringLiteral("--region"), QStringLiteral("0,0,10,10"), QStringLiteral("--output"), path("out/a.xyz")},
        {QStringLiteral("--region"), QStringLiteral("0,0,10,10"), QStringLiteral("--output"),
         path("out/not-a-folder/a.png")},
        {QStringLiteral("--region"), QStringLiteral("5000,5000,10,10"), QStringLiteral("--output"), path("out/a.png")},
    };
    for (const QStringList &arguments : cases) {
        const Finished done = run(arguments);
        EXPECT_EQ(done.status, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(done.out.isEmpty());
        // Exactly one newline means the error is a single line.
        EXPECT_EQ(done.err.count(QLatin1Char('\n')), 1) << done.err.toStdString();
        EXPECT_TRUE(done.err.startsWith(QStringLiteral("quorbel-capture: "))) << done.err.toStdString();
    }
    // None of the failed cases, including the off-screen region, may leave a partial file behind.
    EXPECT_FALSE(QFileInfo::exists(path("out/a.png")));

    // Without DISPLAY the program cannot reach any screen. That must also end with status 2 and a
    // one-line error.
    QProcessEnvironment noDisplay = m_environment;
    noDisplay.remove(QStringLiteral("DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(noDisplay);
    process.start(QStringLiteral(QUORBEL_CAPTURE_EXE), {QStringLiteral("--full-screen")});
    const Finished done = finish(&process);
    EXPECT_EQ(done.status, 2);
    EXPECT_EQ(done.err.count(QLatin1Char('\n')), 1) << done.err.toStdString();
}

TEST_F(ProgramCommandLine, RectangleDraggedWithTheMouseReachesTheClipboard)
{
    QProcess *command = start({QStringLiteral("--rectangle"), QStringLiteral("--clipboard")});
    // The command shows its overlay and waits for the mouse.
    ASSERT_TRUE(waitFor(overlayShown)) << "the rectangle overlay did not show";
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    InputService &input = desktop->services().input;
    // Each move is flushed with sync and followed by 60 ms, so the overlay sees the press, the
    // drag and the release as separate steps.
    const auto moveTo = [&](QPoint point) {
        EXPECT_TRUE(input.movePointer(point));
        input.sync();
        QTest::qWait(60);
    };
    // The overlay throws away what the mouse did before it took over; a drag that came too early
    // is made again.
    for (int attempt = 0; attempt < 5 && command->state() != QProcess::NotRunning; ++attempt) {
        QTest::qWait(400);
        moveTo(QPoint(260, 130));
        ASSERT_TRUE(input.pressButton(MouseButton::Left));
        input.sync();
        moveTo(QPoint(310, 160));
        moveTo(QPoint(360, 190));
        ASSERT_TRUE(input.releaseButton(MouseButton::Left));
        input.sync();
        command->waitForFinished(3000);
    }
    const Finished done = finish(command);
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    // The program has ended; the picture is still there.
    const QImage pasted = pastedPng();
    // The drag from (260, 130) to (360, 190) counts both ends, giving 101 × 61 pixels. Pixel (50,
    // 30) is screen point (310, 160), inside the green window.
    ASSERT_EQ(pasted.size(), QSize(101, 61));
    EXPECT_EQ(QColor(pasted.pixel(50, 30)), QColor(40, 160, 90));
}

TEST_F(ProgramCommandLine, EscapeCancelsWithStatusOne)
{
    QProcess *command = start({QStringLiteral("--rectangle"), QStringLiteral("--output"), path("out/never.png")});
    ASSERT_TRUE(waitFor(overlayShown)) << "the rectangle overlay did not show";
    // Until the overlay has the keyboard the key goes elsewhere; it is pressed again.
    for (int attempt = 0; attempt < 5 && command->state() != QProcess::NotRunning; ++attempt) {
        QTest::qWait(400);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        command->waitForFinished(2000);
    }
    const Finished done = finish(command);
    // Status 1 marks a cancel, set apart from 0 for success and 2 for errors.
    EXPECT_EQ(done.status, 1) << done.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out/never.png")));
}

TEST_F(ProgramCommandLine, RunningCopyServesTheCommandWithItsOwnSettings)
{
    // The running copy dresses captures with a drop shadow; the caller's own settings would not.
    m_settings.UseEffects = true;
    m_settings.UseDropShadow = true;
    ASSERT_TRUE(SaveSettings(m_settings, path("config/Quorbel/QBC/")));
    startRunningCopy();
    // Exactly one non-helper copy, the running one, must exist; the list is compared again at the
    // end.
    const std::vector<qint64> before = programProcesses(false);
    ASSERT_EQ(before.size(), 1u);
    // Commands started from here read another configuration folder that has no saved settings. A
    // shadowed result can therefore come only from the running copy's settings.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("other-config"));

    const Finished shadowed = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                                   QStringLiteral("--output"), path("out/shadowed.png")});
    ASSERT_EQ(shadowed.status, 0) << shadowed.err.toStdString();
    const QSize withShadow = QImage(path("out/shadowed.png")).size();
    // A drop shadow makes the picture larger than the 201 × 151 region in both directions.
    EXPECT_GT(withShadow.width(), 201);
    EXPECT_GT(withShadow.height(), 151);

    // --no-effects holds for that one capture; the running copy keeps its settings.
    const Finished plain = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                                QStringLiteral("--no-effects"), QStringLiteral("--output"), path("out/plain.png")});
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_EQ(QImage(path("out/plain.png")).size(), QSize(201, 151));
    const Finished again = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                                QStringLiteral("--output"), QStringLiteral("-")});
    // The third capture, with no flag, has the shadowed size again, so --no-effects did not change
    // the running copy's settings.
    EXPECT_EQ(QImage::fromData(again.out, "PNG").size(), withShadow);

    // Errors found by the running copy come back to the caller the same way.
    const Finished outside = run({QStringLiteral("--region"), QStringLiteral("5000,5000,10,10"),
                                  QStringLiteral("--output"), path("out/a.png")});
    EXPECT_EQ(outside.status, 2);
    EXPECT_EQ(outside.err.count(QLatin1Char('\n')), 1) << outside.err.toStdString();

    // No command left a copy of its own behind, and the running copy is still alive.
    EXPECT_EQ(programProcesses(false), before);
    EXPECT_EQ(m_running->state(), QProcess::Running);
}

TEST_F(ProgramCommandLine, FileOpensInTheEditorOfTheRunningCopyOrOfItsOwn)
{
    const QString picture = path("out/picture.png");
    ASSERT_TRUE(screen(QRect(100, 50, 320, 200)).save(picture));
    // The first pass has no running copy, so the command opens its own editor. In the second pass
    // the editor must belong to the running copy, and the command still ends with status 0 once
    // the editor is closed.
    for (const bool withRunningCopy : {false, true}) {
        if (withRunningCopy)
            startRunningCopy();
        QProcess *command = start({picture});
        std::optional<ProgramWindow> editor;
        // The lambda stores each window it finds, so editor holds the match once the wait
        // succeeds.
        ASSERT_TRUE(waitFor([&] { return (editor = editorWindow()).has_value(); })) << withRunningCopy;
        EXPECT_TRUE(windowOf(*editor, withRunningCopy ? m_running->processId() : command->processId()))
            << withRunningCopy;
        // Alt+F4 closes the focused window, which is the editor.
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        const Finished done = finish(command);
        EXPECT_EQ(done.status, 0) << withRunningCopy << done.err.toStdString();
    }
}

TEST_F(ProgramCommandLine, ViewShowsThePictureFullScreenUntilClosedAndRefusesOtherFiles)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(qRgb(30, 120, 210));
    const QString picture = path("out/view.png");
    ASSERT_TRUE(image.save(picture));
    const QString text = path("out/notes.txt");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();

    for (const bool withRunningCopy : {false, true}) {
        if (withRunningCopy)
            startRunningCopy();
        QProcess *command = start({QStringLiteral("--view"), picture});
        // The picture, smaller than the screen, sits at 100 % in the middle of the viewer.
        ASSERT_TRUE(waitFor([] { return overlayShown() && screen(QRect(955, 535, 10, 10)).pixel(5, 5) == qRgb(30, 120, 210); }))
            << withRunningCopy;
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        const Finished done = finish(command);
        EXPECT_EQ(done.status, 0) << withRunningCopy << done.err.toStdString();

        // A text file given to --view must fail with status 2. The single error line has to
        // mention that it is not a picture.
        const Finished refused = run({QStringLiteral("--view"), text});
        EXPECT_EQ(refused.status, 2) << withRunningCopy;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("not a picture"))) << refused.err.toStdString();
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
    }
}

TEST_F(ProgramCommandLine, HelperKeepsTheClipboardUntilAnotherProgramCopies)
{
    const Finished done = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                               QStringLiteral("--clipboard")});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    // With no running copy and no clipboard manager, the command ends and exactly one helper
    // remains to serve the picture.
    ASSERT_EQ(programProcesses(false).size(), 0u);
    ASSERT_EQ(programProcesses(true).size(), 1u);
    EXPECT_EQ(pastedPng().convertToFormat(QImage::Format_RGB32), screen(QRect(100, 50, 201, 151)));

    // Once another program owns the clipboard, the helper has nothing left to serve and must end.
    copyText();
    EXPECT_TRUE(waitFor([] { return programProcesses(true).empty(); })) << "the helper did not end";
}

TEST_F(ProgramCommandLine, PickedColourStaysOnTheClipboardAfterTheColourPickerEnds)
{
    // The picker starts where the pointer is, and may not see a move made while it starts.
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    InputService &input = desktop->services().input;
    // The pointer is placed in the red window before the picker starts, so the picker samples
    // there without needing a move.
    ASSERT_TRUE(input.movePointer(QPoint(165, 110)));
    input.sync();
    QProcess *command = start({QStringLiteral("--color-picker")});
    ASSERT_TRUE(waitFor(overlayShown)) << "no colour picker";
    std::optional<QRect> dialog;
    // The result dialog is recognised by its 397×341 size, and its bounds are stored for the click
    // that follows.
    const auto resultDialog = [&] {
        for (const ProgramWindow &window : programWindows())
            if (window.viewable && window.bounds.size() == QSize(397, 341))
                return (dialog = window.bounds).has_value();
        return false;
    };
    // Enter picks the colour under the pointer once the picker has the keyboard.
    for (int attempt = 0; attempt < 5 && !resultDialog(); ++attempt) {
        QTest::qWait(400);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        waitFor(resultDialog, 2000);
    }
    ASSERT_TRUE(dialog) << "no result dialog";
    QTest::qWait(300);
    // The copy button after "Hex:" copies the value and closes the dialog.
    ASSERT_TRUE(input.movePointer(dialog->topLeft() + QPoint(362 + 11, 271 + 11)));
    ASSERT_TRUE(input.click(MouseButton::Left));
    input.sync();
    const Finished done = finish(command);
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    // The colour on screen under the pointer, as "RRGGBB".
    const QColor expected = screen(QRect(165, 110, 1, 1)).pixelColor(0, 0);
    // QColor::name gives "#rrggbb". Dropping the '#' and upper-casing it turns red (200, 40, 40)
    // into "C82828".
    EXPECT_EQ(runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard")}),
              expected.name().mid(1).toUpper());
    // After the picker has ended, one helper is left to keep the copied text.
    EXPECT_EQ(programProcesses(true).size(), 1u);
}

TEST_F(ProgramCommandLine, ClipboardManagerTakesThePictureOver)
{
    // xfsettingsd, the Xfce settings daemon, is the clipboard manager; it talks to its settings
    // store over a session bus of its own.
    m_bus = std::make_unique<QProcess>();
    // --print-address=1 makes the bus print its address on standard output, read below as its
    // first line.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(m_bus->waitForStarted());
    // A line may already sit in the buffer, so canReadLine is checked before each short wait for
    // more output.
    ASSERT_TRUE(waitFor([&] { return m_bus->canReadLine() || m_bus->waitForReadyRead(100); }));
    const QString address = QString::fromLatin1(m_bus->readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    QProcessEnvironment managerEnvironment = m_environment;
    managerEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_manager = std::make_unique<QProcess>();
    m_manager->setProcessEnvironment(managerEnvironment);
    m_manager->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The manager's error output is thrown away, while its standard output still goes to the
    // test's console.
    m_manager->setStandardErrorFile(QProcess::nullDevice());
    m_manager->start(QStringLiteral("xfsettingsd"), {QStringLiteral("--no-daemon"), QStringLiteral("--disable-wm-check")});
    ASSERT_TRUE(m_manager->waitForStarted()) << "xfsettingsd (package xfce4-settings) did not start";
    // The capture starts only once a clipboard manager is seen on the display, so the program has
    // a manager to hand the picture to.
    ASSERT_TRUE(waitFor(X11Session::clipboardManagerRuns)) << "no clipboard manager appeared";

    const Finished done = run({QStringLiteral("--region"), QStringLiteral("100,50,201,151"),
                               QStringLiteral("--clipboard")});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    // With a manager present, no helper may stay behind, yet pasting must still give the captured
    // pixels.
    EXPECT_TRUE(programProcesses(true).empty()) << "a helper started although a clipboard manager runs";
    EXPECT_EQ(pastedPng().convertToFormat(QImage::Format_RGB32), screen(QRect(100, 50, 201, 151)));
}

} // namespace
