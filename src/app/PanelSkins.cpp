/*
 * Maps a skin number to a set of colours and turns those colours into Qt style sheets. skinNumber
 * folds every value outside 1..3 to 4, and skinCaption, skinThemeName and skinColors all pass
 * through it, so they agree on which look an out-of-range number means. panelStyleSheet builds the
 * rules for the toolbar row, its buttons and the title buttons from the chosen colours, then
 * appends the menu rules from menuSheet. editorStyleSheet does the same from the silver set
 * whatever the panel's skin, so the editor and the panel share the menu rules but not the palette.
 * gradient and css turn colours into the text the sheets use.
 */
#include "app/PanelSkins.h"

namespace {

// HexRgb yields "#rrggbb" with no alpha channel, so any transparency in a SkinColors colour is
// lost once it goes into a sheet; the title buttons' translucent backgrounds are written as
// literal rgba() for that reason.
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Each palette function sets all eighteen colours and the radius, overriding the struct's default
// radius of 2 with its own value.
SkinColors athen()
{
    // Warm stone with terracotta accents.
    SkinColors c;
    c.titleTop = QColor(196, 120, 72);
    c.titleBottom = QColor(150, 78, 40);
    c.titleText = QColor(255, 246, 232);
    c.rowTop = QColor(250, 244, 232);
    c.rowBottom = QColor(226, 212, 188);
    c.frameLight = QColor(255, 252, 244);
    c.frameDark = QColor(160, 136, 104);
    c.hoverTop = QColor(255, 236, 200);
    c.hoverBottom = QColor(246, 204, 150);
    c.hoverBorder = QColor(186, 112, 60);
    c.pressedTop = QColor(232, 176, 120);
    c.pressedBottom = QColor(246, 210, 168);
    c.menuBack = QColor(253, 250, 243);
    c.menuGutter = QColor(236, 224, 202);
    c.menuText = QColor(64, 44, 28);
    c.menuHighlight = QColor(248, 218, 176);
    c.menuHighlightBorder = QColor(186, 112, 60);
    c.menuHighlightText = QColor(40, 24, 12);
    c.buttonRadius = 3;
    return c;
}

// A radius of 0 gives this skin square-cornered toolbar buttons; the others round them by 2 to 4
// pixels.
SkinColors blue()
{
    // Cool blue bars with orange highlights.
    SkinColors c;
    c.titleTop = QColor(89, 135, 214);
    c.titleBottom = QColor(0, 45, 150);
    c.titleText = Qt::white;
    c.rowTop = QColor(227, 239, 255);
    c.rowBottom = QColor(135, 173, 228);
    c.frameLight = QColor(241, 247, 255);
    c.frameDark = QColor(59, 97, 156);
    c.hoverTop = QColor(255, 244, 204);
    c.hoverBottom = QColor(255, 208, 145);
    c.hoverBorder = QColor(0, 0, 128);
    c.pressedTop = QColor(254, 145, 78);
    c.pressedBottom = QColor(255, 211, 142);
    c.menuBack = QColor(246, 246, 246);
    c.menuGutter = QColor(203, 225, 252);
    c.menuText = Qt::black;
    c.menuHighlight = QColor(255, 238, 194);
    c.menuHighlightBorder = QColor(0, 0, 128);
    c.menuHighlightText = Qt::black;
    c.buttonRadius = 0;
    return c;
}

SkinColors silver()
{
    // Brushed silver with soft blue selection.
    SkinColors c;
    c.titleTop = QColor(236, 236, 240);
    c.titleBottom = QColor(160, 162, 172);
    c.titleText = QColor(30, 32, 40);
    c.rowTop = QColor(252, 252, 253);
    c.rowBottom = QColor(206, 208, 214);
    c.frameLight = Qt::white;
    c.frameDark = QColor(128, 130, 140);
    c.hoverTop = QColor(234, 244, 253);
    c.hoverBottom = QColor(190, 218, 244);
    c.hoverBorder = QColor(112, 152, 196);
    c.pressedTop = QColor(160, 196, 232);
    c.pressedBottom = QColor(206, 226, 246);
    c.menuBack = QColor(250, 250, 251);
    c.menuGutter = QColor(228, 229, 233);
    c.menuText = QColor(24, 24, 28);
    c.menuHighlight = QColor(214, 232, 250);
    c.menuHighlightBorder = QColor(112, 152, 196);
    c.menuHighlightText = Qt::black;
    c.buttonRadius = 4;
    return c;
}

SkinColors yellow()
{
    // Sunny cream and amber.
    SkinColors c;
    c.titleTop = QColor(255, 214, 64);
    c.titleBottom = QColor(214, 150, 0);
    c.titleText = QColor(60, 40, 0);
    c.rowTop = QColor(255, 252, 226);
    c.rowBottom = QColor(244, 226, 140);
    c.frameLight = QColor(255, 255, 240);
    c.frameDark = QColor(170, 140, 40);
    c.hoverTop = QColor(255, 255, 255);
    c.hoverBottom = QColor(255, 240, 176);
    c.hoverBorder = QColor(180, 120, 0);
    c.pressedTop = QColor(240, 196, 60);
    c.pressedBottom = QColor(255, 226, 130);
    c.menuBack = QColor(255, 253, 240);
    c.menuGutter = QColor(250, 236, 170);
    c.menuText = QColor(50, 40, 10);
    c.menuHighlight = QColor(255, 226, 120);
    c.menuHighlightBorder = QColor(180, 120, 0);
    c.menuHighlightText = Qt::black;
    c.buttonRadius = 2;
    return c;
}

// The x1:0, y1:0 to x2:0, y2:1 coordinates run over the widget's own box, so `top` fills the upper
// edge and `bottom` the lower one whatever the widget's height.
QString gradient(const QColor &top, const QColor &bottom)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(css(top), css(bottom));
}

// With several arguments QString::arg replaces every occurrence of each marker, so %4 and %6
// colour both the selected item and a checked item's icon box. The separator's 26px left margin
// matches the items' 26px left padding, so the line starts where the captions do. Its colour is
// the gutter darkened by a factor of 1.15.
QString menuSheet(const SkinColors &c)
{
    return QStringLiteral(
               "QMenu { background: %1; color: %2; border: 1px solid %3; padding: 2px; }"
               "QMenu::item { padding: 3px 24px 3px 26px; border: 1px solid transparent; }"
               "QMenu::item:selected { background: %4; color: %5; border: 1px solid %6; }"
               "QMenu::item:disabled { color: #9a9a9a; }"
               "QMenu::item:disabled:selected { background: transparent; border: 1px solid transparent; }"
               "QMenu::separator { height: 1px; background: %7; margin: 3px 4px 3px 26px; }"
               "QMenu::icon { padding-left: 4px; }"
               "QMenu::icon:checked { background: %4; border: 1px solid %6; }")
        .arg(css(c.menuBack), css(c.menuText), css(c.frameDark), css(c.menuHighlight), css(c.menuHighlightText),
             css(c.menuHighlightBorder), css(c.menuGutter.darker(115)));
}

} // namespace

// Out-of-range numbers fall to the last skin: 0 or 7 give 4, and 2 stays 2.
int skinNumber(int skinNo)
{
    return skinNo >= 1 && skinNo <= 3 ? skinNo : 4;
}

QString skinCaption(int skinNo)
{
    switch (skinNumber(skinNo)) {
    case 1: return QStringLiteral("雅典");
    case 2: return QStringLiteral("蓝色");
    case 3: return QStringLiteral("银色");
    default: return QStringLiteral("黄色");
    }
}

QString skinThemeName(int skinNo)
{
    switch (skinNumber(skinNo)) {
    case 1: return QStringLiteral("Athen");
    case 2: return QStringLiteral("Office11Adaptive");
    case 3: return QStringLiteral("Dream");
    default: return QStringLiteral("OfficeC");
    }
}

SkinColors skinColors(int skinNo)
{
    switch (skinNumber(skinNo)) {
    case 1: return athen();
    case 2: return blue();
    case 3: return silver();
    default: return yellow();
    }
}

// One multi-argument arg call fills all nine markers. frameLight appears twice (%2 for the row's
// top border, %8 for the separator's right edge), and hoverBorder (%4) edges both the hover and
// the pressed states. The pressed rule also covers checked buttons and any button whose dynamic
// property popupOpen is "true", so a button with its menu open keeps the pressed look. The menu
// indicator is blanked and given zero width, so drop-down buttons show no arrow. The title buttons
// use the title text colour for their hover border. menuSheet is appended so the panel's menus
// take the same colours.
QString panelStyleSheet(int skinNo)
{
    const SkinColors c = skinColors(skinNo);
    const QString radius = QString::number(c.buttonRadius);
    return QStringLiteral(
               "QWidget#ToolbarRow { background: %1; border-top: 1px solid %2; }"
               "QToolButton#ToolbarButton { border: 1px solid transparent; border-radius: %3px;"
               " background: transparent; padding: 0px; }"
               "QToolButton#ToolbarButton:hover { border: 1px solid %4; background: %5; }"
               "QToolButton#ToolbarButton:pressed, QToolButton#ToolbarButton:checked,"
               " QToolButton#ToolbarButton[popupOpen=\"true\"] { border: 1px solid %4; background: %6; }"
               "QToolButton#ToolbarButton:disabled { background: transparent; border: 1px solid transparent; }"
               "QToolButton#ToolbarButton::menu-indicator { image: none; width: 0px; }"
               "QFrame#ToolbarSeparator { background: %7; border-right: 1px solid %8; }"
               "QToolButton#TitleButton { border: 1px solid transparent; border-radius: 2px; background: transparent; }"
               "QToolButton#TitleButton:hover { border: 1px solid %9; background: rgba(255, 255, 255, 70); }"
               "QToolButton#TitleButton:pressed { background: rgba(0, 0, 0, 50); }")
               .arg(gradient(c.rowTop, c.rowBottom), css(c.frameLight), radius, css(c.hoverBorder),
                    gradient(c.hoverTop, c.hoverBottom), gradient(c.pressedTop, c.pressedBottom),
                    css(c.frameDark), css(c.frameLight), css(c.titleText))
        + menuSheet(c);
}

// Uses the silver palette directly rather than through skinColors, so the panel's skin number
// never reaches it. The menu bar's gradient runs from rowTop to menuGutter, and the toolbar and
// status bar use the row gradient. frameDark (%2) draws every bottom or top border.
QString editorStyleSheet()
{
    // The editor keeps one look of its own: the silver bars, whatever the panel wears.
    const SkinColors c = silver();
    return QStringLiteral("QMenuBar { background: %1; border-bottom: 1px solid %2; }"
                          "QMenuBar::item { padding: 3px 8px; background: transparent; border: 1px solid transparent; }"
                          "QMenuBar::item:selected { background: %3; border: 1px solid %4; border-radius: 3px; }"
                          "QToolBar { background: %5; border-bottom: 1px solid %2; spacing: 2px; }"
                          "QToolBar QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 2px; }"
                          "QToolBar QToolButton:hover { background: %3; border: 1px solid %4; }"
                          "QToolBar QToolButton:pressed, QToolBar QToolButton:checked { background: %6; border: 1px solid %4; }"
                          // A drop-down button's arrow goes in room of its own beside the caption; by default
                          // it sits in the bottom corner, over the caption's last character.
                          "QToolBar QToolButton[popupMode=\"2\"] { padding-right: 9px; }"
                          "QToolBar QToolButton::menu-indicator { subcontrol-origin: padding;"
                          " subcontrol-position: bottom right; bottom: 4px; right: 1px; }"
                          "QStatusBar { background: %5; border-top: 1px solid %2; }")
               .arg(gradient(c.rowTop, c.menuGutter), css(c.frameDark), gradient(c.hoverTop, c.hoverBottom),
                    css(c.hoverBorder), gradient(c.rowTop, c.rowBottom), gradient(c.pressedTop, c.pressedBottom))
        + menuSheet(c);
}
