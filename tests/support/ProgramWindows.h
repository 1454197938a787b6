#pragma once

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

// For tests that start the program itself on their X display and look at it from outside, with
// the X tools a user would reach for.

// Makes a private home for the program under `root`: `folders` (relative to it) beside the
// settings folder config/Quorbel/QBC and the runtime folder "run", which only the user may enter;
// and gives the environment that starts the program on the test's X display with them, without
// a session manager or a forced desktop. Nothing when a folder could not be made.
std::optional<QProcessEnvironment> privateProgramEnvironment(const QString &root, const QStringList &folders = {});

// Runs a tool and gives what it printed; empty when it could not run or took over 10 seconds.
QString runTool(const QString &program, const QStringList &arguments);

// One window of the program: every window of ours carries the panel's class.
struct ProgramWindow {
    QString id;
    QRect bounds; // root coordinates
    bool viewable = false;
};

// The program's windows on the display, from the window tree.
std::vector<ProgramWindow> programWindows();

// The first viewable window of the program whose bounds satisfy `bounds`.
std::optional<ProgramWindow> viewableProgramWindow(const std::function<bool(const QRect &)> &bounds);
// The panel, when it shows.
std::optional<ProgramWindow> viewablePanel();

// Waits until `condition` holds, running the event loop meanwhile; false when it still does not
// after `timeoutMs`.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 15000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}
