#pragma once

#include "common/TColor.h"

#include <QAbstractSpinBox>
#include <QLabel>

class QDialog;

// The frame of the settings dialogs, which have a fixed size: a title and a close button, nothing
// to minimise or maximise.
void UseFixedDialogFrame(QDialog *dialog);

// An edit box with up/down arrows whose text is free, as the settings read it with a fallback
// for text that is no number: typing keeps whatever is typed (999 in a 0..600 box stays 999);
// the arrows step from the number shown and stay within the range.
class NumberField : public QAbstractSpinBox {
    Q_OBJECT
public:
    NumberField(int minimum, int maximum, QWidget *parent = nullptr);

    void setNumber(int value);
    void stepBy(int steps) override;

signals:
    void textEdited();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    int m_minimum;
    int m_maximum;
};

// A clickable field: a framed label with a hand cursor that reports clicks. The hotkey fields and
// the colour field of the settings window are such fields.
class ClickField : public QLabel {
    Q_OBJECT
public:
    explicit ClickField(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The colour field: shows a colour, and stores the colour chosen for it.
class ColorField : public ClickField {
    Q_OBJECT
public:
    explicit ColorField(QWidget *parent = nullptr);
    void setColor(TColor color);
    TColor color() const { return m_color; }

private:
    TColor m_color = 0;
};
