/*
 * Draws the print dialog's page preview. setPage stores the sheet, printable area, placement,
 * picture band and gamma. rescaleImage then prepares the scaled, gamma-applied visible part once,
 * and paintEvent only draws the stored image. scale fits the sheet into the widget less padding
 * and shadow, sheetRect centres it, and pictureRect maps the inch placement onto it. All three
 * depend on the widget size, so a resize runs rescaleImage again.
 */
#include "output/PrintPreview.h"

#include "output/PicturePrinter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Padding = 8;
constexpr int ShadowOffset = 4;
} // namespace

PrintPreview::PrintPreview(QWidget *parent) : QWidget(parent)
{
    // Each paint first fills the whole widget, so Qt need not erase the background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(80, 80);
}

void PrintPreview::setPage(QSizeF paper, QRectF printable, QRectF place, const QImage &image, QRect band,
                           double gamma)
{
    m_paper = paper;
    m_printable = printable;
    m_place = place;
    m_image = image;
    // The band is clipped to the image, so the later copy stays inside the picture.
    m_band = band.intersected(image.rect());
    m_gamma = gamma;
    rescaleImage();
    update();
}

double PrintPreview::scale() const
{
    // Without a paper size the scale is 0, and paintEvent draws only the background.
    if (m_paper.width() <= 0 || m_paper.height() <= 0)
        return 0;
    // This leaves room for padding on both sides and for the shadow, with at least 1 so a tiny
    // widget still gets a positive scale.
    const double room = std::max(1, width() - 2 * Padding - ShadowOffset);
    const double roomHigh = std::max(1, height() - 2 * Padding - ShadowOffset);
    return std::min(room / m_paper.width(), roomHigh / m_paper.height());
}

QRectF PrintPreview::sheetRect() const
{
    const double s = scale();
    const QSizeF size(m_paper.width() * s, m_paper.height() * s);
    return {(width() - ShadowOffset - size.width()) / 2.0, (height() - ShadowOffset - size.height()) / 2.0,
            size.width(), size.height()};
}

QRectF PrintPreview::pictureRect() const
{
    const double s = scale();
    const QRectF sheet = sheetRect();
    // `place` is measured from the printable area, so both offsets are added before scaling.
    return {sheet.left() + (m_printable.left() + m_place.left()) * s,
            sheet.top() + (m_printable.top() + m_place.top()) * s, m_place.width() * s, m_place.height() * s};
}

void PrintPreview::rescaleImage()
{
    m_scaled = {};
    const QRectF target = pictureRect();
    if (m_image.isNull() || m_band.isEmpty() || target.isEmpty())
        return;
    // Only the part on the sheet is scaled, once per layout change rather than on every paint:
    // captures can be very large, and a picture in its normal size can be far wider than the page.
    const QRectF visible = target.intersected(sheetRect());
    if (visible.isEmpty())
        return;
    // sx and sy are band pixels per widget unit. For example, a 2000-pixel band drawn 200 wide
    // gives sx = 10, so a visible strip starting 50 units in begins at band pixel 500.
    const double sx = m_band.width() / target.width();
    const double sy = m_band.height() / target.height();
    const QRect source = QRectF(m_band.left() + (visible.left() - target.left()) * sx,
                                m_band.top() + (visible.top() - target.top()) * sy, visible.width() * sx,
                                visible.height() * sy)
                             .toAlignedRect()
                             .intersected(m_band);
    if (source.isEmpty())
        return;
    // The image is scaled to device pixels so it stays sharp on high-density screens. The ratio
    // set on the image then makes it draw at its logical size.
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(1, int(std::ceil(visible.width() * ratio))),
                     std::max(1, int(std::ceil(visible.height() * ratio))));
    m_scaled = printableImage(m_image.copy(source).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                              m_gamma);
    m_scaled.setDevicePixelRatio(ratio);
    m_scaledAt = visible.topLeft();
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rescaleImage();
}

void PrintPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (scale() <= 0)
        return;
    const QRectF sheet = sheetRect();
    painter.fillRect(sheet.translated(ShadowOffset, ShadowOffset), QColor(0, 0, 0, 90));
    painter.fillRect(sheet, Qt::white);

    const double s = scale();
    const QRectF printable(sheet.left() + m_printable.left() * s, sheet.top() + m_printable.top() * s,
                           m_printable.width() * s, m_printable.height() * s);
    painter.save();
    // The picture can extend past the sheet, for example in normal size or with a negative offset,
    // so the clip keeps it on the paper.
    painter.setClipRect(sheet);
    if (!m_scaled.isNull())
        painter.drawImage(m_scaledAt, m_scaled);
    painter.restore();

    QPen dashed(QColor(170, 170, 170));
    dashed.setStyle(Qt::DotLine);
    painter.setPen(dashed);
    // The rectangle shrinks by one so the outline falls inside the area rather than on its far
    // edges.
    painter.drawRect(printable.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(110, 110, 110));
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
}
