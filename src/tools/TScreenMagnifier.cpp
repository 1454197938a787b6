/*
 * Runs the screen magnifier over the frozen desktop and draws its lens. overlayActivated asks for
 * the enlarged pictures, but this is put off until paintEvent has drawn the first frame.
 * startPreparation then runs TPrepareMagnifierThread once, which writes m_zoomed and sets
 * m_zoomReady. A left press calls showLens, which starts the preparation if needed, blocks in
 * waitForZoom, holds the pointer on the pressed monitor and paints. Moves repaint through
 * placeAndPaintLens, and the left release hides the lens.
 */
#include "tools/TScreenMagnifier.h"

#include "capture/DesktopGeometry.h"
#include "capture/ForegroundControl.h"
#include "common/CursorTable.h"
#include "settings/TProgramSettings.h"
#include "tools/Log.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

MagnifierLensView::MagnifierLensView(QWidget *parent) : QWidget(parent)
{
    // Moves and releases over the lens belong to the magnifier beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void MagnifierLensView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The event's area is in logical pixels and the image is in device pixels, so the source is
    // scaled: at ratio 2, an area of (10, 10, 20×20) reads (20, 20, 40×40) of the image.
    const qreal ratio = devicePixelRatioF();
    const QRect area = event->rect();
    painter.drawImage(QRectF(area), m_image,
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}

TScreenMagnifier::TScreenMagnifier(DesktopServices &desktop, const TProgramSettings &settings, QWidget *parent)
    : CaptureOverlay(desktop, Arming::Immediately, parent),
      m_side(MagnifierLens::lensSide(settings.MagnifierSize)),
      m_shape(MagnifierLens::shape(settings.MagnifierShape, m_side == 0)),
      m_factor(MagnifierLens::zoomFactor(settings.MagnifierRatio)), m_smooth(settings.SmoothMagnifier),
      m_lens(new MagnifierLensView(this))
{
    setWindowTitle(QStringLiteral("屏幕放大镜"));
    setCursor(CursorTable::cursor(CursorTable::Magnifier));
    for (const QRect &monitor : desktop.screen.monitors())
        m_monitors.push_back(monitor.translated(-desktopRect().topLeft()));
    if (m_monitors.empty())
        m_monitors.push_back(QRect(QPoint(0, 0), desktopRect().size()));
}

TScreenMagnifier::~TScreenMagnifier()
{
    if (m_lensActive)
        desktop().input.releasePointer();
    // The thread writes m_zoomed and m_zoomReady by reference, so the destructor first waits for
    // the result and then for the thread's end.
    waitForZoom();
    if (m_thread)
        m_thread->wait();
}

void TScreenMagnifier::startPreparation()
{
    if (m_preparationStarted)
        return;
    m_preparationStarted = true;
    m_thread = std::make_unique<TPrepareMagnifierThread>(
        frozenDesktop(), m_monitors, m_factor, m_smooth, m_zoomed, m_zoomReady);
    // Its end is noticed here, on the user-interface thread, and lets the thread go.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        if (m_thread) {
            m_thread->wait();
            m_thread.reset();
        }
    });
    m_thread->start();
    // If the thread is neither running nor finished after start, it could not start. The pictures
    // are then made here, and setting m_zoomReady lets waitForZoom return.
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        // No thread to be had: the preparation runs here instead.
        qCWarning(lcTools, "the magnifier's preparation thread did not start; preparing on this one");
        m_zoomed = zoomMonitors(frozenDesktop(), m_monitors, m_factor, m_smooth);
        m_zoomReady.store(true, std::memory_order_release);
    }
}

void TScreenMagnifier::waitForZoom()
{
    if (!m_preparationStarted)
        return;
    // This polls in 50 ms steps; when there is a thread, wait returns early once the thread ends.
    while (!ZoomReady()) {
        if (m_thread)
            m_thread->wait(QDeadlineTimer(50));
        else
            QThread::msleep(50);
    }
}

void TScreenMagnifier::overlayActivated()
{
    // Before the first frame the preparation is only flagged, and paintEvent starts it.
    if (m_firstFramePainted)
        startPreparation();
    else
        m_prepareAfterFirstFrame = true;
    FlushMouseInput(desktop().input);
}

void TScreenMagnifier::paintEvent(QPaintEvent *event)
{
    CaptureOverlay::paintEvent(event);
    m_firstFramePainted = true;
    if (m_prepareAfterFirstFrame) {
        m_prepareAfterFirstFrame = false;
        // After this frame has been flushed to the screen.
        QTimer::singleShot(0, this, &TScreenMagnifier::startPreparation);
    }
}

const ZoomedMonitor &TScreenMagnifier::zoomedMonitor(int index)
{
    ZoomedMonitor &zoomed = m_zoomed[std::size_t(index)];
    // An empty picture comes from a failed preparation. The monitor's unzoomed part is then copied
    // once and kept in place for later paints.
    if (zoomed.picture.isEmpty()) {
        // Enlarging failed: the lens shows the monitor unzoomed.
        zoomed = {frozenDesktop().copy(m_monitors[std::size_t(index)]), 1.0};
    }
    return zoomed;
}

void TScreenMagnifier::overlayMousePress(QPoint position, QMouseEvent *event)
{
    try {
        // A left press while the lens already shows is ignored. An exception from showing the lens
        // is logged, and the magnifier stays open.
        if (event->button() == Qt::MiddleButton)
            reject();
        else if (event->button() == Qt::LeftButton && !m_lensActive)
            showLens(position);
    } catch (const std::exception &error) {
        qCWarning(lcTools, "the lens could not be shown: %s", error.what());
    }
}

void TScreenMagnifier::showLens(QPoint position)
{
    setCursor(CursorTable::cursor(CursorTable::HourGlass));
    m_lensPointer = position;
    m_lensMonitor = MonitorIndexAt(m_monitors, position);
    const QRect monitor = m_monitors[std::size_t(m_lensMonitor)];
    m_lensRect = MagnifierLens::lensRect(position, m_side, monitor);
    const QRegion outline = MagnifierLens::outline(m_shape, m_lensRect.size());
    // An empty outline means no mask, so the lens fills its whole rectangle.
    if (outline.isEmpty())
        m_lens->clearMask();
    else
        m_lens->setMask(outline);

    startPreparation();
    waitForZoom();

    setCursor(Qt::BlankCursor);
    m_lensActive = true;
    const Status confined =
        desktop().input.confinePointer(monitor.translated(desktopRect().topLeft()), windowId());
    if (!confined)
        qCWarning(lcTools, "the pointer is not held on the monitor: %ls", qUtf16Printable(confined.error().message));
    m_lens->image() = QImage(m_lensRect.size(), QImage::Format_RGB32);
    m_lens->image().setDevicePixelRatio(devicePixelRatioF());
    placeAndPaintLens();
    m_lens->show();
    m_lens->raise();
}

void TScreenMagnifier::placeAndPaintLens()
{
    const QRect monitor = m_monitors[std::size_t(m_lensMonitor)];
    // With side 0 the rectangle set in showLens is kept; otherwise the lens is placed again around
    // the pointer.
    if (m_side > 0)
        m_lensRect = MagnifierLens::lensRect(m_lensPointer, m_side, monitor);
    const ZoomedMonitor &zoomed = zoomedMonitor(m_lensMonitor);
    // The pointer is made relative to its monitor, because the zoomed picture covers that monitor
    // alone.
    const QPoint pointer = m_lensPointer - monitor.topLeft();
    const MagnifierLens::Block block = MagnifierLens::block(m_lensRect.size(), zoomed.picture.size(), pointer,
        zoomed.factor, MagnifierLens::anchor(m_side == 0, m_lensPointer, monitor));
    MagnifierLens::paint(m_lens->image(), zoomed.picture.image(), block);
    const QRect shown = toWidget(m_lensRect);
    if (m_lens->geometry() != shown)
        m_lens->setGeometry(shown);
    // repaint is used instead of update so the lens is drawn before this move's handling returns.
    m_lens->repaint();
}

void TScreenMagnifier::overlayMouseMove(QPoint position)
{
    if (!m_lensActive)
        return;
    try {
        m_lensPointer = position;
        placeAndPaintLens();
    } catch (const std::exception &error) {
        qCWarning(lcTools, "the lens could not be painted: %s", error.what());
    }
}

void TScreenMagnifier::hideLens()
{
    m_lens->hide();
    // Hiding also frees the pointer from its monitor and asks the overlay to repaint.
    desktop().input.releasePointer();
    m_lensActive = false;
    update();
    setCursor(CursorTable::cursor(CursorTable::Magnifier));
}

void TScreenMagnifier::overlayMouseRelease(QPoint /*position*/, QMouseEvent *event)
{
    // The left release ends the lens and the right release closes the magnifier; the middle button
    // already closed it on its press.
    if (event->button() == Qt::LeftButton) {
        if (m_lensActive)
            hideLens();
    } else if (event->button() == Qt::RightButton) {
        reject();
    }
}

bool TScreenMagnifier::overlayKeyPress(QKeyEvent * /*event*/)
{
    // Any key closes the magnifier and is reported as handled.
    reject();
    return true;
}
