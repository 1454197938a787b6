#pragma once

// The program itself on the test's X display, driven from outside as a user would: a window
// manager runs for the suite, the program starts in a private home with the test's settings,
// XTest moves the pointer and presses keys, and the clipboard is read back. For the scrolling
// capture, real applications are started beside it (xterm, Chromium, Qt programs) and the
// stitched picture is decoded.

#include "OtherXClient.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

inline constexpr QSize ProgramDesktopSize(1920, 1080);

// The viewable windows of the program, root coordinates.
std::vector<QRect> ourViewableWindows();
// The program's viewable window of exactly `size`.
std::optional<QRect> windowOfSize(QSize size);
std::optional<QRect> panelBounds();
// An overlay covers the whole desktop.
bool overlayShown();

// Starts openbox with a configuration that leaves Print Screen to the program, and returns once
// it manages windows.
QProcess *startWindowManager();
// Ends a process of the suite (terminate, then kill) and deletes it.
void endProcess(QProcess *&process);

// The program started in a private home under a temporary folder, with the test's settings, and
// ended when the test ends.
class PrivateProgramTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Makes the home, with `folders` beside the settings folder.
    void makeHome(const QStringList &folders);
    // Saves m_settings where the program reads them and starts the program, without waiting for it.
    void launchProgram();
    void stopProgram();

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    TProgramSettings m_settings;
    std::unique_ptr<QProcess> m_program;
    OtherXClient m_keys;
};

class ProgramFixture : public PrivateProgramTest {
protected:
    // A window manager without key bindings of its own, so Print Screen is free for the program.
    static void SetUpTestSuite() { s_windowManager = startWindowManager(); }
    static void TearDownTestSuite() { endProcess(s_windowManager); }

    void SetUp() override;

    QString shots() const { return m_root.path() + QStringLiteral("/shots/"); }
    void startProgram();
    void hotkey(int modifiers);
    void startOverlay(int modifiers);
    void moveTo(QPoint point);
    void click();
    QImage clipboardImage(int timeoutMs = 15000);
    InputService &input() { return m_desktop->services().input; }
    // The screen area as it shows now; a null picture when it cannot be read.
    Picture grab(const QRect &area);

    static inline QProcess *s_windowManager = nullptr;
    std::unique_ptr<X11Desktop> m_desktop;
};

// The scrolling capture over another program: Ctrl+Alt+S chooses it, a click at the point starts it.
class ScrollingFixture : public ProgramFixture {
protected:
    void SetUp() override;

    // Starts the program, chooses the scrolling capture and clicks at `point`; `duringCapture`
    // runs while it scrolls. The picture the capture put on the clipboard, null when none came.
    QImage scrollingCapture(QPoint point, const std::function<void()> &duringCapture = {});

    // An xterm at (300, 150), 60 × 24 characters, with `lines` numbered lines each on a cube colour
    // (cubeColor), showing the last; false when xterm is not installed.
    bool startTerminal(QProcess &xterm, int lines);
    // Waits until the terminal shows line `index`.
    bool showsLine(int index);

    // Chromium showing `page` as an application window with the given outer geometry and its own
    // profile under the test's folder; false when Chromium is not installed.
    bool startChromium(QProcess &chromium, const QString &page, const QRect &geometry, const QStringList &extra = {});
    // Waits until a canvas page (canvasPage) shows at `point`: two rows down one column differ by
    // one in red.
    bool showsCanvas(QPoint point, int timeoutMs = 60000);
};

// Colour of terminal line `index`: xterm's 6 × 6 × 6 colour cube (indices 16 to 230; the last is
// the terminal's own white), so every line of a run of CubeColors has its own.
inline constexpr int CubeColors = 215;
QRgb cubeColor(int index);
// The lines a column of the picture shows, top to bottom: each run of one cube colour is one
// line, with its place in the cube and its height in rows.
std::vector<std::pair<int, int>> terminalLines(const QImage &image, int x);

// Pictures whose every pixel tells its position: (x, y) = (y & 255, y >> 8, x & 255).
// The content rows a column of such a picture shows, top to bottom; rows that are not content
// (title bar, frames, a header) are left out. The column's content x is read from the middle row.
std::vector<int> contentRows(const QImage &image, int x);
// Writes a page with a canvas of that encoding, width × height, under `folder`; with
// `headerHeight`, a sticky header above it in rgb(10, 251, 30). Its path, empty on failure.
QString canvasPage(const QString &folder, int headerHeight, int width = 1000, int height = 6000);
