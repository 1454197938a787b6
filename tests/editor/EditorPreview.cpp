// Opens the editor on a picture file for looking at it by hand (not part of the product):
//   editor_preview <picture> [--select x,y,w,h] [--zoom percent] [--menu n] [--grab out.png]
// A picture named "tall:<folder>" is s1.png … s19.png of that folder stacked and cut to
// 1920 × 20000, like the benchmarks' long scrolling capture.
// With --grab it saves a picture of the window after it has settled and quits.
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: editor_preview <picture> [--select x,y,w,h] [--zoom percent] [--grab out.png]\n");
        return 2;
    }
    QImage image;
    if (args[1].startsWith(QLatin1String("tall:"))) {
        image = QImage(1920, 20000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        int y = 0;
        for (int i = 1; i <= 19 && y < image.height(); ++i) {
            const QImage part(args[1].mid(5) + QStringLiteral("/s%1.png").arg(i));
            painter.drawImage(0, y, part);
            y += part.height();
        }
    } else {
        QImageReader reader(args[1]);
        reader.setAllocationLimit(0);
        image = reader.read();
    }
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    TProgramSettings settings;
    settings.Maximized = false;
    TMainWin editor(settings);
    editor.loadPicture(Picture(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                             : QImage::Format_RGB32)));
    QString grab;
    int menu = -1;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--select")) {
            const QStringList n = args[i + 1].split(QLatin1Char(','));
            if (n.size() == 4)
                editor.document().setSelection(
                    Selection::ellipse(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())));
        } else if (args[i] == QLatin1String("--zoom")) {
            editor.view().setZoom(args[i + 1].toDouble());
        } else if (args[i] == QLatin1String("--menu")) {
            menu = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--grab")) {
            grab = args[i + 1];
        }
    }
    editor.show();
    if (menu >= 0) {
        QTimer::singleShot(800, &editor, [&] {
            QMenuBar *bar = editor.frame().menuBar();
            if (menu < bar->actions().size())
                bar->setActiveAction(bar->actions().at(menu));
            else
                editor.frame().generalMenu()->popup(editor.view().mapToGlobal(QPoint(200, 100)));
        });
    }
    if (!grab.isEmpty()) {
        QTimer::singleShot(1500, &editor, [&] {
            const QPixmap shot = editor.screen()->grabWindow(0);
            shot.save(grab);
            editor.document().clearUndoRedo();
            editor.close();
        });
    }
    editor.showModal();
    return 0;
}
