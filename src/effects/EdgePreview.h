#pragma once

#include "platform/picture/Picture.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

// The preview of the edge-effects dialog: the sample picture with its effects, inset 5 pixels,
// and the watermark as a separate layer over it that the mouse can drag.
class EdgePreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int Inset = 5;

    explicit EdgePreview(QWidget *parent = nullptr);

    void setSample(const Picture &sample);
    const Picture &sample() const { return m_sample; }

    // The watermark layer: its pixels at their own alpha, capped at alphaLimit, with its top-left
    // corner at `position` in sample coordinates.
    void setWatermarkLayer(const Picture &watermark, int alphaLimit, QPoint position);
    void clearWatermarkLayer();
    bool hasWatermarkLayer() const { return !m_layer.isNull(); }
    QPoint watermarkPosition() const { return m_layerPosition; }
    QSize watermarkSize() const { return m_layer.size(); }

    // What the preview shows, sample and layer, as one image the size of the sample.
    QImage rendered() const;

signals:
    // The user dragged the layer to a new position (sample coordinates).
    void watermarkMoved(QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRect layerRect() const;

    Picture m_sample;
    QImage m_layer;
    QPoint m_layerPosition;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_positionAtDragStart;
};
