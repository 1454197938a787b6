#include "capture/OverlayHost.h"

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
