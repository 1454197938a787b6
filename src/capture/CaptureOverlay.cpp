#include "capture/CaptureOverlay.h"

#include "capture/DesktopGeometry.h"
#include "capture/ForegroundControl.h"
#include "capture/OverlayHost.h"
#include "capture/RectangleGeometry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

CaptureOverlay::CaptureOverlay(DesktopServices &desktop, Arming arming, QWidget *parent)
    : QDialog(parent), m_desktop(desktop), m_arming(arming)
{
    // Override-redirect (bypassing the window manager) is what lets one window span every
    // monitor exactly and stay above panels and docks; it also means the window manager
    // neither frames nor activates it, so the overlay activates itself when shown.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setModal(true);
    m_armed = arming == Arming::Immediately;

    m_desktopRect = virtualDesktopRect(desktop.screen.monitors());
    const qreal ratio = devicePixelRatioF();
    setGeometry(QRect(QPoint(qRound(m_desktopRect.x() / ratio), qRound(m_desktopRect.y() / ratio)),
        QSize(qRound(m_desktopRect.width() / ratio), qRound(m_desktopRect.height() / ratio))));
}

CaptureOverlay::~CaptureOverlay()
{
    if (m_keyPreview)
        qApp->removeEventFilter(this);
    if (m_host && m_host->isVisible())
        m_host->hide();
}

void CaptureOverlay::showInHost(OverlayHost &host)
{
    if (isVisible())
        return;
    const QRect windowArea = geometry();
    m_host = &host;
    setParent(&host, Qt::Widget);
    setFocusPolicy(Qt::StrongFocus);
    host.setGeometry(windowArea);
    setGeometry(QRect(QPoint(0, 0), windowArea.size()));
}

void CaptureOverlay::setVisible(bool visible)
{
    if (!m_host) {
        QDialog::setVisible(visible);
        return;
    }
    if (visible) {
        m_host->setWindowTitle(windowTitle());
        QDialog::setVisible(true);
        // Showing the host shows the overlay in it; the overlay's own show event follows.
        m_host->show();
        return;
    }
    QDialog::setVisible(false);
    m_host->hide();
}

QPoint CaptureOverlay::toDesktop(const QPointF &widgetPoint) const
{
    const qreal ratio = devicePixelRatioF();
    return QPoint(int(std::floor(widgetPoint.x() * ratio)), int(std::floor(widgetPoint.y() * ratio)));
}

QRect CaptureOverlay::toWidget(const QRect &desktopArea) const
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0)
        return desktopArea;
    const int left = int(std::floor(desktopArea.left() / ratio));
    const int top = int(std::floor(desktopArea.top() / ratio));
    const int right = int(std::ceil((desktopArea.left() + desktopArea.width()) / ratio));
    const int bottom = int(std::ceil((desktopArea.top() + desktopArea.height()) / ratio));
    return QRect(left, top, right - left, bottom - top);
}

void CaptureOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // Area by area: the marks the modes move about (a crosshair across the whole desktop, the
    // edges of a band) damage thin strips whose bounding box would be most of the screen.
    for (const QRect &area : event->region()) {
        if (m_frozen.isEmpty()) {
            painter.fillRect(area, Qt::black);
            continue;
        }
        const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
        painter.drawImage(QRectF(area), m_frozen.image(), source);
    }
    m_firstFramePainted = true;
    if (m_armAfterFirstFrame) {
        m_armAfterFirstFrame = false;
        // After this paint has been flushed to the screen.
        QTimer::singleShot(0, this, &CaptureOverlay::arm);
    }
}

void CaptureOverlay::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_keyPreview) {
        qApp->installEventFilter(this);
        m_keyPreview = true;
    }
    window()->raise();
    if (m_host)
        setFocus(Qt::ActiveWindowFocusReason);
    // Shown modally it should take the keyboard at once; the window manager will not hand
    // an override-redirect window the focus, so the overlay asks for it itself.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        // The kept host may still hold the focus from the last capture, and then no
        // activation event follows; the overlay takes this request as its activation.
        const bool stillFocused = m_host && QGuiApplication::focusWindow() == window()->windowHandle();
        activateWindow();
        if (stillFocused && !m_armingStarted)
            activated();
    });
}

void CaptureOverlay::hideEvent(QHideEvent *event)
{
    if (m_keyPreview) {
        qApp->removeEventFilter(this);
        m_keyPreview = false;
    }
    QDialog::hideEvent(event);
}

void CaptureOverlay::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        activated();
}

bool CaptureOverlay::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Inside the host the activation of the window reaches the overlay as this event.
    if (event->type() == QEvent::WindowActivate && !isWindow() && isActiveWindow())
        activated();
    return handled;
}

void CaptureOverlay::activated()
{
    overlayActivated();
    if (m_arming == Arming::OnFirstActivation && !m_armingStarted) {
        m_armingStarted = true;
        // Arming clicks and pumps events; it runs outside the activation handler, and not
        // before the overlay has shown its first frame.
        if (m_firstFramePainted)
            QTimer::singleShot(0, this, &CaptureOverlay::arm);
        else
            m_armAfterFirstFrame = true;
    }
}

void CaptureOverlay::arm()
{
    if (!isVisible())
        return;
    ClickToActivate(m_desktop, window(), true);
    m_armed = true;
    const QPoint drawn = m_cursorDrawPos;
    if (m_repaintCursorBlock && drawn.x() >= 0 && drawn.y() >= 0)
        repaint(toWidget(QRect(drawn, QSize(70, 70))));
    overlayArmed();
    if (const std::optional<QPoint> pointer = m_desktop.input.pointerPosition())
        overlayMouseMove(*pointer - m_desktopRect.topLeft());
    FlushMouseInput(m_desktop.input);
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_armed)
        overlayMouseMove(toDesktop(event->position()));
}

void CaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    if (m_armed)
        overlayMousePress(toDesktop(event->position()), event);
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_armed)
        overlayMouseRelease(toDesktop(event->position()), event);
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_armed)
        overlayDoubleClick(toDesktop(event->position()), event);
}

void CaptureOverlay::wheelEvent(QWheelEvent *event)
{
    if (m_armed)
        overlayWheel(event);
    else
        event->accept();
}

bool CaptureOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Key events reach the window first and then the focused widget; only the widget
        // delivery counts, so each key is previewed once.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return overlayKeyPress(static_cast<QKeyEvent *>(event));
    }
    return QDialog::eventFilter(watched, event);
}

QPoint CaptureOverlay::pointerOnDesktop(QPoint fallback)
{
    if (const std::optional<QPoint> position = m_desktop.input.pointerPosition())
        return *position - m_desktopRect.topLeft();
    return fallback;
}

std::optional<QPoint> CaptureOverlay::arrowKeyStep(int key)
{
    switch (key) {
    case Qt::Key_Up: return QPoint(0, -1);
    case Qt::Key_Down: return QPoint(0, 1);
    case Qt::Key_Left: return QPoint(-1, 0);
    case Qt::Key_Right: return QPoint(1, 0);
    default: return std::nullopt;
    }
}

QPoint CaptureOverlay::nudgePointerBy(QPoint step, QPoint fallback)
{
    const QPoint moved = nudgePointer(pointerOnDesktop(fallback), step, m_desktopRect.size());
    (void)m_desktop.input.warpPointer(moved + m_desktopRect.topLeft());
    overlayMouseMove(moved);
    return moved;
}
