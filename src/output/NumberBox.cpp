/*
 * Drives a QAbstractSpinBox through its line edit's text. value parses the text with the fallback,
 * setValue formats a number into it, and stepping reads the value, adds the step and writes the
 * result back. Validation accepts every input, so the text stays exactly as typed.
 */
#include "output/NumberBox.h"

#include "output/PrintLayout.h"

#include <QLineEdit>

#include <algorithm>

NumberBox::NumberBox(double step, double fallback, QWidget *parent)
    : QAbstractSpinBox(parent), m_step(step), m_fallback(fallback)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAccelerated(false);
    // Room for "00.00" beside the arrows.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00")) + 34);
    // Because both typing and setValue go through the line edit, edited fires for either.
    connect(lineEdit(), &QLineEdit::textChanged, this, &NumberBox::edited);
}

double NumberBox::value() const
{
    return parsePrintNumber(lineEdit()->text(), m_fallback);
}

void NumberBox::setValue(double value)
{
    lineEdit()->setText(formatPrintNumber(value));
}

QString NumberBox::text() const
{
    return lineEdit()->text();
}

void NumberBox::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void NumberBox::stepBy(int steps)
{
    const double next = value() + steps * m_step;
    // Example: with step 0.5, value 0.3 and one step down, the result −0.2 is clamped to 0.
    setValue(std::max(0.0, next));
}

// Any text is accepted as typed; it is read with the fallback when used.
QValidator::State NumberBox::validate(QString &, int &) const
{
    return QValidator::Acceptable;
}

void NumberBox::fixup(QString &) const
{
}

QAbstractSpinBox::StepEnabled NumberBox::stepEnabled() const
{
    // A read-only box disables both arrows.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}
