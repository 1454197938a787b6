/*
 * A tool button that paints its stored colour as a framed rectangle in place of text or icon,
 * repainting whenever setColor changes it.
 */
#include "effects/ColorSwatch.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ColorSwatch::ColorSwatch(QWidget *parent) : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button's frame and pressed state
    // beneath the colour.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The outline drawn by drawRect reaches one pixel beyond right and bottom, so insetting 4 then
    // 5 leaves an even 4-pixel margin on every side.
    const QRect swatch = rect().adjusted(4, 4, -5, -5);
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(swatch);
}
