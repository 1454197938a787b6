#include "capture/TCaptureWindows.h"

#include "capture/CaptureCompletion.h"
#include "capture/RegionFrame.h"
#include "settings/TProgramSettings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TCaptureWindows::TCaptureWindows(DesktopServices &desktop, TProgramSettings &settings, QWidget *parent)
    : TCaptureWindows(desktop, settings, true, false, parent)
{
}

TCaptureWindows::TCaptureWindows(
    DesktopServices &desktop, TProgramSettings &settings, bool roundCorners, bool clientAreas, QWidget *parent)
    : CaptureOverlay(desktop, Arming::OnFirstActivation, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("捕捉窗口"));
    setCursor(Qt::PointingHandCursor);
    setRepaintCursorBlock(settings.DisplayMouseCursor);
    // The overlay is not on screen yet, so the snapshot cannot hold it.
    m_candidates = WindowCandidateMap(desktop.windows.snapshot({}, true), desktopRect(), roundCorners, clientAreas);
}

TCaptureWindows::~TCaptureWindows() = default;

void TCaptureWindows::damage(const QRegion &area)
{
    if (area.isEmpty())
        return;
    if (devicePixelRatioF() == 1.0) {
        update(area);
        return;
    }
    QRegion widgetArea;
    for (const QRect &rect : area)
        widgetArea += toWidget(rect);
    update(widgetArea);
}

void TCaptureWindows::overlayMouseMove(QPoint position)
{
    if (m_completing)
        return;
    const TMyWinObject *candidate = m_candidates.WindowAt(position);
    // Over a spot the map offers nothing for, the last outline stays, and a click takes it.
    if (!candidate || candidate->Outline.isEmpty() || candidate == m_current)
        return;
    // Only the old frame's own pixels are put back, so any shape, inner corners and holes
    // included, is erased completely without repainting the desktop.
    damage(m_currentFrame);
    m_current = candidate;
    m_currentFrame = frameRegion(candidate->Outline, FrameWidth, FrameHeight);
    damage(m_currentFrame);
}

void TCaptureWindows::paintEvent(QPaintEvent *event)
{
    CaptureOverlay::paintEvent(event);
    if (m_currentFrame.isEmpty())
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio != 1.0)
        painter.scale(1 / ratio, 1 / ratio);
    const QRegion visible = ratio == 1.0 ? m_currentFrame.intersected(event->region()) : m_currentFrame;
    for (const QRect &rect : visible)
        painter.fillRect(rect, QColor::fromRgb(HighlightColor));
}

void TCaptureWindows::overlayMouseRelease(QPoint position, QMouseEvent *event)
{
    Q_UNUSED(position);
    if (m_completing)
        return;
    if (event->button() != Qt::LeftButton) {
        reject();
        return;
    }
    if (m_current)
        complete();
}

void TCaptureWindows::complete()
{
    m_completing = true;
    setArmed(false);
    std::optional<QString> caption = askOverlayCaption(*this, desktop(), m_settings);
    const CutOutSettings fill {m_settings.UseEffects, m_settings.UseDropShadow, m_settings.UseTornEdge};
    CapturedPicture result = CutOutByOutline(frozenDesktop(), m_current->Outline, m_current->Bounds, fill);
    result.caption = std::move(caption);
    dressCapture(result, m_settings);
    m_result = std::move(result);
    accept();
}

bool TCaptureWindows::overlayKeyPress(QKeyEvent *event)
{
    // Esc reaches the dialog, which closes with no result; every other key does nothing.
    return event->key() != Qt::Key_Escape;
}
