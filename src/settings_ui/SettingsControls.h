#pragma once

#include "common/NumberEdit.h"
#include "common/TColor.h"

#include <QLabel>

class QDialog;

// The frame of the settings dialogs, which have a fixed size: a title and a close button, nothing
// to minimise or maximise.
void UseFixedDialogFrame(QDialog *dialog);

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
