#include "app/QuorbelApplication.h"

#include "app/AppInfo.h"

QuorbelApplication::QuorbelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // X11 takes the window class from the application name, and the desktop knows the panel by
    // that class; the title the user sees is the display name.
    setApplicationName(AppInfo::panelWindowClass());
    setApplicationDisplayName(AppInfo::displayName());
    // Hiding the panel to the tray must not end the program; closing the panel quits explicitly.
    setQuitOnLastWindowClosed(false);
}

bool QuorbelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        return false;
    }
}

bool QuorbelApplication::silentSwitchGiven(const QStringList &arguments)
{
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("-SILENT");
}
