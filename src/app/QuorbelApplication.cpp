#include "app/QuorbelApplication.h"

#include "app/AppInfo.h"
#include "app/Log.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QuorbelApplication::QuorbelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // X11 takes the window class from the application name, and the desktop knows the panel by
    // that class. No display name is set: Qt would add it to every window title ("设置 — ...").
    setApplicationName(AppInfo::panelWindowClass());
    // Hiding the panel to the tray must not end the program; closing the panel quits explicitly.
    setQuitOnLastWindowClosed(false);
    installToolkitTranslation(*this);
}

bool QuorbelApplication::notify(QObject *receiver, QEvent *event)
{
    // The class and event type are taken first: the handler may have deleted the receiver.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "nothing";
    const int eventType = event ? int(event->type()) : 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        qCCritical(lcApp, "%s handling event %d failed: %s", receiverClass, eventType, error.what());
    } catch (...) {
        qCCritical(lcApp, "%s handling event %d failed with an exception of unknown type", receiverClass,
            eventType);
    }
    return false;
}

bool QuorbelApplication::silentSwitchGiven(const QStringList &arguments)
{
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("-SILENT");
}

QTranslator *QuorbelApplication::installToolkitTranslation(QCoreApplication &app)
{
    // The program's own texts are Chinese whatever the desktop's language is, so the toolkit's
    // texts follow the program rather than the user's locale.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
