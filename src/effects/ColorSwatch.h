#pragma once

#include <QColor>
#include <QToolButton>

// A button that shows a colour; clicking it asks the owner to choose another.
class ColorSwatch : public QToolButton {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};
