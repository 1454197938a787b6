/*
 * Builds the panel's "输出" and "设置" drop-down menus and the tray menu, and returns them as a
 * PanelMenus value of action pointers. Each menu is created with `owner` as parent, so the owner
 * holds the menus and the returned value only points into them. The output menu and the tray's
 * output submenu are built by the same helper and differ only in their object names. Every item
 * gets an object name so it can be found by name, and `trayItem` maps a slot number to its tray
 * action.
 */
#include "app/PanelMenus.h"

#include "app/OutputDestinations.h"
#include "app/PanelIcons.h"
#include "app/PanelSkins.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using PanelIcons::Glyph;

namespace {

// The object name is taken from the Latin-1 name. The icon is set only when a glyph is given.
QAction *item(QMenu *menu, const char *name, const QString &text, std::optional<Glyph> glyph = std::nullopt)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (glyph)
        action->setIcon(PanelIcons::icon(*glyph));
    return action;
}

QAction *option(QMenu *menu, const char *name, const QString &text)
{
    QAction *action = item(menu, name, text);
    action->setCheckable(true);
    return action;
}

// The destinations and option items, as the panel's "输出" menu and the tray's twin both have them.
void addOutputItems(QMenu *menu, std::array<QAction *, 5> &destinations, QAction *&effects, QAction *&caption,
                    QAction *&mouse, bool popup)
{
    static const char *const menuNames[] = {"ToEditorMenu", "ToClipboardMenu", "ToSaveAsMenu", "ToAutoSaveMenu",
                                            "ToPrinterMenu"};
    static const char *const popupNames[] = {"ToEditorPopup", "ToClipboardPopup", "ToSaveAsPopup", "ToAutoSavePopup",
                                             "ToPrinterPopup"};
    static constexpr Glyph glyphs[] = {Glyph::ToEditor, Glyph::ToClipboard, Glyph::ToFile, Glyph::ToAutoSave,
                                       Glyph::ToPrinter};
    // The group is parented to the menu and makes the five destination items exclusive, so
    // checking one unchecks the rest.
    auto *group = new QActionGroup(menu);
    // The loop index is also the destination code passed to `caption`, so the name and glyph
    // arrays must follow codes 0 to 4.
    for (int i = 0; i < 5; ++i) {
        destinations[std::size_t(i)] =
            item(menu, popup ? popupNames[i] : menuNames[i], OutputDestinations::caption(i), glyphs[i]);
        destinations[std::size_t(i)]->setCheckable(true);
        group->addAction(destinations[std::size_t(i)]);
    }
    menu->addSeparator();
    // `popup` only selects object names, so the menu items and their tray twins never share a
    // name.
    effects = option(menu, popup ? "EffectsPopup" : "EffectsMenu", QStringLiteral("边缘 / 水印"));
    caption = option(menu, popup ? "CaptionPopup" : "CaptionMenu", QStringLiteral("题注"));
    mouse = option(menu, popup ? "IncludeMousePopup" : "IncludeMouseMenu", QStringLiteral("包括鼠标"));
}

} // namespace

QString commandCaption(int slot)
{
    // Slots 1 to 8 have captions; any other slot gets an empty string.
    switch (slot) {
    case 1: return QStringLiteral("捕捉活动窗口");
    case 2: return QStringLiteral("捕捉窗口 / 对象");
    case 3: return QStringLiteral("捕捉矩形区域");
    case 4: return QStringLiteral("捕捉手绘区域");
    case 5: return QStringLiteral("捕捉全屏幕");
    case 6: return QStringLiteral("捕捉滚动窗口");
    case 7: return QStringLiteral("屏幕放大镜");
    case 8: return QStringLiteral("屏幕取色器");
    default: return QString();
    }
}

QAction *PanelMenus::trayItem(int slot) const
{
    // Slots 1 to 6 are the tray's capture items, 7 and 8 the magnifier and the picker; everything
    // else gives null.
    if (slot >= 1 && slot <= 6)
        return trayCaptureItems[std::size_t(slot - 1)];
    if (slot == 7)
        return ScreenMagnifier1;
    if (slot == 8)
        return PickScreenColor1;
    return nullptr;
}

PanelMenus buildPanelMenus(QWidget *owner)
{
    PanelMenus m;

    // The menu is created with the owner as its parent, so the owner's lifetime decides how long
    // it exists.
    m.OutputList = new QMenu(OutputDestinations::outputCaption(), owner);
    m.OutputList->setObjectName(QStringLiteral("OutputList"));
    addOutputItems(m.OutputList, m.destinationMenu, m.EffectsMenu, m.CaptionMenu, m.IncludeMouseMenu, false);

    m.SettingsList = new QMenu(QStringLiteral("设置"), owner);
    m.SettingsList->setObjectName(QStringLiteral("SettingsList"));
    m.SettingsMenu = item(m.SettingsList, "SettingsMenu", QStringLiteral("设置"), Glyph::Settings);
    // Only the "设置" item is shown in bold.
    QFont bold = m.SettingsMenu->font();
    bold.setBold(true);
    m.SettingsMenu->setFont(bold);
    m.SettingsList->addSeparator();
    m.MenuHelp = item(m.SettingsList, "MenuHelp", QStringLiteral("帮助"), Glyph::Help);
    m.SettingsList->addSeparator();
    m.OpenFileMenu = item(m.SettingsList, "OpenFileMenu", QStringLiteral("在编辑器中打开文件"), Glyph::OpenFile);
    m.MagnifierMenu = item(m.SettingsList, "MagnifierMenu", commandCaption(7), Glyph::Magnifier);
    m.PickColorMenu = item(m.SettingsList, "PickColorMenu", commandCaption(8), Glyph::Picker);
    m.SettingsList->addSeparator();
    m.SkinMenu = m.SettingsList->addMenu(QStringLiteral("皮肤"));
    m.SkinMenu->setObjectName(QStringLiteral("SkinMenu"));
    // The skin items are exclusive within their group. Each keeps its tag (1 to 4) as data, and
    // tag minus one is its index in `skinItems`.
    auto *skins = new QActionGroup(m.SkinMenu);
    for (int tag = 1; tag <= 4; ++tag) {
        QAction *skin = m.SkinMenu->addAction(skinCaption(tag));
        skin->setObjectName(QStringLiteral("SkinMenu%1").arg(tag));
        skin->setData(tag);
        skin->setCheckable(true);
        skins->addAction(skin);
        m.skinItems[std::size_t(tag - 1)] = skin;
    }
    m.SettingsList->addSeparator();
    m.AboutMenu = item(m.SettingsList, "AboutMenu", QStringLiteral("关于"), Glyph::About);
    m.SettingsList->addSeparator();
    m.ExitMenu = item(m.SettingsList, "ExitMenu", QStringLiteral("退出"), Glyph::Exit);

    // The tray menu, in order: minimise, the six captures, output, then file, magnifier, picker,
    // settings, about and exit.
    m.TrayMenu = new QMenu(owner);
    m.TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    m.MinimizeMenu = item(m.TrayMenu, "MinimizeMenu", QStringLiteral("最小化"));
    m.TrayMenu->addSeparator();
    static const char *const captureNames[] = {"CaptureActiveWindow1", "CaptureWindowObject1",
                                               "CaptureRectangleRegion1", "CaptureFreehandRegion1",
                                               "CaptureFullScreen1", "CaptureScrollingWebPage1"};
    static constexpr Glyph captureGlyphs[] = {Glyph::ActiveWindow, Glyph::WindowObject, Glyph::Rectangle,
                                              Glyph::Freehand, Glyph::FullScreen, Glyph::Web};
    // The captions come from `commandCaption`, so the tray and the settings menu share wording for
    // slots 7 and 8 as well.
    for (int slot = 1; slot <= 6; ++slot)
        m.trayCaptureItems[std::size_t(slot - 1)] =
            item(m.TrayMenu, captureNames[slot - 1], commandCaption(slot), captureGlyphs[slot - 1]);
    m.TrayMenu->addSeparator();
    m.TrayOutput = m.TrayMenu->addMenu(OutputDestinations::outputCaption());
    m.TrayOutput->setObjectName(QStringLiteral("TrayOutput"));
    // The second set of output items uses the popup names and fills `destinationPopup` and the
    // popup option fields.
    addOutputItems(m.TrayOutput, m.destinationPopup, m.EffectsPopup, m.CaptionPopup, m.IncludeMousePopup, true);
    m.TrayMenu->addSeparator();
    m.OpenFile1 = item(m.TrayMenu, "OpenFile1", QStringLiteral("在编辑器中打开文件"), Glyph::OpenFile);
    m.ScreenMagnifier1 = item(m.TrayMenu, "ScreenMagnifier1", commandCaption(7), Glyph::Magnifier);
    m.PickScreenColor1 = item(m.TrayMenu, "PickScreenColor1", commandCaption(8), Glyph::Picker);
    m.TrayMenu->addSeparator();
    m.Settings1 = item(m.TrayMenu, "Settings1", QStringLiteral("设置"), Glyph::Settings);
    m.About1 = item(m.TrayMenu, "About1", QStringLiteral("关于"), Glyph::About);
    m.TrayMenu->addSeparator();
    m.Exit1 = item(m.TrayMenu, "Exit1", QStringLiteral("退出"), Glyph::Exit);
    // Returned by value: the value carries only pointers, while the menus stay owned by `owner`.
    return m;
}
