#include "capture/OverlayHost.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>

OverlayHost::OverlayHost(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The same window the overlays make of themselves when they stand alone: override-redirect,
    // so it spans every monitor exactly and stays above panels and docks.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
        | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(DefaultReleaseDelay);
    connect(&m_releaseTimer, &QTimer::timeout, this, &OverlayHost::releaseWindow);
}

OverlayHost::~OverlayHost() = default;

void OverlayHost::releaseWindow()
{
    m_releaseTimer.stop();
    if (isVisible() || !holdsWindow())
        return;
    destroy();
}

void OverlayHost::prepare(const QRect &area, ScreenSource &screen)
{
    if (isVisible() || area.isEmpty() || (holdsWindow() && geometry() == area))
        return;
    setGeometry(area);
    create();
    QBackingStore *store = backingStore();
    if (!store)
        return;
    // Painting the whole store once puts its memory in place (a screen's worth of fresh pages,
    // each a fault), and the display takes the frame in unseen.
    store->resize(area.size());
    const QRect whole(QPoint(0, 0), area.size());
    screen.drawUnseen(WindowId::fromWId(winId()), [&] {
        store->beginPaint(whole);
        {
            QPainter painter(store->paintDevice());
            painter.fillRect(whole, Qt::black);
        }
        store->endPaint();
        store->flush(whole);
    });
    m_releaseTimer.start();
}

void OverlayHost::paintEvent(QPaintEvent *event)
{
    // The overlay covers the whole window; this shows only if it ever does not.
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

void OverlayHost::showEvent(QShowEvent *event)
{
    m_releaseTimer.stop();
    QWidget::showEvent(event);
}

void OverlayHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_releaseTimer.start();
}
