#include "app/ClipboardKeeper.h"
#include "app/DesktopKeyBindingHint.h"
#include "app/CommandLine.h"
#include "app/CommandRunner.h"
#include "app/QuorbelApp.h"
#include "app/QuorbelApplication.h"
#include "app/SettingsWindowWiring.h"
#include "app/SingleInstance.h"
#include "app/TMainPanel.h"
#include "app/TerminationSignals.h"
#include "output/EmailAttachment.h"
#include "platform/loader/PlatformLoader.h"

#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

namespace {

// What a command came to, told the caller's way: the picture on standard output, one line on
// standard error, the exit status.
int report(const CommandResult &result)
{
    if (!result.standardOutput.isEmpty()) {
        std::fwrite(result.standardOutput.constData(), 1, size_t(result.standardOutput.size()), stdout);
        std::fflush(stdout);
    }
    if (!result.error.isEmpty())
        std::fprintf(stderr, "quorbel-capture: %s\n", result.error.toLocal8Bit().constData());
    return result.status;
}

int fail(const QString &line)
{
    return report({CommandStatus::Failed, line, {}});
}

// A command goes to the running copy, whose settings, hotkeys and windows serve it. Without
// one it runs here, in a copy without panel or tray that ends when the command is done.
int runCommandLine(int &argc, char **argv, const CaptureCommand &command)
{
    {
        // The local socket needs an event dispatcher; the application object for the work, if
        // it runs here, comes afterwards.
        QCoreApplication messenger(argc, argv);
        SingleInstance instance(SingleInstance::defaultRuntimeFolder());
        if (instance.start() == SingleInstance::Outcome::AlreadyRunning) {
            const std::optional<QByteArray> answer
                = SingleInstance::requestFromRunningInstance(instance.socketPath(), encodeCommand(command));
            const std::optional<CommandResult> result = answer ? decodeResult(*answer) : std::nullopt;
            return result ? report(*result) : fail(QStringLiteral("the running Quorbel Capture did not answer"));
        }
        // This copy lets the lock go again: it is no copy that later starts should wake.
    }
    if (!desktopAvailable())
        return fail(QStringLiteral("cannot open the display: no X server answers (is DISPLAY set?)"));

    QuorbelApplication app(argc, argv);
    std::unique_ptr<DesktopBackend> desktop = openDesktopBackend();
    std::unique_ptr<HotkeyService> hotkeys = openHotkeyService();
    std::unique_ptr<SoundService> sound = openSoundService();
    CommandResult result;
    {
        QuorbelApp program({ProgramFolder(), GetAppDataFolder(), false}, {desktop->services(), *hotkeys, *sound},
                           QuorbelApp::Mode::CommandOnly);
        QTimer::singleShot(0, &app, [&] {
            result = program.commands().run(command);
            QCoreApplication::quit();
        });
        app.exec();
    }
    ClipboardKeeper::keepAfterExit(clipboardManagerRunning());
    return report(result);
}

} // namespace

int main(int argc, char *argv[])
{
    chooseToolkitPlatform();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() == 3 && arguments.at(1) == ClipboardKeeper::helperSwitch())
        return ClipboardKeeper::runHelper(argc, argv, arguments.at(2));
    const ParsedCommandLine parsed = parseCommandLine(arguments, QDir::currentPath());
    switch (parsed.action) {
    case ParsedCommandLine::Action::ShowText:
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    case ParsedCommandLine::Action::Fail:
        return fail(parsed.text);
    case ParsedCommandLine::Action::RunCommand:
        return runCommandLine(argc, argv, parsed.command);
    case ParsedCommandLine::Action::StartProgram:
        break;
    }

    QuorbelApplication app(argc, argv);

    // One copy per user: a later start wakes the running copy and ends without a window.
    SingleInstance instance(SingleInstance::defaultRuntimeFolder());
    if (instance.start() == SingleInstance::Outcome::AlreadyRunning) {
        SingleInstance::sendToRunningInstance(instance.socketPath(), wakeUpMessage());
        return 0;
    }

    // A message box of the start-up (the hotkey report) runs the event loop before the program
    // is whole; a command that comes meanwhile is told so instead of going unanswered.
    QuorbelApp *ready = nullptr;
    instance.onCommand = [&ready](const QByteArray &payload, std::function<void(const QByteArray &)> answer) {
        const std::optional<CaptureCommand> command = decodeCommand(payload);
        if (!command) {
            answer(encodeResult({CommandStatus::Failed, QStringLiteral("the command was not understood"), {}}));
            return;
        }
        if (!ready) {
            answer(encodeResult(
                {CommandStatus::Failed, QStringLiteral("Quorbel Capture is starting or ending; try again"), {}}));
            return;
        }
        // The command runs from the event loop, not inside the socket's handler.
        QTimer::singleShot(0, &ready->panel(), [program = ready, command = *command, answer = std::move(answer)] {
            answer(encodeResult(program->commands().run(command)));
        });
    };

    TerminationSignals terminationSignals;

    // The desktop services: X11, or the in-memory desktop when QUORBEL_DESKTOP=memory asks for
    // it (tests) or no X server answers.
    std::unique_ptr<DesktopBackend> desktop = openDesktopBackend();
    std::unique_ptr<HotkeyService> hotkeys = openHotkeyService();
    // Lets the hotkey editor take Print Screen away from the desktop while it records.
    std::unique_ptr<KeyboardGrab> keyboardGrab = openKeyboardGrab();
    std::unique_ptr<SoundService> sound = openSoundService();

    QuorbelApp program({ProgramFolder(), GetAppDataFolder(),
                        QuorbelApplication::silentSwitchGiven(QCoreApplication::arguments())},
                       {desktop->services(), *hotkeys, *sound});
    TMainPanel &panel = program.panel();
    // XWayland passes keys to the focused X11 window only, so there the desktop must bind them.
    WireSettingsWindow(panel, keyboardGrab.get(),
        desktop->name() == QLatin1String("wayland") ? DesktopKeyBindingHint(QCoreApplication::applicationFilePath())
                                                    : QString());
    // Attachments handed to the mail program by an earlier run, once it has surely read them.
    EmailAttachment::removeOldAttachments(EmailAttachment::emailFolder(panel.Folders().settingsFolder),
                                          QDateTime::currentDateTime());
    QObject::connect(&instance, &SingleInstance::messageReceived, &panel, &TMainPanel::WakeUp);
    ready = &program;
    // The session manager asks for a save before the session ends; the desktop may then simply
    // kill us, so the settings must be on disk now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &panel,
                     [&panel](QSessionManager &) { panel.EndSessionSave(); });
    QObject::connect(&terminationSignals, &TerminationSignals::received, &panel, [&panel](int) {
        panel.EndSessionSave();
        QCoreApplication::quit();
    });

    const int status = app.exec();
    // Handing the clipboard over runs the event loop once more; no command starts then.
    ready = nullptr;
    ClipboardKeeper::keepAfterExit(clipboardManagerRunning());
    return status;
}
