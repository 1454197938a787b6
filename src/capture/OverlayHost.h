#pragma once

#include "platform/desktop/ScreenSource.h"

#include <QTimer>
#include <QWidget>

#include <chrono>

// One top-level window that the capture overlays are shown in, kept hidden between captures.
//
// A new desktop-sized window costs more than drawing the frozen desktop into it: its backing
// store (a shared-memory segment as large as the screen) is fresh memory that both this program
// and the X server fault in page by page on the first frame. Kept alive, the window maps again
// with its backing store warm. Only one is kept, and it gives its native window and backing
// store back once it has been hidden for `releaseDelay`, so a program that waits in the tray
// does not hold a screen's worth of memory. The delay is long: people who take screenshots all
// day capture every few minutes, and each of those captures should find the window warm.
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultReleaseDelay {std::chrono::minutes(30)};

    explicit OverlayHost(QWidget *parent = nullptr);
    ~OverlayHost() override;

    void setReleaseDelay(std::chrono::milliseconds delay) { m_releaseTimer.setInterval(delay); }
    std::chrono::milliseconds releaseDelay() const { return m_releaseTimer.intervalAsDuration(); }
    // True while the native window and its backing store exist.
    bool holdsWindow() const { return testAttribute(Qt::WA_WState_Created); }
    // Gives the native window and its backing store back now, when no overlay is shown.
    void releaseWindow();
    // Makes the native window for `area` and its backing store while nothing is shown yet (the
    // panel is on its way out), so that the first capture after start finds them as warm as
    // every later one does. Nothing reaches the screen.
    void prepare(const QRect &area, ScreenSource &screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_releaseTimer;
};
