// The frame's handling of the mouse, wheel and keyboard over the image view.
#include "editor/TimgFrame.h"

#include "editor/EditorIcons.h"
#include "settings/TProgramSettings.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

// Key events are taken from the view itself, while mouse and wheel events come from its viewport.
// Returning true keeps the event from reaching the view.
bool TimgFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses and releases on the view are handled; every other event on the view passes
    // through unfiltered.
    if (watched == m_view) {
        if (event->type() == QEvent::KeyPress)
            return viewKeyPress(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::KeyRelease)
            return viewKeyRelease(static_cast<QKeyEvent *>(event));
        return false;
    }
    if (watched == m_view->viewport())
        return viewMouse(event);
    return QWidget::eventFilter(watched, event);
}

bool TimgFrame::viewMouse(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press position in screen coordinates is kept for two uses: on release it tells a
        // right click from a right drag, and it serves as the pan anchor.
        m_pressScreen = mouse->globalPosition().toPoint();
        const auto &selection = m_document.selection();
        // The selection's point count at the press is compared on a left release in freehand mode.
        m_polygonPointsAtPress = selection ? selection->pointCount() : 0;
        m_buttonHeld = true;
        // A right press starts a pan by pairing the screen point with the view origin at that
        // moment. The press is consumed, so the view does not start a selection.
        if (mouse->button() == Qt::RightButton) {
            m_panAnchorScreen = m_pressScreen;
            m_panAnchorOrigin = m_view->viewOrigin();
            m_view->viewport()->setCursor(EditorIcons::closedHand());
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Within an active window, focus follows the mouse onto the view, so arrow and zoom keys
        // reach the key filter without a click.
        if (window()->isActiveWindow() && !m_view->hasFocus())
            m_view->setFocus();
        // With neither button held, any pan state is cleared. This covers a release that never
        // reached this filter.
        if (!(mouse->buttons() & (Qt::LeftButton | Qt::RightButton))) {
            m_buttonHeld = false;
            m_panAnchorScreen = m_panAnchorOrigin = QPoint(None, None);
        }
        // A pan is in progress while the anchor's x is not None.
        const bool panning = m_panAnchorScreen.x() != None;
        if (panning)
            m_view->setViewOrigin(m_panAnchorOrigin + m_panAnchorScreen - mouse->globalPosition().toPoint());
        UpdateViewCursor();
        return panning;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        bool consumed = false;
        if (mouse->button() == Qt::RightButton) {
            const QPoint here = mouse->globalPosition().toPoint();
            // A right release within 2 pixels of the press on both axes counts as a click and
            // opens a menu. A longer movement was a pan and opens nothing, though it is still
            // consumed.
            if (std::abs(here.x() - m_pressScreen.x()) <= 2 && std::abs(here.y() - m_pressScreen.y()) <= 2) {
                // Enabling is refreshed before the popup, so the menu items match the current
                // state.
                refreshEnabling();
                // The pointer's position picks the menu: the selection menu inside the selection,
                // the general menu elsewhere.
                QMenu *menu = PointerInSelection(mouse->position().toPoint()) ? m_selectionMenu : m_generalMenu;
                menu->popup(here);
            }
            consumed = true;
        } else if (mouse->button() == Qt::LeftButton && m_view->mouseMode() == ImageView::MouseMode::Freehand) {
            // Let the view finish its drag first, then judge the selection it left.
            m_view->viewport()->removeEventFilter(this);
            QCoreApplication::sendEvent(m_view->viewport(), event);
            m_view->viewport()->installEventFilter(this);
            const auto &selection = m_document.selection();
            // A freehand release that left the selection with a single point, fewer than it had at
            // the press, drops the selection.
            if (selection && selection->pointCount() == 1 && selection->pointCount() < m_polygonPointsAtPress)
                m_document.deselect();
            consumed = true;
        }
        // Every release clears the held flag and the pan anchor, whichever button it was.
        m_buttonHeld = false;
        m_panAnchorScreen = m_panAnchorOrigin = QPoint(None, None);
        UpdateViewCursor();
        return consumed;
    }
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A left double click inside the selection crops through runCommand, so hooks and
        // refreshing apply. Right double clicks are consumed so the view never sees them.
        if (mouse->button() == Qt::LeftButton && PointerInSelection(mouse->position().toPoint())) {
            runCommand(EditorCommand::Crop);
            return true;
        }
        return mouse->button() == Qt::RightButton;
    }
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent *>(event));
        return true;
    default:
        return false;
    }
}

void TimgFrame::wheel(QWheelEvent *event)
{
    // Only the vertical wheel counts; a purely horizontal scroll has y 0 and is ignored.
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // Holding Control, or turning on the MouseWheelZoom setting, makes the wheel zoom instead of
    // scroll.
    const bool zoom = (event->modifiers() & Qt::ControlModifier) || m_settings.MouseWheelZoom;
    if (zoom) {
        if (delta > 0)
            ZoomAboutCentre(ZoomRules::NextZoomIn(m_view->zoom(), FitZoom()));
        else
            ZoomAboutCentre(ZoomRules::NextZoomOut(m_view->zoom(), FitZoom()));
    } else {
        // Each wheel event scrolls a fixed 100 pixels whatever the size of its delta; wheel
        // forward moves the view up.
        m_view->setViewOrigin(m_view->viewOrigin() + QPoint(0, delta > 0 ? -100 : 100));
    }
    event->accept();
}

bool TimgFrame::viewKeyPress(QKeyEvent *event)
{
    // The origin is read once, so each key moves it by a fixed step from where it was: 500 pixels
    // for the page keys, 60 for the arrows.
    const QPoint origin = m_view->viewOrigin();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAboutCentre(ZoomRules::NextZoomIn(m_view->zoom(), FitZoom()));
        return true;
    case Qt::Key_Minus:
        ZoomAboutCentre(ZoomRules::NextZoomOut(m_view->zoom(), FitZoom()));
        return true;
    case Qt::Key_0:
    case Qt::Key_Space:
    case Qt::Key_Asterisk:
        // The keys fit with FitZoom, set directly, whereas the FitToWindow command uses FillZoom.
        m_view->setZoom(FitZoom());
        return true;
    case Qt::Key_Slash:
        ZoomAboutCentre(100);
        return true;
    case Qt::Key_PageUp:
        m_view->setViewOrigin(origin - QPoint(0, 500));
        return true;
    case Qt::Key_PageDown:
        m_view->setViewOrigin(origin + QPoint(0, 500));
        return true;
    case Qt::Key_Up:
        m_view->setViewOrigin(origin - QPoint(0, 60));
        return true;
    case Qt::Key_Down:
        m_view->setViewOrigin(origin + QPoint(0, 60));
        return true;
    case Qt::Key_Left:
        m_view->setViewOrigin(origin - QPoint(60, 0));
        return true;
    case Qt::Key_Right:
        m_view->setViewOrigin(origin + QPoint(60, 0));
        return true;
    case Qt::Key_Control:
    case Qt::Key_Shift:
        // In pan mode, holding Control switches temporarily to select-zoom and Shift to rectangle
        // selection. Auto-repeats are ignored, so the switch happens once per press, and returning
        // false lets the view see the modifier too.
        if (m_settings.SelectMode == int(SelectionMode::Pan) && !event->isAutoRepeat()) {
            m_view->setMouseMode(event->key() == Qt::Key_Control ? ImageView::MouseMode::SelectZoom
                                                                 : ImageView::MouseMode::Rectangle);
            m_temporaryMode = true;
            m_view->viewport()->setCursor(Qt::CrossCursor);
        }
        return false;
    default:
        return false;
    }
}

bool TimgFrame::viewKeyRelease(QKeyEvent *event)
{
    // Releasing either modifier restores the configured mode through ApplySelectMode, but only in
    // pan mode after a temporary switch.
    if ((event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift) && !event->isAutoRepeat()
        && m_settings.SelectMode == int(SelectionMode::Pan) && m_temporaryMode) {
        ApplySelectMode();
        UpdateViewCursor();
    }
    return false;
}
