/*
 * Gives the settings dialogs their fixed frame and defines their clickable label. ClickField turns
 * either a left-button release inside it or Space while it has focus into one clicked signal.
 * ColorField adds a stored colour that is painted as its background.
 */
#include "settings_ui/SettingsControls.h"

#include "settings_ui/SettingsRules.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

void UseFixedDialogFrame(QDialog *dialog)
{
    // Replaces every earlier flag; with CustomizeWindowHint, only the title and the close button
    // listed here appear.
    dialog->setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

ClickField::ClickField(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void ClickField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickField::keyPressEvent(QKeyEvent *event)
{
    // Reachable with Tab, so the keyboard can open it too.
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

ColorField::ColorField(QWidget *parent) : ClickField(parent)
{
    // Without this, the palette's Window colour set by setColor would not be painted behind the
    // label.
    setAutoFillBackground(true);
}

void ColorField::setColor(TColor color)
{
    m_color = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
}
