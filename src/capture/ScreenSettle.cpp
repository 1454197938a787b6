#include "capture/ScreenSettle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// How long the area must show the same picture to count as settled, how long a change may take
// to show at all (a busy browser takes a few hundred milliseconds to start), and how long one
// change is waited for at most.
constexpr qint64 SettledMs = 100;
constexpr qint64 NoMovementMs = 600;
constexpr qint64 LongestWaitMs = 1500;

} // namespace

void grabArea(ScreenSource &screen, const QRect &area, Picture &picture)
{
    if (!screen.grab(area, picture))
        picture = Picture(area.width(), area.height());
}

bool waitUntilSettled(ScreenSource &screen, const QRect &area, const Picture &reference, const bool &stop)
{
    QElapsedTimer timer;
    timer.start();
    Picture previous = reference;
    Picture now;
    qint64 lastChange = -1;
    while (timer.elapsed() < LongestWaitMs && !stop) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(8);
        grabArea(screen, area, now);
        if (!(now == previous)) {
            lastChange = timer.elapsed();
            previous = now;
            now = Picture();
        } else if (lastChange >= 0 ? timer.elapsed() - lastChange >= SettledMs : timer.elapsed() >= NoMovementMs) {
            break;
        }
    }
    return lastChange >= 0;
}
