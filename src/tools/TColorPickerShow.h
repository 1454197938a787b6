#pragma once

#include "common/TColor.h"

#include <QDialog>
#include <QFrame>
#include <QTimer>

class HsvColorBox;
class NumberEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A colour shown as a filled panel; a click on it is reported.
class ColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit ColorPanel(QWidget *parent = nullptr);
    TColor color() const { return m_color; }
    void setColor(TColor color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TColor m_color = 0;
};

// The picked colour, to adjust and copy: the original and the new colour side by side, a
// hue/saturation/value box and red, green and blue fields that follow each other 50 ms after a
// change, and the colour's decimal and hexadecimal texts with buttons that copy them to the
// clipboard and close.
class TColorPickerShow : public QDialog {
    Q_OBJECT
public:
    // `panelMonitor`: the monitor (screen coordinates) the dialog centres on.
    TColorPickerShow(TColor originalColor, const QRect &panelMonitor, QWidget *parent = nullptr);

    TColor OriginalColor() const { return m_originalColor; }
    TColor NewColor() const { return m_newColor; }
    const QString &ChangeSource() const { return m_changeSource; }

    HsvColorBox &hsvBox() { return *m_hsvBox; }
    ColorPanel &originalSwatch() { return *m_originalSwatch; }
    ColorPanel &newSwatch() { return *m_newSwatch; }
    NumberEdit &redField() { return *m_red; }
    NumberEdit &greenField() { return *m_green; }
    NumberEdit &blueField() { return *m_blue; }
    QLineEdit &decField() { return *m_dec; }
    QLineEdit &hexField() { return *m_hex; }
    QToolButton &copyDecButton() { return *m_copyDec; }
    QToolButton &copyHexButton() { return *m_copyHex; }
    QPushButton &closeButton() { return *m_close; }
    // The update 50 ms after a change; a test may fire it at once.
    QTimer &updateTimer() { return m_timer; }
    void TimerTimer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fieldChanged();
    void hsvChanged();
    void showColor(TColor color, bool setHsvBox);
    void copyAndClose(const QString &text);

    TColor m_originalColor;
    TColor m_newColor;
    QString m_changeSource;
    QRect m_panelMonitor;
    bool m_timerRunning = false;
    // The fields are being filled by the dialog itself.
    bool m_fillingFields = false;

    HsvColorBox *m_hsvBox;
    ColorPanel *m_originalSwatch;
    ColorPanel *m_newSwatch;
    NumberEdit *m_red;
    NumberEdit *m_green;
    NumberEdit *m_blue;
    QLineEdit *m_dec;
    QLineEdit *m_hex;
    QToolButton *m_copyDec;
    QToolButton *m_copyHex;
    QPushButton *m_close;
    QTimer m_timer;
};
