// Opens one of the editor's size or colour dialogs over an editor for looking at it by hand (not
// part of the product):
//   dialogs_preview <picture> <command> [--select x,y,w,h] [--grab out.png]
// <command> is resize, canvas, expand, selection, bcg, hsl, rgb or sharpen, or one of the
// redactions pixelate, blurout and blackout (with --select). The colour dialogs
// start with their sliders moved, so the after thumbnail shows an effect. With --grab the screen
// is saved once the dialog has settled, and the program quits.
#include "editor/EditorDialogCommands.h"
#include "editor/TAdjustDialog.h"
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <map>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(
            stderr, "usage: dialogs_preview <picture> <command> [--select x,y,w,h] [--grab out.png]\n");
        return 2;
    }
    const QImage image(args[1]);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const std::map<QString, EditorCommand> commands {{QStringLiteral("resize"), EditorCommand::Resize},
        {QStringLiteral("canvas"), EditorCommand::CanvasSize},
        {QStringLiteral("expand"), EditorCommand::ExpandCanvas},
        {QStringLiteral("selection"), EditorCommand::SelectionSize},
        {QStringLiteral("bcg"), EditorCommand::BrightnessContrastGamma},
        {QStringLiteral("hsl"), EditorCommand::HueSaturationLightness},
        {QStringLiteral("rgb"), EditorCommand::RgbLevels},
        {QStringLiteral("sharpen"), EditorCommand::SharpenBlur},
        {QStringLiteral("pixelate"), EditorCommand::Pixelate},
        {QStringLiteral("blurout"), EditorCommand::BlurOut},
        {QStringLiteral("blackout"), EditorCommand::BlackOut}};
    const auto command = commands.find(args[2]);
    if (command == commands.end()) {
        std::fprintf(stderr, "unknown command %s\n", qPrintable(args[2]));
        return 2;
    }
    TProgramSettings settings;
    settings.Maximized = false;
    settings.LastBrightness = 40;
    settings.LastContrast = 20;
    settings.LastGamma = 1500;
    settings.LastHue = 40;
    settings.LastSaturation = 30;
    settings.LastRed = 60;
    settings.LastBlue = -40;
    settings.LastSharpBlur = -4;
    settings.ExpandCanvasW = 40;
    settings.ExpandCanvasH = 20;
    settings.ExpandCanvasColor = makeTColor(255, 220, 120);
    TMainWin editor(settings);
    wireEditorDialogs(editor, settings, {});
    editor.loadPicture(Picture(image.convertToFormat(QImage::Format_RGB32)));
    QString grab;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--select")) {
            const QStringList n = args[i + 1].split(QLatin1Char(','));
            if (n.size() == 4)
                editor.document().setSelection(
                    Selection::ellipse(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())));
        } else if (args[i] == QLatin1String("--grab")) {
            grab = args[i + 1];
        }
    }
    editor.askSaveBeforeClose = [] { return int(QMessageBox::No); };
    editor.show();
    if (!grab.isEmpty()) {
        QTimer::singleShot(1500, [&] {
            QApplication::primaryScreen()->grabWindow(0).save(grab);
            if (QWidget *dialog = QApplication::activeModalWidget())
                static_cast<QDialog *>(dialog)->reject();
            editor.close();
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
    }
    QTimer::singleShot(300, [&] { editor.frame().runCommand(command->second); });
    return app.exec();
}
