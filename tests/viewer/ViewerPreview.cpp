// Shows the full-screen viewer on a picture file and saves pictures of it, for looking at it by
// hand (not part of the product):
//   viewer_preview <picture> <out folder>
// Writes lens-<shape>.png with the lens held near the middle of the picture in each of its three
// shapes, blocky and smooth in turn, lens-whole-view.png with the lens that covers the view, and
// info-panel.png with the information panel slid in.
#include "settings/TProgramSettings.h"
#include "viewer/TFullScreenPreview.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: viewer_preview <picture> <out folder>\n");
        return 2;
    }
    TProgramSettings settings;
    settings.MagnifierRatio = 1;
    settings.MagnifierSize = 3;
    const QRect monitor = QGuiApplication::primaryScreen()->geometry();
    const char *const shapes[] = {"rectangle", "rounded", "ellipse"};
    for (int shape = 0; shape <= 3; ++shape) {
        settings.MagnifierShape = shape % 3;
        settings.SmoothMagnifier = shape % 2 == 0;
        // The last round shows the whole-view lens and the information panel.
        if (shape == 3)
            settings.MagnifierSize = 9;
        TFullScreenPreview viewer(settings, nullptr, monitor);
        if (!viewer.LoadPicture(args[1])) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
            return 1;
        }
        viewer.prepare();
        viewer.show();
        if (!QTest::qWaitForWindowExposed(&viewer))
            return 1;
        QTest::qWait(300);
        PreviewView &view = viewer.view();
        const QSize size = viewer.picture().size();
        const QPoint at = view.mapping().pictureToView(QPointF(size.width() * 0.45, size.height() * 0.5)).toPoint();
        QTest::mouseMove(&view, at);
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        QTest::qWait(300);
        viewer.grab().save(args[2]
            + QStringLiteral("/lens-%1.png").arg(shape < 3 ? QLatin1String(shapes[shape]) : QLatin1String("whole-view")));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
        if (shape == 3) {
            QTest::mouseMove(&view, QPoint(view.width() - 2, view.height() / 2));
            QTest::qWait(600);
            viewer.grab().save(args[2] + QStringLiteral("/info-panel.png"));
        }
        viewer.reject();
    }
    return 0;
}
