#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

// Where a hint window goes. `requested` is the rectangle the hint asks for (its top-left below
// the pointer, its size the text's); it grows by 4 pixels downwards, and a hint that would reach
// past the desktop's bottom or right edge moves back inside: 32 pixels above the bottom edge, 5
// pixels from the right edge, never left of the desktop.
QRect hintGeometry(QRect requested, const QRect &desktop);

// The flat hint window used for every hint of the program: a thin etched border around the
// text, placed by hintGeometry, shown on top without taking the focus.
class TXPHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit TXPHintWindow(QWidget *parent = nullptr);

    // Shows `text` in the rectangle asked for, moved inside `desktop`.
    void ActivateHint(const QRect &requested, const QString &text, const QRect &desktop);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Takes over the hints of every widget of the program: instead of the toolkit's tooltip, a
// TXPHintWindow appears below the pointer and stays until the pointer leaves the widget, a key or
// button is pressed, or the hint hide pause of 60 seconds has passed.
class HintManager : public QObject {
    Q_OBJECT
public:
    static constexpr int HideHintPauseMs = 60000;

    explicit HintManager(QObject *parent = nullptr);
    ~HintManager() override;

    // The hint on screen, if any.
    TXPHintWindow *hintWindow() const { return m_window; }
    QWidget *hintedWidget() const { return m_widget; }
    void hideHint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHint(QWidget *widget, const QPoint &globalPos);

    TXPHintWindow *m_window = nullptr;
    QPointer<QWidget> m_widget;
    QTimer m_hideTimer;
};
