#pragma once

#include <QElapsedTimer>
#include <QTest>

namespace TestSupport {

// Polls `condition`, letting Qt process events in between, for up to `timeoutMs`.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace TestSupport
