#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>

// An edit box with up/down arrows whose text is free: it shows a stored number as it is, even
// outside the arrows' range, and the dialogs read it with a fallback for text that is no
// number. The arrows step from the number shown (or the fallback) and stay within the range.
class NumberEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    NumberEdit(int minimum, int maximum, int fallback, QWidget *parent = nullptr);

    // The number in the box, or `fallback` when the text is no whole number.
    int number() const;
    // The number held to the range, the fallback for text that is no number.
    int clampedNumber() const;
    void setNumber(int value);

    // The text box inside, for typing into.
    QLineEdit *editor() const { return lineEdit(); }

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    void stepBy(int steps) override;

signals:
    // The text changed, by typing, by the arrows or by setNumber().
    void numberChanged();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    int m_minimum;
    int m_maximum;
    int m_fallback;
};
