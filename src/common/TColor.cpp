#include "common/TColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// The system colour indices the program uses, mapped to the nearest palette role.
QColor systemColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 5: // window background
        return palette.color(QPalette::Base);
    case 8: // window text
    case 18: // button text
        return palette.color(QPalette::Text);
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 14: // highlighted text
        return palette.color(QPalette::HighlightedText);
    case 15: // button face
    default:
        return palette.color(QPalette::Button);
    }
}

} // namespace

QColor toQColor(TColor color)
{
    if (isSystemColor(color))
        return systemColor(int(color & 0xff));
    return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
}

TColor fromQColor(const QColor &color)
{
    return makeTColor(color.red(), color.green(), color.blue());
}
