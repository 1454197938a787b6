#pragma once

#include "common/ZoomRules.h"
#include "platform/picture/Picture.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

// Draws the visible part of a picture for a view. At 100 % and above it copies (and enlarges)
// only the pixels in sight; below 100 % it reduces smoothly from a chain of half-size levels,
// built once per picture, so that even a 20,000-row picture at 2 % costs no more than a screenful.
// Transparent pixels show the background colour.
class ViewRenderer {
public:
    void setPicture(const Picture &picture);
    // Draws the part of the view in `exposed` (view pixels); the background fills the rest.
    void paint(QPainter &painter, const QRect &exposed, const ViewMapping &mapping, const QColor &background);

private:
    const QImage &level(int index);

    Picture m_picture;
    // Level 0 is the picture as drawn (premultiplied when it has alpha); level k is half of k−1.
    std::vector<QImage> m_levels;
    // The last reduction, reused while nothing changed (the selection outline repaints often).
    QImage m_lastReduced;
    QRect m_lastTarget;
    double m_lastZoom = 0;
    QPoint m_lastOffset;
};
