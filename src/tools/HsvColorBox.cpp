/*
 * Draws and edits an HSV colour: a saturation/value square at the current hue on the left, and a
 * 20-pixel hue strip on the right, 6 pixels apart. The square is a cached image, rebuilt only when
 * the hue or its size changes; the strip is drawn line by line on every paint. A press chooses
 * which part a drag belongs to. The press and each move then set hue, or saturation and value,
 * through pick(), which repaints and emits colorChanged; release ends the drag. setColor changes
 * the values and repaints without emitting.
 */
#include "tools/HsvColorBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int HueStripWidth = 20;
constexpr int Gap = 6;

} // namespace

HsvColorBox::HsvColorBox(QWidget *parent) : QWidget(parent)
{
    // Each paint fills the whole widget first, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect HsvColorBox::squareRect() const
{
    // The width is kept at least 1, so a widget narrower than strip plus gap still gets a valid
    // square, which then overlaps the strip.
    return QRect(0, 0, std::max(1, width() - HueStripWidth - Gap), height());
}

QRect HsvColorBox::hueRect() const
{
    return QRect(width() - HueStripWidth, 0, HueStripWidth, height());
}

QColor HsvColorBox::color() const
{
    return QColor::fromHsv(m_hue, m_saturation, m_value);
}

void HsvColorBox::setColor(const QColor &color)
{
    const QColor hsv = color.toHsv();
    // toHsv reports hue -1 for achromatic colours, which is outside the 0..359 range that fromHsv
    // and the strip use.
    if (hsv.hsvHue() >= 0)
        m_hue = hsv.hsvHue();
    m_saturation = hsv.hsvSaturation();
    m_value = hsv.value();
    update();
}

void HsvColorBox::rebuildSquare()
{
    const QRect area = squareRect();
    // m_squareHue starts at -1, so the first paint always builds the image.
    if (m_squareHue == m_hue && m_square.size() == area.size())
        return;
    m_square = QImage(area.size(), QImage::Format_RGB32);
    const QColor pure = QColor::fromHsv(m_hue, 255, 255);
    const int w = area.width(), h = area.height();
    for (int y = 0; y < h; ++y) {
        // The top row has value 255 and the bottom row 0; e.g. with h = 211, row 105 gets 255 -
        // 105*255/210 = 255 - 127 = 128.
        const int value = h > 1 ? 255 - y * 255 / (h - 1) : 255;
        auto *row = reinterpret_cast<QRgb *>(m_square.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int saturation = w > 1 ? x * 255 / (w - 1) : 255;
            // Towards white as saturation falls, towards black as value falls.
            auto channel = [&](int pureChannel) {
                // Each channel is (1 - s(1 - p))·v in integer 0..255 terms. With s = 255 it gives
                // p scaled by v, and with s = 0 it gives v; e.g. p = 0, s = 128, v = 255 gives
                // 32385*255/65025 = 127.
                return (255 * 255 - saturation * (255 - pureChannel)) * value / (255 * 255);
            };
            row[x] = qRgb(channel(pure.red()), channel(pure.green()), channel(pure.blue()));
        }
    }
    // The hue is recorded after the loop, so the cache check matches the image just built.
    m_squareHue = m_hue;
}

void HsvColorBox::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    // This fills the gap between square and strip, which WA_OpaquePaintEvent leaves to this code.
    painter.fillRect(rect(), palette().window());
    rebuildSquare();
    const QRect square = squareRect();
    painter.drawImage(square.topLeft(), m_square);
    const QRect strip = hueRect();
    for (int y = 0; y < strip.height(); ++y) {
        // Hue runs from 0 at the top to 359 at the bottom, the mapping that pick() inverts.
        const int hue = strip.height() > 1 ? y * 359 / (strip.height() - 1) : 0;
        painter.setPen(QColor::fromHsv(hue, 255, 255));
        painter.drawLine(strip.left(), y, strip.right(), y);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The chosen saturation and value: a ring, black on light colours and white on dark ones.
    const QPointF spot(square.left() + m_saturation * (square.width() - 1) / 255.0,
        square.top() + (255 - m_value) * (square.height() - 1) / 255.0);
    painter.setPen(QPen(m_value > 128 && m_saturation < 128 ? Qt::black : Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(spot, 5, 5);
    // The chosen hue: a bar across the strip.
    const double hueY = strip.top() + m_hue * (strip.height() - 1) / 359.0;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(strip.left() - 2, hueY - 2, strip.width() + 3, 4));
}

void HsvColorBox::pick(QPoint position)
{
    // Outside a drag nothing changes and no signal is sent.
    if (m_drag == Drag::Square) {
        const QRect square = squareRect();
        // The position is clamped, so dragging past the square keeps the edge values 0 and 255.
        const int x = std::clamp(position.x() - square.left(), 0, square.width() - 1);
        const int y = std::clamp(position.y() - square.top(), 0, square.height() - 1);
        m_saturation = square.width() > 1 ? x * 255 / (square.width() - 1) : 255;
        m_value = square.height() > 1 ? 255 - y * 255 / (square.height() - 1) : 255;
    } else if (m_drag == Drag::Hue) {
        const QRect strip = hueRect();
        const int y = std::clamp(position.y() - strip.top(), 0, strip.height() - 1);
        m_hue = strip.height() > 1 ? y * 359 / (strip.height() - 1) : 0;
    } else {
        return;
    }
    update();
    emit colorChanged();
}

void HsvColorBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    // A press in neither part keeps m_drag, which release has reset to None, so pick() then does
    // nothing.
    if (squareRect().contains(position))
        m_drag = Drag::Square;
    else if (hueRect().contains(position))
        m_drag = Drag::Hue;
    pick(position);
}

void HsvColorBox::mouseMoveEvent(QMouseEvent *event)
{
    // Any move while m_drag is None is ignored by pick().
    pick(event->position().toPoint());
}

void HsvColorBox::mouseReleaseEvent(QMouseEvent * /*event*/)
{
    m_drag = Drag::None;
}
