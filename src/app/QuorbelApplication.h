#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is dropped here, so one
// failing command never ends the program or shows a box; the event loop goes on.
class QuorbelApplication : public QApplication {
    Q_OBJECT
public:
    QuorbelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The first command-line argument is "-SILENT" in any letter case.
    static bool silentSwitchGiven(const QStringList &arguments);
};
