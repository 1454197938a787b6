// Shows the save dialog, its options page and the large comparison for looking at them by hand
// (not part of the product), one after another, each grabbed from the screen once it has settled:
//   save_preview <out-folder> [picture]
// writes save-dialog.png, save-options.png and full-preview.png to <out-folder>. Run it inside a
// display, e.g. scripts/xdisplay.sh -- build/tests/editor/save_preview /tmp.
#include "common/BusyFlag.h"
#include "editor/EditorFileCommands.h"
#include "editor/TMainWin.h"
#include "editor/TSaveImageDialog.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

namespace {

// After 1200 ms, giving windows time to settle, grabs the whole primary screen (window id 0),
// saves it to file and prints the path. Then it runs then, which moves the sequence on to the next
// stage.
void grabScreenLater(const QString &file, const std::function<void()> &then)
{
    QTimer::singleShot(1200, [file, then] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        std::printf("%s\n", qPrintable(file));
        then();
    });
}

// A 1200 x 800 gradient with centred text and 40 small circles. The circles sit at x = 30 × i,
// with y stepping 600, 620 … 680 and repeating every five circles.
Picture samplePicture()
{
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 1200, 800);
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(250, 200, 60));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(60);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Quorbel 截图 1234"));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint(30 * i, 600 + (i % 5) * 20), 12, 12);
    return Picture(image);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exits with code 2 when no output folder is given.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: save_preview <out-folder> [picture]\n");
        return 2;
    }
    const QDir out(args[1]);
    TProgramSettings settings;
    settings.Maximized = false;
    settings.lastSaveAsPath = QDir::tempPath();
    BusyFlag busy;
    TMainWin editor(settings);
    Picture picture = samplePicture();
    // The sample picture is replaced only if reading the given file succeeds; otherwise the sample
    // is kept.
    if (args.size() > 2) {
        if (Result<LoadedPicture> loaded = Codecs::readFile(args[2]); loaded.ok())
            picture = loaded->picture;
    }
    editor.loadPicture(picture);
    editor.show();
    EditorFileCommands &files = wireEditorFiles(editor, settings, busy);

    // The hooks nest: the save dialog's hook sets the options hook, which sets the full-preview
    // hook. Each stage's grab continuation opens the next stage and then rejects its own dialog,
    // so the nested exec calls unwind in order.
    files.runSaveDialog = [&](TSaveImageDialog &dialog) {
        dialog.runOptions = [&](TSaveOptionsDialog &options) {
            options.jpegQualityBox()->setValue(15);
            options.runFullPreview = [&](TMyFullPreview &window) {
                // Zooms at 400 ms, before the 1200 ms grab, so the saved image shows the zoomed
                // view.
                QTimer::singleShot(400, [&window] { window.leftView().zoomAboutCentre(300); });
                grabScreenLater(
                    out.filePath(QStringLiteral("full-preview.png")), [&window] { window.reject(); });
                window.exec();
            };
            // Refreshing at 600 ms, before the grab, makes the saved options page show the
            // quality-15 preview.
            QTimer::singleShot(600, [&options] { options.refreshPreview(); });
            // openFullScreen runs the full-preview hook and returns once that window is rejected;
            // only then is the options page closed.
            grabScreenLater(out.filePath(QStringLiteral("save-options.png")), [&options] {
                options.openFullScreen();
                options.reject();
            });
            return options.exec() == QDialog::Accepted;
        };
        dialog.fileNameEdit()->setText(QStringLiteral("shot.jpg"));
        grabScreenLater(out.filePath(QStringLiteral("save-dialog.png")), [&dialog] {
            dialog.openOptions();
            dialog.reject();
        });
        return dialog.exec() == QDialog::Accepted;
    };
    // SaveAs returns only after all nested dialogs have closed. The timer fires inside app.exec,
    // so quit then ends the loop.
    QTimer::singleShot(500, [&] {
        files.SaveAs(SaveSender::Editor);
        app.quit();
    });
    return app.exec();
}
