/*
 * A spin box whose text is never rejected. Reads go through number(), which falls back for text
 * that is no integer. The arrows step from that value and clamp the result to the range, and every
 * change of the text is forwarded as numberChanged.
 */
#include "common/NumberEdit.h"

#include <QLineEdit>

#include <algorithm>

NumberEdit::NumberEdit(int minimum, int maximum, int fallback, QWidget *parent)
    : QAbstractSpinBox(parent), m_minimum(minimum), m_maximum(maximum), m_fallback(fallback)
{
    setAccelerated(false);
    setKeyboardTracking(true);
    // Forwarding the line edit's own signal reports every text change, including those made by
    // setNumber and stepBy.
    connect(lineEdit(), &QLineEdit::textChanged, this, &NumberEdit::numberChanged);
}

int NumberEdit::number() const
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    return ok ? value : m_fallback;
}

int NumberEdit::clampedNumber() const
{
    return std::clamp(number(), m_minimum, m_maximum);
}

void NumberEdit::setNumber(int value)
{
    lineEdit()->setText(QString::number(value));
}

void NumberEdit::stepBy(int steps)
{
    // Widened to 64 bits so that a number near INT_MAX plus a step cannot overflow before the
    // clamp; 2147483647 + 1 simply clamps to the maximum.
    const long long next = static_cast<long long>(number()) + steps;
    setNumber(static_cast<int>(std::clamp<long long>(next, m_minimum, m_maximum)));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumberEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    const int value = number();
    // Based on number(), so a value above the range enables only the down arrow, and a value below
    // it only the up arrow.
    if (value < m_maximum)
        enabled |= StepUpEnabled;
    if (value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State NumberEdit::validate(QString &, int &) const
{
    // Any text may stand; the reader falls back for text that is no number.
    return QValidator::Acceptable;
}
