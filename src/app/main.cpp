#include "app/QuorbelApp.h"
#include "app/QuorbelApplication.h"
#include "app/SettingsWindowWiring.h"
#include "app/SingleInstance.h"
#include "app/TMainPanel.h"
#include "app/TerminationSignals.h"
#include "output/EmailAttachment.h"
#include "platform/loader/PlatformLoader.h"

#include <QSessionManager>

int main(int argc, char *argv[])
{
    QuorbelApplication app(argc, argv);

    // One copy per user: a later start wakes the running copy and ends without a window.
    SingleInstance instance(SingleInstance::defaultRuntimeFolder());
    if (instance.start() == SingleInstance::Outcome::AlreadyRunning) {
        SingleInstance::sendToRunningInstance(instance.socketPath(), wakeUpMessage());
        return 0;
    }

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
    WireSettingsWindow(panel, keyboardGrab.get());
    // Attachments handed to the mail program by an earlier run, once it has surely read them.
    EmailAttachment::removeOldAttachments(EmailAttachment::emailFolder(panel.Folders().settingsFolder),
                                          QDateTime::currentDateTime());
    QObject::connect(&instance, &SingleInstance::messageReceived, &panel, &TMainPanel::WakeUp);
    // The session manager asks for a save before the session ends; the desktop may then simply
    // kill us, so the settings must be on disk now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &panel,
                     [&panel](QSessionManager &) { panel.EndSessionSave(); });
    QObject::connect(&terminationSignals, &TerminationSignals::received, &panel, [&panel](int) {
        panel.EndSessionSave();
        QCoreApplication::quit();
    });

    return app.exec();
}
