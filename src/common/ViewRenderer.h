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
    // Makes sure rows [firstRow, endRow) of level `index` are computed.
    void ensureRows(int index, int firstRow, int endRow);

    // Level 0 is the picture as drawn (premultiplied when it has alpha); level k is half of k−1.
    // Levels are computed in bands of rows as the view needs them, so the first reduced view of
    // a new 20,000-row picture halves only what it shows.
    struct Level {
        QImage image;
        std::vector<char> ready; // per band
    };
    static constexpr int BandRows = 64;

    Picture m_picture;
    std::vector<Level> m_levels;
    // The last reduction, reused while nothing changed (the selection outline repaints often).
    QImage m_lastReduced;
    QRect m_lastTarget;
    double m_lastZoom = 0;
    QPoint m_lastOffset;
};
