#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A hue/saturation/value colour chooser: a square of saturation (left to right) and value (top
// to bottom) at the chosen hue, and a hue strip beside it. Setting the colour from the program
// is silent; a change the user makes with the mouse is reported by colorChanged().
class HsvColorBox : public QWidget {
    Q_OBJECT
public:
    explicit HsvColorBox(QWidget *parent = nullptr);

    QColor color() const;
    // Shows `color` without reporting a change. Grey keeps the hue shown before.
    void setColor(const QColor &color);

    int hue() const { return m_hue; }
    int saturation() const { return m_saturation; }
    int value() const { return m_value; }

    // Where the parts lie in the widget.
    QRect squareRect() const;
    QRect hueRect() const;

signals:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Square, Hue };
    void pick(QPoint position);
    void rebuildSquare();

    int m_hue = 0;
    int m_saturation = 0;
    int m_value = 0;
    Drag m_drag = Drag::None;
    QImage m_square;
    int m_squareHue = -1;
};
