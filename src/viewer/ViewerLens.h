#pragma once

#include "viewer/ViewerRules.h"

#include <QImage>
#include <QWidget>

// The viewer's magnifying lens: a shaped child of the view that shows part of the magnified
// picture, gray where the picture ends. It takes no mouse input, so the view keeps following
// the pointer underneath.
class ViewerLens : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb OutsideColour = 0xff808080;

    explicit ViewerLens(QWidget *view);

    // `source` is the magnified picture (or the picture itself when it is not enlarged).
    void setSource(const QImage &source) { m_source = source; }
    // Places the lens (view coordinates) with its outline, and what it shows.
    void place(const ViewerRules::LensPlacement &placement, ViewerRules::LensShape shape);
    QPoint sourceTopLeft() const { return m_sourceTopLeft; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_source;
    QPoint m_sourceTopLeft;
    ViewerRules::LensShape m_shape = ViewerRules::LensShape::Rectangle;
};
