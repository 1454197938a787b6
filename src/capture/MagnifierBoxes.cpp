/*
 * Draws and places the two magnifier boxes of a capture overlay. MagnifierBoxes makes both boxes
 * as hidden children of the overlay, at the top-left and bottom-right corners of one monitor. It
 * feeds both the same centre and read-out, so the hidden box is current when it appears. place()
 * asks placeMagnifierBoxes which box should show for the pointer, so the box the pointer nears
 * gives way to the other. Each box shows a zoomed view of the frozen desktop, a read-out strip and
 * wrapped help lines.
 */
#include "capture/MagnifierBoxes.h"

#include "capture/CaptureOverlay.h"
#include "capture/DesktopGeometry.h"
#include "capture/ForegroundControl.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor InfoPanelColor(77, 136, 196);
const QColor ReadoutColor(200, 200, 200);

QFont boxFont(bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

// The read-out's bold font, made smaller where the font that stands in for Tahoma runs wider
// than the strip (large coordinates on a wide desktop).
QFont readoutFont(const QString &text, int width)
{
    QFont font = boxFont(true);
    int pixels = QFontInfo(font).pixelSize();
    // Shrinks one pixel at a time and stops at 7 pixels, so a very long read-out can still run
    // past the strip.
    while (pixels > 7 && QFontMetrics(font).horizontalAdvance(text) > width) {
        --pixels;
        font.setPixelSize(pixels);
    }
    return font;
}

// A bevel `width` pixels wide just inside `area`: dark at the top and left and light at the
// bottom and right when lowered, the other way round when raised.
void drawBevel(QPainter &painter, const QRect &area, int width, bool lowered)
{
    const QColor outerDark(128, 128, 128), innerDark(64, 64, 64);
    const QColor outerLight(255, 255, 255), innerLight(212, 208, 200);
    for (int i = 0; i < width; ++i) {
        const QRect ring = area.adjusted(i, i, -i, -i);
        const bool outer = i == 0;
        const QColor dark = outer ? outerDark : innerDark;
        const QColor light = outer ? outerLight : innerLight;
        const QColor topLeft = lowered ? dark : light;
        const QColor bottomRight = lowered ? light : dark;
        painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), topLeft);
        painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), topLeft);
        // The bottom and right strokes start one pixel in, which leaves the shared corners in the
        // top-left colour.
        painter.fillRect(QRect(ring.left() + 1, ring.bottom(), ring.width() - 1, 1), bottomRight);
        painter.fillRect(QRect(ring.right(), ring.top() + 1, 1, ring.height() - 1), bottomRight);
    }
}

} // namespace

std::array<QRect, 2> magnifierBoxRects(const QRect &monitor, QSize boxSize)
{
    // Example: a 100 × 100 box on monitor (0, 0, 1920, 1080) gives boxes at (0, 0) and (1820,
    // 980), the far one touching the monitor's right and bottom edges.
    const QPoint farCorner(
        monitor.x() + monitor.width() - boxSize.width(), monitor.y() + monitor.height() - boxSize.height());
    return {QRect(monitor.topLeft(), boxSize), QRect(farCorner, boxSize)};
}

// With the 50-pixel margin, a box at (0, 0, 100, 100) counts as near for x and y from -50 to 150
// inclusive.
bool nearMagnifierBox(QPoint point, const QRect &box)
{
    // The box's right and bottom edges lie one past its last pixel, as the grown rectangle's do.
    return point.x() >= box.x() - 50 && point.x() <= box.x() + box.width() + 50 && point.y() >= box.y() - 50
        && point.y() <= box.y() + box.height() + 50;
}

MagnifierVisibility placeMagnifierBoxes(
    QPoint pointer, const std::array<QRect, 2> &boxes, MagnifierVisibility current)
{
    MagnifierVisibility next = current;
    // The repaint request holds for this call only.
    next.repaintBox1 = false;
    // Nearing the shown box (or box 1 when none shows) swaps to the other box, and nearing the
    // hidden one changes nothing. With neither box shown and the pointer near neither, box 1
    // appears and asks for a repaint.
    if (nearMagnifierBox(pointer, boxes[0]) && (current.box1 || !current.box2)) {
        next.box1 = false;
        next.box2 = true;
    } else if (nearMagnifierBox(pointer, boxes[1]) && (current.box2 || !current.box1)) {
        next.box2 = false;
        next.box1 = true;
    } else if (!current.box1 && !current.box2) {
        next.box1 = true;
        next.repaintBox1 = true;
    }
    return next;
}

QRect panelMonitor(const std::vector<QRect> &monitors, const QWidget *panel)
{
    if (monitors.empty())
        return {};
    if (!panel)
        return monitors.front();
    // The monitor holding the panel's centre, in device pixels; a centre on no monitor falls back
    // to the first monitor.
    return MonitorBoundsAt(monitors, screenRectOf(panel).center());
}

MagnifierZoomView::MagnifierZoomView(const Picture &picture, QWidget *parent)
    : QWidget(parent), m_picture(picture)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(MagnifierViewSize, MagnifierViewSize);
}

void MagnifierZoomView::setCentre(QPoint centre)
{
    // The picture under the view may have changed even where the centre did not.
    m_centre = centre;
    update();
}

void MagnifierZoomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The block of source pixels the view covers, centred on m_centre; near the picture's edges
    // only its overlap is drawn.
    const int span = MagnifierViewSize / MagnifierZoom;
    const QRect block(m_centre - QPoint(span / 2, span / 2), QSize(span, span));
    const QRect shown = block & m_picture.rect();
    if (shown.isEmpty())
        return;
    // Whole source pixels become 5 × 5 blocks; no smoothing, so every pixel reads true.
    const QRect target((shown.topLeft() - block.topLeft()) * MagnifierZoom, shown.size() * MagnifierZoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_picture.image(), shown);
}

MagnifierBox::MagnifierBox(const Picture &picture, const QStringList &helpLines, QWidget *parent)
    : QWidget(parent), m_zoom(new MagnifierZoomView(picture, this)), m_helpLines(helpLines)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer over a box still works the overlay beneath, with the overlay's cursor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(MagnifierBoxSize);
    m_zoom->move(2, 2);
}

void MagnifierBox::setReadout(const QString &text)
{
    // An unchanged read-out schedules no repaint, and a changed one repaints only its strip.
    if (text == m_readout)
        return;
    m_readout = text;
    update(readoutRect());
}

void MagnifierBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBevel(painter, rect(), 2, true);
    const QRect info(2, 202, 200, 150);
    painter.fillRect(info, InfoPanelColor);
    drawBevel(painter, info, 1, false);

    const QRect strip = readoutRect();
    painter.fillRect(strip, ReadoutColor);
    const QRect textArea = strip.adjusted(3, 0, -2, 0);
    painter.setFont(readoutFont(m_readout, textArea.width()));
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_readout);

    painter.setFont(boxFont(false));
    painter.setPen(Qt::white);
    // Help lines start 5 pixels below the read-out strip and stop 3 pixels inside the info panel's
    // bottom.
    QRect lines(info.left() + 4, strip.bottom() + 5, info.width() - 8, 0);
    lines.setBottom(info.bottom() - 3);
    for (const QString &line : m_helpLines) {
        const QRect used = painter.boundingRect(lines, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        painter.drawText(lines, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        // Each line wraps within the space left and the next starts 3 pixels below what it used;
        // once no height remains, the rest are dropped.
        lines.setTop(used.bottom() + 3);
        if (lines.top() >= lines.bottom())
            break;
    }
}

MagnifierBoxes::MagnifierBoxes(CaptureOverlay &overlay, const QRect &monitor, const QStringList &helpLines)
    : m_overlay(overlay)
{
    // The monitor rectangle is in desktop pixels, so the box size is scaled to device pixels, and
    // toWidget turns each corner back into widget coordinates.
    const qreal ratio = overlay.devicePixelRatioF();
    const QSize deviceSize(
        qRound(MagnifierBoxSize.width() * ratio), qRound(MagnifierBoxSize.height() * ratio));
    m_rects = magnifierBoxRects(monitor, deviceSize);
    for (std::size_t i = 0; i < 2; ++i) {
        auto *box = new MagnifierBox(overlay.frozenDesktop(), helpLines, &overlay);
        box->move(overlay.toWidget(m_rects[i]).topLeft());
        box->hide();
        m_boxes[i] = box;
    }
}

void MagnifierBoxes::setVisible(int index, bool visible)
{
    // Records the state that place() compares against; index is 0 or 1.
    m_visible[std::size_t(index)] = visible;
    m_boxes[std::size_t(index)]->setVisible(visible);
}

void MagnifierBoxes::place(QPoint pointer)
{
    // The current state goes in without a repaint request, which placeMagnifierBoxes sets itself.
    const MagnifierVisibility next
        = placeMagnifierBoxes(pointer, m_rects, {m_visible[0], m_visible[1], false});
    // Hide before showing, so the two never stand on screen together.
    if (!next.box1 && m_visible[0])
        setVisible(0, false);
    if (!next.box2 && m_visible[1])
        setVisible(1, false);
    if (next.box1 && !m_visible[0])
        setVisible(0, true);
    if (next.box2 && !m_visible[1])
        setVisible(1, true);
    if (next.repaintBox1)
        m_boxes[0]->update();
}

void MagnifierBoxes::setReadout(const QString &text)
{
    for (MagnifierBox *box : m_boxes)
        box->setReadout(text);
}

void MagnifierBoxes::setCentre(QPoint centre)
{
    // A hidden view's update costs nothing; it paints when its box shows again.
    for (MagnifierBox *box : m_boxes)
        box->zoomView().setCentre(centre);
}

void MagnifierBoxes::hideBoth()
{
    // With both records cleared, the next place() shows box 2 when the pointer is near box 1, and
    // otherwise box 1.
    setVisible(0, false);
    setVisible(1, false);
}
