#include "capture/TCaptureFreeHand.h"

#include "capture/CaptureCompletion.h"
#include "capture/FreeHandPath.h"
#include "capture/WindowOutline.h"
#include "capture/XorDrawing.h"
#include "common/CursorTable.h"
#include "settings/TProgramSettings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>

TCaptureFreeHand::TCaptureFreeHand(
    DesktopServices &desktop, TProgramSettings &settings, const QRect &panelMonitor, QWidget *parent)
    : CaptureOverlay(desktop, Arming::OnFirstActivation, parent), m_settings(settings),
      m_boxes(*this, panelMonitor.translated(-desktopRect().topLeft()), helpLines())
{
    setWindowTitle(QStringLiteral("捕捉手绘"));
    setCursor(CursorTable::cursor(CursorTable::FreeHand));
    setRepaintCursorBlock(settings.DisplayMouseCursor);
}

TCaptureFreeHand::~TCaptureFreeHand() = default;

QStringList TCaptureFreeHand::helpLines()
{
    return {QStringLiteral("- 点击并/或拖曳鼠标左键来定义任意区域"), QStringLiteral("- 空格键确认路径中的点"),
        QStringLiteral("- 按 Enter 键或鼠标双击来关闭路径"), QStringLiteral("- 方向键移动"),
        QStringLiteral("- 按 Esc 键取消")};
}

QString TCaptureFreeHand::readout(QPoint pointer)
{
    return QStringLiteral("X , Y = %1 , %2").arg(pointer.x()).arg(pointer.y());
}

void TCaptureFreeHand::showEvent(QShowEvent *event)
{
    CaptureOverlay::showEvent(event);
    // Shares the pixels until the first trace is drawn into the working picture.
    if (m_clean.isEmpty())
        m_clean = frozenDesktop();
}

void TCaptureFreeHand::damage(const QRegion &area)
{
    for (const QRect &rect : area.intersected(QRegion(frozenDesktop().rect())))
        update(toWidget(rect));
}

void TCaptureFreeHand::xorSegment(QPoint from, QPoint to)
{
    if (from == to)
        return;
    xorLine(frozenDesktop(), from, to);
    damage(lineDamage(from, to));
}

void TCaptureFreeHand::xorStartMarker(QPoint at)
{
    Picture &picture = frozenDesktop();
    xorLine(picture, at + QPoint(-4, 0), at + QPoint(5, 0));
    xorLine(picture, at + QPoint(0, -4), at + QPoint(0, 5));
}

void TCaptureFreeHand::overlayMouseMove(QPoint position)
{
    if (m_finishing)
        return;
    if (m_keyMoveReported) {
        const bool repeat = *m_keyMoveReported == position;
        m_keyMoveReported.reset();
        if (repeat)
            return;
    }
    m_boxes.place(position);
    if (m_rubberBand) {
        xorSegment(m_rubberBand->first, m_rubberBand->second);
        m_rubberBand.reset();
    }
    m_boxes.setReadout(readout(position));
    if (!m_path.empty()) {
        // Drawn from the pointer towards the last point, which it leaves out: that pixel
        // belongs to the segment before.
        m_rubberBand = std::make_pair(position, m_path.back());
        xorSegment(position, m_path.back());
    }
    if (m_drawing) {
        // The band just drawn stays as the path's newest segment.
        m_path.push_back(position);
        m_rubberBand.reset();
    }
    m_lastMouse = position;
    m_boxes.setCentre(position);
    setCursor(
        CursorTable::cursor(nearFreeHandStart(m_path, position) ? CursorTable::Zoom : CursorTable::FreeHand));

    // The start cross goes into the working picture only: the magnifier shows it, the overlay
    // paints around it.
    if (m_startMarker) {
        xorStartMarker(*m_startMarker);
        m_startMarker.reset();
    }
    if (m_path.empty()) {
        m_startMarker = position;
        xorStartMarker(position);
    }
}

void TCaptureFreeHand::paintEvent(QPaintEvent *event)
{
    if (m_startMarker)
        xorStartMarker(*m_startMarker);
    CaptureOverlay::paintEvent(event);
    if (m_startMarker)
        xorStartMarker(*m_startMarker);
}

void TCaptureFreeHand::overlayMousePress(QPoint position, QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_finishing)
        leftPress(position);
}

void TCaptureFreeHand::leftPress(QPoint position)
{
    m_drawing = true;
    if (m_path.empty() || m_path.back() != position) {
        m_path.push_back(position);
        m_rubberBand.reset();
    }
}

void TCaptureFreeHand::overlayMouseRelease(QPoint position, QMouseEvent *event)
{
    Q_UNUSED(position);
    if (m_finishing)
        return;
    if (event->button() != Qt::LeftButton) {
        reject();
        return;
    }
    m_drawing = false;
    if (freeHandPathClosed(m_path))
        finish();
}

void TCaptureFreeHand::overlayDoubleClick(QPoint position, QMouseEvent *event)
{
    if (m_finishing || event->button() != Qt::LeftButton)
        return;
    // The second click of a double click is a press as well; it closes the path when there is
    // one to close.
    if (!closeWithFirstPoint())
        leftPress(position);
}

bool TCaptureFreeHand::closeWithFirstPoint()
{
    if (m_path.size() <= 2)
        return false;
    m_path.push_back(m_path.front());
    finish();
    return true;
}

QPoint TCaptureFreeHand::pointer()
{
    return pointerOnDesktop(m_lastMouse);
}

bool TCaptureFreeHand::overlayKeyPress(QKeyEvent *event)
{
    if (m_finishing)
        return true;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Reaches the dialog, which closes with no result.
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (armed())
            closeWithFirstPoint();
        return true;
    case Qt::Key_Space:
        if (armed()) {
            const bool drawing = m_drawing;
            leftPress(pointer());
            m_drawing = drawing;
            if (freeHandPathClosed(m_path))
                finish();
        }
        return true;
    default:
        break;
    }
    const std::optional<QPoint> step = arrowKeyStep(event->key());
    if (!step || !armed())
        return true;
    // The warp's own move report, where the window system sends one, is then a repeat.
    m_keyMoveReported = nudgePointerBy(*step, m_lastMouse);
    return true;
}

void TCaptureFreeHand::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    setArmed(false);
    correctFreeHandPath(m_path);
    const QRegion outline = freeHandRegion(m_path);
    m_path.clear();
    m_rubberBand.reset();
    if (outline.isEmpty()) {
        // A path that encloses nothing (drawn out and back along one line) captures nothing.
        QTimer::singleShot(CloseDelayMs, this, &TCaptureFreeHand::reject);
        return;
    }
    std::optional<QString> caption = askOverlayCaption(*this, desktop(), m_settings, &m_boxes);

    // The traces leave the picture before it is cut.
    if (m_startMarker) {
        xorStartMarker(*m_startMarker);
        m_startMarker.reset();
    }
    frozenDesktop() = m_clean;
    // Torn edges never apply here; the area outside the path is filled as the effects that do
    // run need it, so a tear alone leaves white there rather than the key colour.
    const CutOutSettings fill {m_settings.UseEffects, m_settings.UseDropShadow, false};
    CapturedPicture result = CutOutByOutline(frozenDesktop(), outline, outline.boundingRect(), fill);
    result.caption = std::move(caption);
    TProgramSettings withoutTear = m_settings;
    withoutTear.UseTornEdge = false;
    dressCapture(result, withoutTear);
    m_result = std::move(result);
    QTimer::singleShot(CloseDelayMs, this, &TCaptureFreeHand::accept);
}
