// Saves the program settings over and over into the folder given as argument, until it is killed.
// Each save holds a long text made of one repeated letter that changes with every save, so a
// reader can tell a whole file from one mixed or cut by a crash in the middle of a save.
#include "settings/TProgramSettings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int textLength = QByteArray(argv[2]).toInt();
    TProgramSettings settings;
    for (int round = 0;; ++round) {
        settings.AutoSerial = round;
        settings.TemplateList = QString(textLength, QLatin1Char(char('a' + round % 26)));
        if (!SaveSettings(settings, folder))
            return 1;
        if (round == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
