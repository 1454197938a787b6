// Opens the e-mail dialog on a picture file for looking at it by hand (not part of the product):
//   email_preview <picture> <settings folder> [--format n] [--quality n] [--grab out.png] [--send name]
// With --grab it saves a picture of the dialog after it has settled and quits; with --send it
// types the file name and presses "发送", which hands the attachment to the desktop's mail program.
#include "output/TEmailWindow.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: email_preview <picture> <settings folder> [--format n] [--quality n] "
                             "[--grab out.png] [--send name]\n");
        return 2;
    }
    const QImage image(args[1]);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const auto option = [&](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    TProgramSettings settings;
    if (!option("--format").isEmpty())
        settings.EmailFormat = option("--format").toInt();
    if (!option("--quality").isEmpty())
        settings.JPEGEmailQuality = settings.GIFEmailQuality = option("--quality").toInt();

    TEmailWindow dialog(settings, Picture(image), args[2]);
    const QString grab = option("--grab");
    const QString send = option("--send");
    QTimer::singleShot(1500, &dialog, [&] {
        if (!grab.isEmpty())
            dialog.grab().save(grab);
        if (!send.isEmpty()) {
            dialog.EditFileName->setText(send);
            dialog.BntSend->click();
        } else if (!grab.isEmpty()) {
            dialog.reject();
        }
    });
    dialog.exec();
    std::printf("result %d, mail result %d, attachment %s\n", dialog.result(), dialog.mail.LastResult,
                qPrintable(dialog.attachmentPath()));
    return 0;
}
