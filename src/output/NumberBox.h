#pragma once

#include <QAbstractSpinBox>

// A number box with arrows for the print dialog. It takes whatever text is typed, read with a
// point or a comma as decimal separator and as `fallback` when it is no number; its arrows add or
// subtract `step`, never going below 0, and show two decimals.
class NumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    NumberBox(double step, double fallback, QWidget *parent = nullptr);

    // The typed number, or the box's fallback when the text is no number.
    double value() const;
    void setValue(double value);
    QString text() const;
    void setText(const QString &text);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

signals:
    // The text changed, by typing or by the arrows.
    void edited();

protected:
    StepEnabled stepEnabled() const override;

private:
    double m_step;
    double m_fallback;
};
