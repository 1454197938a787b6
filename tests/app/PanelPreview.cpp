// Draws the capture panel in each skin, its menus and the tray menu into PNG files, for looking
// at them: panel_preview <output folder>. Runs on any Qt platform (offscreen works).
#include "app/QuorbelApp.h"
#include "app/TMainPanel.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeSoundService.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

QImage grabMenu(QMenu *menu)
{
    // The menu is popped up at the origin and events are processed so it is laid out and painted
    // before grab. It is then hidden so the next popup starts closed.
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    const QImage image = menu->grab().toImage();
    menu->hide();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With no argument, the images go to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // The program folder lives in a temporary directory that is removed when main returns.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("program"));
    FakeDesktop desktop;
    FakeHotkeyService hotkeys;
    FakeSoundService sound(false);
    QuorbelApp program({root.path() + QStringLiteral("/program"), root.path() + QStringLiteral("/config"), false},
                       {desktop.services(), hotkeys, sound});
    TMainPanel &panel = program.panel();
    panel.Settings().IncludeMagnifier = true;
    panel.Settings().IncludePicker = true;
    // The buttons are laid out after the two settings are switched on, so the layout reflects
    // them.
    panel.LayoutPanelButtons();

    // The four skins stacked, 3× enlarged.
    QImage sheet(panel.width() * 3, (panel.height() + 8) * 4 * 3, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Smoothing is off, so each enlarged pixel stays a sharp 3×3 block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int skin = 1; skin <= 4; ++skin) {
        panel.SkinMenuClick(skin);
        QApplication::processEvents();
        const QImage image = panel.grab().toImage();
        // Skin n is drawn at the top of band n − 1, scaled to three times its grabbed size.
        painter.drawImage(QRect(0, (skin - 1) * (panel.height() + 8) * 3, image.width() * 3, image.height() * 3), image);
        image.save(out + QStringLiteral("/panel-skin%1.png").arg(skin));
        grabMenu(panel.Menus().OutputList).save(out + QStringLiteral("/output-menu-skin%1.png").arg(skin));
    }
    painter.end();
    sheet.save(out + QStringLiteral("/panel-skins.png"));

    panel.SkinMenuClick(2);
    panel.Settings().UseCaption = true;
    panel.Settings().DisplayMouseCursor = true;
    panel.ToClipboardMenuClick();
    // OutputListPopup is called before the grab so the menu's ticks follow the settings just
    // changed.
    panel.OutputListPopup();
    grabMenu(panel.Menus().OutputList).save(out + QStringLiteral("/output-menu-ticked.png"));
    grabMenu(panel.Menus().SettingsList).save(out + QStringLiteral("/settings-menu.png"));
    panel.TrayMenuPopup();
    grabMenu(panel.Menus().TrayMenu).save(out + QStringLiteral("/tray-menu.png"));
    // main returns without entering an event loop. Only the processEvents calls above let the
    // widgets paint.
    return 0;
}
