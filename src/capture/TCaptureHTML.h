#pragma once

#include "capture/TCaptureWindows.h"

// The scrolling capture: the window under the pointer is outlined as in the window/object mode;
// a left press on it moves the overlay off the screen, scrolls the live window step by step and
// stitches what it shows into one picture (ScrollingCapture). Any key ends a running capture
// early and keeps what was assembled; before the click, a key or a release of another button
// closes with no result.
class TCaptureHTML : public TCaptureWindows {
    Q_OBJECT
public:
    TCaptureHTML(DesktopServices &desktop, TProgramSettings &settings, QWidget *parent = nullptr);
    ~TCaptureHTML() override;

    std::optional<CapturedPicture> takeCapture() override { return std::exchange(m_capture, std::nullopt); }
    bool captureRunning() const { return m_running; }

protected:
    void overlayMouseMove(QPoint position) override;
    void overlayMousePress(QPoint position, QMouseEvent *event) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;

private:
    void captureScrolling(const TMyWinObject &target, QPoint pressed);
    // The page path, for a window that shows a web page the desktop can reach: none when it
    // cannot be taken, before anything was copied.
    std::optional<Picture> capturePage(const TMyWinObject &target, WindowId scrolled, QPoint screenPoint);

    bool m_running = false;
    bool m_stopRequested = false;
    std::optional<CapturedPicture> m_capture;
};
