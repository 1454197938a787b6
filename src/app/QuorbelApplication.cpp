#include "app/QuorbelApplication.h"

#include "app/AppInfo.h"

QuorbelApplication::QuorbelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // X11 takes the window class from the application name, and the desktop knows the panel by
    // that class. No display name is set: Qt would add it to every window title ("设置 — ...").
    setApplicationName(AppInfo::panelWindowClass());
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
