#pragma once

#include <QApplication>

class QTranslator;

// The application object. An exception that escapes an event handler is logged and dropped here,
// so one failing command never ends the program or shows a box; the event loop goes on.
class QuorbelApplication : public QApplication {
    Q_OBJECT
public:
    QuorbelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The first command-line argument is "-SILENT" in any letter case.
    static bool silentSwitchGiven(const QStringList &arguments);

    // Installs Qt's own Simplified Chinese texts (standard buttons, the file dialog, context
    // menus of text fields), so the toolkit speaks the program's language. Returns the installed
    // translator (owned by `app`), or none when the translation file is missing; the toolkit
    // then stays in English.
    static QTranslator *installToolkitTranslation(QCoreApplication &app);
};
