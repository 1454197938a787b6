#include "settings_ui/SettingsControls.h"

#include "settings_ui/SettingsRules.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

void UseFixedDialogFrame(QDialog *dialog)
{
    dialog->setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

NumberField::NumberField(int minimum, int maximum, QWidget *parent)
    : QAbstractSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    setAccelerated(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &NumberField::textEdited);
}

void NumberField::setNumber(int value)
{
    lineEdit()->setText(QString::number(value));
}

void NumberField::stepBy(int steps)
{
    const int shown = std::clamp(NumberOr(text(), m_minimum), m_minimum, m_maximum);
    const long long next = std::clamp<long long>(static_cast<long long>(shown) + steps, m_minimum, m_maximum);
    lineEdit()->setText(QString::number(next));
    emit textEdited();
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const
{
    const int shown = NumberOr(text(), m_minimum);
    StepEnabled enabled = StepNone;
    if (shown < m_maximum)
        enabled |= StepUpEnabled;
    if (shown > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State NumberField::validate(QString &, int &) const
{
    return QValidator::Acceptable;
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
    setAutoFillBackground(true);
}

void ColorField::setColor(TColor color)
{
    m_color = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
}
