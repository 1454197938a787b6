/*
 * Runs the screen colour picker over a frozen picture of the desktop. ColorPickerZoomView paints
 * renderZoomView around a centre. ColorPickerZoomBox frames that view with a panel showing the
 * pixel's colour texts, a swatch and the position. TColorPicker, a CaptureOverlay, moves the box
 * with placeZoomBox and feeds it the pixel under the pointer on each move. A left press, Return,
 * Enter or Space picks the shown colour, may show it in a TColorPickerShow dialog, and accepts;
 * Escape, or releasing a button other than the left one, rejects. PickScreenColor grabs the
 * desktop into the picker, runs it modally, and returns a colour only if one was picked.
 */
#include "tools/TColorPicker.h"

#include "capture/ForegroundControl.h"
#include "capture/ScreenGrab.h"
#include "common/CursorTable.h"
#include "tools/Log.h"
#include "tools/TColorPickerShow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ColorPickerZoomView::ColorPickerZoomView(const Picture &desktop, QWidget *parent)
    : QWidget(parent), m_desktop(desktop)
{
    // The view covers its whole rect on each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorPickerZoomView::setCentre(QPoint centre)
{
    m_centre = centre;
    update();
}

void ColorPickerZoomView::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    // The widget is given exactly ZoomViewSize, so drawing into rect() does not scale the image.
    painter.drawImage(rect(), renderZoomView(m_desktop.image(), m_centre));
}

namespace {

QFont tahoma8()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

} // namespace

ColorPickerZoomBox::ColorPickerZoomBox(const Picture &desktop, QWidget *parent) : QFrame(parent)
{
    // A 2-pixel lowered bevel on black around the view and the panel.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The size is fixed at ZoomBoxSize so it matches the rects placeZoomBox works with; the
    // children below are placed by hand inside it.
    resize(ZoomBoxSize);
    setFont(tahoma8());

    m_zoom = new ColorPickerZoomView(desktop, this);
    // The view sits inside the 2-pixel frame; the info panel starts at 212, just below the
    // 210-high view.
    m_zoom->setGeometry(2, 2, ZoomViewSize.width(), ZoomViewSize.height());

    auto *info = new QFrame(this);
    info->setGeometry(2, 212, 280, 100);
    info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    info->setLineWidth(1);
    info->setAutoFillBackground(true);
    QPalette blue = info->palette();
    blue.setColor(QPalette::Window, QColor(77, 136, 196));
    blue.setColor(QPalette::WindowText, Qt::white);
    info->setPalette(blue);

    auto *hint = new QLabel(QStringLiteral("点击鼠标左键或 Esc 键关闭"), info);
    hint->setGeometry(4, 4, 272, 16);

    m_swatch = new ColorPanel(info);
    m_swatch->setFrameStyle(QFrame::NoFrame);
    m_swatch->setGeometry(4, 37, 57, 52);

    // Each field is read-only and never takes focus; its caption sits 28 pixels to its left,
    // right-aligned.
    auto line = [info](const QString &caption, int left, int top, int width) {
        auto *label = new QLabel(caption, info);
        label->setGeometry(left - 28, top + 2, 26, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(info);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setGeometry(left, top, width, 20);
        return edit;
    };
    // The order matches the values array in showPixel: red, green, blue, dec, hex.
    m_fields[0] = line(QStringLiteral("红:"), 100, 26, 46);
    m_fields[1] = line(QStringLiteral("绿:"), 100, 49, 46);
    m_fields[2] = line(QStringLiteral("蓝:"), 100, 72, 46);
    m_fields[3] = line(QStringLiteral("Dec:"), 186, 26, 87);
    m_fields[4] = line(QStringLiteral("Hex:"), 186, 49, 87);

    m_position = new QLabel(QStringLiteral("X,Y=(0,0)"), info);
    m_position->setGeometry(185, 82, 89, 13);
    m_position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette yellow = m_position->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    m_position->setPalette(yellow);
    // The box stays hidden until placeBox first shows it.
    hide();
}

void ColorPickerZoomBox::showPixel(QPoint position, TColor color)
{
    m_position->setText(QStringLiteral("X,Y=(%1,%2)").arg(position.x()).arg(position.y()));
    m_swatch->setColor(color);
    const ColorTextSet texts = ColorTexts(color);
    const QString *values[] = {&texts.red, &texts.green, &texts.blue, &texts.dec, &texts.hex};
    for (int i = 0; i < 5; ++i)
        m_fields[i]->setText(*values[i]);
    // The read-out keeps up with the pointer even while the overlay is busy.
    m_position->repaint();
    m_swatch->repaint();
    m_zoom->setCentre(position);
}

TColorPicker::TColorPicker(DesktopServices &desktop, const QRect &panelMonitor, QWidget *parent)
    : CaptureOverlay(desktop, Arming::Immediately, parent),
      m_panelMonitor(panelMonitor)
{
    setWindowTitle(QStringLiteral("屏幕取色器"));
    setCursor(CursorTable::cursor(CursorTable::Swallow));
    m_box = new ColorPickerZoomBox(frozenDesktop(), this);
    // An empty panel monitor means the whole desktop; otherwise the monitor is shifted to
    // coordinates relative to the desktop's top-left, the frame the box is placed in.
    const QRect monitor = panelMonitor.isEmpty() ? QRect(QPoint(0, 0), desktopRect().size())
                                                 : panelMonitor.translated(-desktopRect().topLeft());
    m_boxPlace.topLeft = monitor.topLeft();
    m_box->move(toWidget(QRect(m_boxPlace.topLeft, ZoomBoxSize)).topLeft());
}

TColorPicker::~TColorPicker() = default;

void TColorPicker::overlayActivated()
{
    try {
        // Queued mouse input is dropped, then a move is run at pointerOnDesktop(m_lastMouse) so
        // the box and read-out are filled at once. A failure is only logged and the picker stays
        // open.
        FlushMouseInput(desktop().input);
        overlayMouseMove(pointerOnDesktop(m_lastMouse));
    } catch (const std::exception &error) {
        qCWarning(lcTools, "the colour picker could not start: %s", error.what());
    }
}

void TColorPicker::placeBox(QPoint position)
{
    // This is worked out on every move, by the same rule as the constructor.
    const QRect monitor = m_panelMonitor.isEmpty() ? QRect(QPoint(0, 0), desktopRect().size())
                                                   : m_panelMonitor.translated(-desktopRect().topLeft());
    const ZoomBoxMove move = placeZoomBox(position, {m_boxPlace.topLeft, m_box->isVisible()}, monitor);
    // When the box jumps, the overlay area it covered is repainted once it is hidden.
    if (move.hidden) {
        m_box->hide();
        update(toWidget(QRect(m_boxPlace.topLeft, ZoomBoxSize)));
    }
    m_boxPlace = move.place;
    m_box->move(toWidget(QRect(m_boxPlace.topLeft, ZoomBoxSize)).topLeft());
    // The box is shown only after the move, so it appears at its new corner.
    if (m_boxPlace.visible && !m_box->isVisible())
        m_box->show();
}

void TColorPicker::overlayMouseMove(QPoint position)
{
    // Once a pick is under way, moves leave the box and the colour as they were.
    if (m_picking)
        return;
    placeBox(position);
    const Picture &picture = frozenDesktop();
    // The pointer is clamped into the picture so an edge position still reads a pixel; an empty
    // picture gives colour 0.
    const QPoint pixel(std::clamp(position.x(), 0, std::max(0, picture.width() - 1)),
        std::clamp(position.y(), 0, std::max(0, picture.height() - 1)));
    m_swatchColor = picture.isEmpty() ? 0 : makeTColor(qRed(picture.constRow(pixel.y())[pixel.x()]),
        qGreen(picture.constRow(pixel.y())[pixel.x()]), qBlue(picture.constRow(pixel.y())[pixel.x()]));
    m_box->showPixel(position, m_swatchColor);
    // This is kept for overlayActivated and for arrow-key nudges.
    m_lastMouse = position;
}

void TColorPicker::pick()
{
    // This guards against a second press or key, including events that arrive during the result
    // dialog's event loop.
    if (m_picking)
        return;
    // The flag is set before the dialog runs, so the move, release and key handlers ignore events
    // in the meantime.
    m_picking = true;
    m_box->hide();
    m_picked = true;
    m_pickedColor = m_swatchColor;
    if (m_showResult) {
        // The dialog lives on this stack frame, and m_resultDialog points at it only while exec()
        // runs.
        TColorPickerShow dialog(m_pickedColor, m_panelMonitor, this);
        hide();
        if (m_playCaptureSound)
            m_playCaptureSound();
        m_resultDialog = &dialog;
        dialog.exec();
        m_resultDialog = nullptr;
    }
    // Accepting ends the picker, either after the dialog closes or at once when no result is
    // shown.
    accept();
}

void TColorPicker::overlayMousePress(QPoint /*position*/, QMouseEvent *event)
{
    // The colour is the one the box shows, which followed the pointer to the press.
    if (event->button() == Qt::LeftButton)
        pick();
}

void TColorPicker::overlayMouseRelease(QPoint /*position*/, QMouseEvent *event)
{
    // A right or middle release cancels; a left release is ignored because the press has already
    // picked.
    if (event->button() != Qt::LeftButton && !m_picking)
        reject();
}

void TColorPicker::overlayWheel(QWheelEvent *event)
{
    // Wheel events are accepted so they are not passed on to the parent.
    event->accept();
}

bool TColorPicker::overlayKeyPress(QKeyEvent *event)
{
    // Returning false reports the key as not handled here.
    if (m_picking)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pick();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        break;
    }
    // Arrow keys nudge the pointer from m_lastMouse; any other key goes unhandled.
    const std::optional<QPoint> step = arrowKeyStep(event->key());
    if (!step)
        return false;
    nudgePointerBy(*step, m_lastMouse);
    return true;
}

std::optional<TColor> PickScreenColor(DesktopServices &desktop, const QRect &panelMonitor, QWidget *parent)
{
    TColorPicker picker(desktop, panelMonitor, parent);
    // In this mode no result dialog is shown, and the caller gets the colour back instead.
    picker.setShowResult(false);
    // The desktop is grabbed into the picker's frozen picture before exec, so the first move reads
    // real pixels.
    GrabDesktop(desktop, picker.frozenDesktop(), false);
    picker.exec();
    // A cancel gives nullopt; a pick of black still returns a value.
    if (!picker.Picked())
        return std::nullopt;
    return picker.pickedColor();
}
