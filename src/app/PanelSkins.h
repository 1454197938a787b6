#pragma once

#include <QColor>
#include <QString>

// The panel's four looks and the editor's own. Each look is a set of colours from which the
// style sheet of the toolbar row, its buttons and the menus is made; the panel paints its title
// strip and frame from the same colours.
struct SkinColors {
    QColor titleTop, titleBottom, titleText;
    QColor rowTop, rowBottom;
    QColor frameLight, frameDark;
    QColor hoverTop, hoverBottom, hoverBorder;
    QColor pressedTop, pressedBottom;
    QColor menuBack, menuGutter, menuText, menuHighlight, menuHighlightBorder, menuHighlightText;
    int buttonRadius = 2;
};

// SkinNO 1..4 ("雅典", "蓝色", "银色", "黄色"); any other value is skin 4.
int skinNumber(int skinNo);
QString skinCaption(int skinNo);
// The name of the toolbar theme a skin stands for ("Athen", "Office11Adaptive", "Dream", "OfficeC").
QString skinThemeName(int skinNo);
SkinColors skinColors(int skinNo);
// The style sheet of the panel (its toolbar row, buttons, menus and hints) in the given skin.
QString panelStyleSheet(int skinNo);
// The editor window's look, whatever skin the panel has.
QString editorStyleSheet();
