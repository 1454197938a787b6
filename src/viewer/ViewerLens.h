#pragma once

#include "tools/MagnifierLens.h"

#include <QImage>
#include <QWidget>

// The viewer's magnifying lens: a shaped child of the view that shows a block of the magnified
// picture, grey where the picture ends, painted as the screen magnifier paints its lens. It takes
// no mouse input, so the view keeps following the pointer underneath.
class ViewerLens : public QWidget {
    Q_OBJECT
public:
    explicit ViewerLens(QWidget *view);

    // The magnified picture (or the picture itself when it is not enlarged), RGB32.
    void setSource(const QImage &source) { m_source = source; }
    const QImage &source() const { return m_source; }
    // Places the lens (view coordinates) with its outline and paints what it shows.
    void place(const QRect &lens, MagnifierLens::Shape shape, const MagnifierLens::Block &block);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_source;
    QImage m_image;
    MagnifierLens::Shape m_shape = MagnifierLens::Shape::Rectangle;
};
