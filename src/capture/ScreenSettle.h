#pragma once

#include "platform/desktop/ScreenSource.h"
#include "platform/picture/Picture.h"

#include <QRect>

// Copies `area` of the screen (screen coordinates) into `picture`; a blank picture of its size
// where the screen cannot be read.
void grabArea(ScreenSource &screen, const QRect &area, Picture &picture);

// Waits until `area` of the screen has shown the same picture for a while after another program
// was asked to change it; `reference` is how it looked before. Browsers animate a scroll over a
// quarter of a second; a caret or an animation never settles, so the wait is capped. Returns
// false when nothing changed at all. Pending events are processed meanwhile; `stop` ends the wait.
bool waitUntilSettled(ScreenSource &screen, const QRect &area, const Picture &reference, const bool &stop);

// The same wait with its times given, telling when the area first and last changed (−1: never)
// and the longest pause between two changes, which shows a window's pace.
struct SettleTimes {
    qint64 settledMs = 100;
    qint64 noMovementMs = 600;
    qint64 longestMs = 1500;
};
struct SettleCourse {
    qint64 firstChange = -1;
    qint64 lastChange = -1;
    qint64 longestPause = 0;
    bool moved() const { return firstChange >= 0; }
};
SettleCourse waitForStillArea(ScreenSource &screen, const QRect &area, const Picture &reference, const bool &stop,
    const SettleTimes &times);
