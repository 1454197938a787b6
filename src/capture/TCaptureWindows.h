#pragma once

#include "capture/CaptureOverlay.h"
#include "capture/WindowCandidates.h"

#include <optional>
#include <utility>

class TProgramSettings;

// The window/object capture: over the frozen desktop, the window or control under the pointer
// is outlined in red, following its shape; a left click captures exactly it, everything of its
// bounding rectangle outside the shape in the key colour or white, dressed with the caption,
// edge effects and caption bar. A release of another button or Esc cancels.
//
// Which window lies where is worked out once, when the overlay is created and before it shows
// (so it never finds itself): following the pointer then costs an array read and a hash
// lookup, and moving the outline repaints only the old and new frames.
class TCaptureWindows : public CaptureOverlay {
    Q_OBJECT
public:
    // Width and height of the red frame.
    static constexpr int FrameWidth = 4;
    static constexpr int FrameHeight = 4;
    static constexpr QRgb HighlightColor = 0xffff0000;

    TCaptureWindows(DesktopServices &desktop, TProgramSettings &settings, QWidget *parent = nullptr);
    ~TCaptureWindows() override;

    const WindowCandidateMap &candidates() const { return m_candidates; }
    const TMyWinObject *WindowAt(QPoint point) const { return m_candidates.WindowAt(point); }
    // The candidate outlined now, or null.
    const TMyWinObject *currentCandidate() const { return m_current; }
    // The red frame as painted, desktop coordinates.
    const QRegion &currentFrame() const { return m_currentFrame; }

    // The capture; none until the user completes one, and none after a cancel.
    const std::optional<CapturedPicture> &result() const { return m_result; }
    std::optional<CapturedPicture> takeCapture() override { return std::exchange(m_result, std::nullopt); }

protected:
    // For modes that choose a window the same way; `roundCorners` as in the outline rules,
    // `clientAreas` as for the candidate map.
    TCaptureWindows(DesktopServices &desktop, TProgramSettings &settings, bool roundCorners, bool clientAreas,
        QWidget *parent);
    TProgramSettings &settings() { return m_settings; }

    void overlayMouseMove(QPoint position) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void complete();
    void damage(const QRegion &area);

    TProgramSettings &m_settings;
    WindowCandidateMap m_candidates;
    const TMyWinObject *m_current = nullptr;
    QRegion m_currentFrame;
    std::optional<CapturedPicture> m_result;
    bool m_completing = false;
};
