// Opens the editor on a picture file for looking at it by hand (not part of the product):
//   editor_preview <picture> [--select x,y,w,h] [--zoom percent] [--grab out.png]
// With --grab it saves a picture of the window after it has settled and quits.
#include "app/settings/TProgramSettings.h"
#include "common/PanelState.h"
#include "editor/TMainWin.h"

#include <QApplication>
#include <QImageReader>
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
    QImageReader reader(args[1]);
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    TProgramSettings settings;
    settings.Maximized = false;
    PanelState panel;
    TMainWin editor(settings, panel);
    editor.loadPicture(Picture(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                             : QImage::Format_RGB32)));
    QString grab;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--select")) {
            const QStringList n = args[i + 1].split(QLatin1Char(','));
            if (n.size() == 4)
                editor.document().setSelection(
                    Selection::ellipse(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())));
        } else if (args[i] == QLatin1String("--zoom")) {
            editor.view().setZoom(args[i + 1].toDouble());
        } else if (args[i] == QLatin1String("--grab")) {
            grab = args[i + 1];
        }
    }
    editor.show();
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
