/*
 * Grabs a screen area again and again until it stops changing, and records when the changes came;
 * waitUntilSettled runs this wait with the default times.
 */
#include "capture/ScreenSettle.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void grabArea(ScreenSource &screen, const QRect &area, Picture &picture)
{
    if (!screen.grab(area, picture))
        picture = Picture(area.width(), area.height());
}

bool waitUntilSettled(ScreenSource &screen, const QRect &area, const Picture &reference, const bool &stop)
{
    // A change may take a few hundred milliseconds to show at all (a busy browser), and the
    // wait is capped for what never settles.
    return waitForStillArea(screen, area, reference, stop, SettleTimes {}).moved();
}

SettleCourse waitForStillArea(ScreenSource &screen, const QRect &area, const Picture &reference, const bool &stop,
    const SettleTimes &times)
{
    QElapsedTimer timer;
    timer.start();
    Picture previous = reference;
    Picture now;
    SettleCourse course;
    // Each round lets events through for up to 5 ms, sleeps 8 ms and then grabs, so rounds come at
    // least 8 ms apart and the limits are met only to that grain.
    while (timer.elapsed() < times.longestMs && !stop) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(8);
        grabArea(screen, area, now);
        if (!(now == previous)) {
            if (course.lastChange >= 0)
                course.longestPause = std::max(course.longestPause, timer.elapsed() - course.lastChange);
            course.lastChange = timer.elapsed();
            if (course.firstChange < 0)
                course.firstChange = course.lastChange;
            previous = now;
            now = Picture();
        } else if (course.lastChange >= 0 ? timer.elapsed() - course.lastChange >= times.settledMs
                                          : timer.elapsed() >= times.noMovementMs) {
            break;
        }
    }
    return course;
}
