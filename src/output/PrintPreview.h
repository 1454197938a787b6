#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// The print dialog's page preview: the sheet of paper with a drop shadow, the printable area's
// edge, and the picture where the layout puts it.
class PrintPreview : public QWidget {
    Q_OBJECT
public:
    explicit PrintPreview(QWidget *parent = nullptr);

    // `paper` is the whole sheet in inches, `printable` the printable area on it, `place` the
    // rectangle in inches from the printable area's top left where the part `band` of `image` is
    // drawn, before the print gamma is applied.
    void setPage(QSizeF paper, QRectF printable, QRectF place, const QImage &image, QRect band, double gamma);

    // Where the sheet and the picture are drawn in the widget, for tests.
    QRectF sheetRect() const;
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double scale() const;
    void rescaleImage();

    QSizeF m_paper;
    QRectF m_printable;
    QRectF m_place;
    QImage m_image;
    QRect m_band;
    double m_gamma = 1.0;
    QImage m_scaled;
    QPointF m_scaledAt;
};
