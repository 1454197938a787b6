#include "capture/ForegroundControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

namespace {

using namespace std::chrono_literals;

void processPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Hides the program's cursor for as long as it lives.
class HiddenCursor {
public:
    HiddenCursor()
    {
        if (qGuiApp) {
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
            m_set = true;
        }
    }
    ~HiddenCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    HiddenCursor(const HiddenCursor &) = delete;
    HiddenCursor &operator=(const HiddenCursor &) = delete;

private:
    bool m_set = false;
};

// Swallows every mouse event delivered while it is installed.
class MouseInputSwallower final : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

bool windowIsAt(WindowTree &windows, WindowId window, QPoint point)
{
    const WindowSnapshot snapshot = windows.snapshot({}, false);
    const WindowNode *node = snapshot.nodeAt(point);
    return node && (node->id == window || snapshot.topLevelOf(*node).id == window);
}

bool waitForForeground(WindowTree &windows, WindowId window, std::chrono::milliseconds wait)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Our own windows answer the window manager's focus messages in the event loop.
        processPendingEvents();
        if (windows.foregroundWindow() == window)
            return true;
        if (timer.elapsed() >= wait.count())
            return false;
        QThread::msleep(10);
    }
}

} // namespace

QRect screenRectOf(const QWidget *window)
{
    const qreal ratio = window->devicePixelRatioF();
    const QPoint topLeft = window->mapToGlobal(QPoint(0, 0));
    return QRect(QPoint(qRound(topLeft.x() * ratio), qRound(topLeft.y() * ratio)),
        QSize(qRound(window->width() * ratio), qRound(window->height() * ratio)));
}

bool ClickToActivate(DesktopServices &desktop, QWidget *window, bool atOrigin)
{
    if (!window)
        return false;
    return ClickToActivate(desktop, WindowId::fromWId(window->winId()), screenRectOf(window), atOrigin);
}

bool ClickToActivate(DesktopServices &desktop, WindowId window, const QRect &bounds, bool atOrigin)
{
    if (!window || bounds.isEmpty())
        return false;
    HiddenCursor hidden;
    const QPoint target = atOrigin ? bounds.topLeft() : bounds.bottomRight();

    // Give a window that was just shown time to appear, then wait until it is really the one
    // at the target point: a click that lands on another program would do harm there.
    QThread::msleep(100);
    QElapsedTimer timer;
    timer.start();
    bool reached = windowIsAt(desktop.windows, window, target);
    while (!reached && timer.elapsed() < 1000) {
        processPendingEvents();
        QThread::msleep(10);
        reached = windowIsAt(desktop.windows, window, target);
    }
    if (!reached)
        return false;

    const std::optional<QPoint> previous = desktop.input.pointerPosition();
    bool clicked = bool(desktop.input.warpPointer(target));
    if (clicked)
        clicked = bool(desktop.input.click(MouseButton::Left));
    desktop.input.sync();
    processPendingEvents();
    processPendingEvents();
    FlushMouseInput(desktop.input);
    if (previous)
        (void)desktop.input.warpPointer(*previous);
    return clicked;
}

void FlushMouseInput(InputService &input)
{
    // Everything the desktop produced so far has been sent to us once this returns.
    input.sync();
    if (!QCoreApplication::instance())
        return;
    MouseInputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    // Qt reads display events on a thread of its own and hands them to this one; a few short
    // rounds let the events that were already on their way arrive and be dropped.
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    QCoreApplication::instance()->removeEventFilter(&swallower);
}

bool ForceForeground(WindowTree &windows, WindowId window, std::chrono::milliseconds wait)
{
    if (!window || !windows.isWindow(window))
        return false;
    if (windows.isMinimized(window))
        (void)windows.restore(window);
    if (windows.foregroundWindow() == window)
        return true;
    if (windows.requestActivation(window) && waitForForeground(windows, window, wait))
        return true;
    // The window manager ignored the request (focus-stealing prevention, or none runs).
    if (windows.raiseAndFocus(window) && waitForForeground(windows, window, wait))
        return true;
    return windows.foregroundWindow() == window;
}
