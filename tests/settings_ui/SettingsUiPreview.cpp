// Shows the settings window and its editors one after another on the display and saves a picture
// of the screen for each, so their look can be checked by eye.

#include "platform/fake/FakeKeyboardGrab.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsMessages.h"
#include "settings_ui/TFileTemplateWin.h"
#include "settings_ui/THotkeyWin.h"
#include "settings_ui/TSettingsWin.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Shows and activates the window, then waits 800 ms so it is painted before the whole primary
// screen is grabbed. The picture goes to `path`, and the path is printed on its own line so a
// caller can collect the pictures.
void shoot(QWidget *window, const QString &path)
{
    window->show();
    window->activateWindow();
    QTest::qWait(800);
    QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Shoots the modal window that `run` opens, then closes it.
void shootModal(const QString &path, const std::function<void()> &run)
{
    // The timer is armed before `run()` because `run()` blocks inside the modal window's own event
    // loop. The single shot fires inside that loop, grabs the screen and closes the active modal
    // widget, which lets `run()` return.
    QTimer::singleShot(800, [path] {
        QApplication::primaryScreen()->grabWindow(0).save(path);
        std::printf("%s\n", qPrintable(path));
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    run();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Pictures go to the folder named by the first argument, or to /tmp without one. `mkpath`
    // creates any missing parent folders as well.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(folder);
    // The autostart folders point inside this temporary directory, which is removed when `main`
    // returns. The second folder is never created.
    QTemporaryDir temp;

    TProgramSettings settings;
    // Slot 7 gets modifiers 3 and code 77, the pair that the settings test stores for Ctrl+Alt+M,
    // so that slot is drawn as having a key.
    settings.TemplateList.clear();
    settings.HotkeyCode7 = 77;
    settings.HotkeyCtrl7 = 3;
    SettingsWinHooks hooks;
    hooks.autostart = {temp.filePath(QStringLiteral("autostart")), temp.filePath(QStringLiteral("none"))};
    FakeKeyboardGrab grab;
    hooks.keyboardGrab = &grab;
    {
        // Each window lives in its own block, so it is destroyed before the next one is shown and
        // never appears in a later picture.
        TSettingsWin dialog(settings, hooks);
        shoot(&dialog, folder + QStringLiteral("/settings.png"));
    }
    {
        // The other state of every optional control: custom DPI, JPEG quality, the counter.
        settings.UseScreenDPI = false;
        // Format 2 brings up the quality list. A template containing `#` shows the counter field,
        // and a counter other than 1 also shows its reset button.
        settings.AutoOutputFormat = 2;
        settings.FilenameTemplate = QStringLiteral("屏幕截图#####");
        settings.AutoSerial = 32;
        settings.AutoOutputFolder = QDir::homePath() + QStringLiteral("/Pictures/");
        settings.IncludeMagnifier = true;
        TSettingsWin dialog(settings, hooks);
        shoot(&dialog, folder + QStringLiteral("/settings-custom.png"));
    }
    {
        // Desktop bindings freed for our hotkeys wait to be given back.
        SettingsWinHooks freedHooks = hooks;
        // A non-empty list of freed bindings makes the window show its restore button in place of
        // the key-binding hint.
        freedHooks.freedDesktopShortcuts = [] {
            return QStringList{QStringLiteral("Openbox: A-Print (scrot -s)"), QStringLiteral("Openbox: Print (scrot)")};
        };
        freedHooks.restoreDesktopShortcuts = [] { return QString(); };
        TSettingsWin dialog(settings, freedHooks);
        shoot(&dialog, folder + QStringLiteral("/settings-restore.png"));
    }
    {
        THotkeyWin dialog(&grab, nullptr);
        dialog.setPair({3, 44});
        shoot(&dialog, folder + QStringLiteral("/hotkey.png"));
    }
    {
        // Template lines are separated by "\r\n", and the last line ends with one too.
        settings.TemplateList = QStringLiteral("$Y-$M-$D_$H$N$S\r\n屏幕截图#####\r\nScreenShot###\r\n");
        TFileTemplateWin dialog(settings, nullptr);
        shoot(&dialog, folder + QStringLiteral("/templates.png"));
        // The template window stays on screen while the prompt opens over it. The prompt is closed
        // by the timer that `shootModal` sets.
        shootModal(folder + QStringLiteral("/template-prompt.png"), [&dialog] {
            AskSettingsText(&dialog, QStringLiteral("编辑"), QStringLiteral("更改名称模版:"),
                QStringLiteral("$Y-$M-$D_$H$N$S"));
        });
    }
    // All windows are gone by this point, so the message box, which has no parent, is shot on its
    // own.
    shootModal(folder + QStringLiteral("/create-folder.png"), [] {
        ShowSettingsMessage(nullptr, QMessageBox::Question,
            QStringLiteral("输出文件夹 \"/home/user/截图\" 不存在。\r\r你要创建它吗？"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    });
    // `app.exec()` is never entered. Events are processed only inside `qWait` and the modal loops.
    return 0;
}
