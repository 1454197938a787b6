#pragma once

#include "capture/CaptureOverlay.h"
#include "tools/MagnifierLens.h"
#include "tools/TPrepareMagnifierThread.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class TProgramSettings;

// The lens: a child of the magnifier that shows its picture and lets the mouse through to it.
class MagnifierLensView : public QWidget {
    Q_OBJECT
public:
    explicit MagnifierLensView(QWidget *parent);
    // The picture, in device pixels; the caller paints into it and then repaints the view.
    QImage &image() { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// The screen magnifier: over the frozen desktop, while the left button is held, a lens shows the
// part under the pointer enlarged. The enlarged pictures of the monitors are made once, in the
// background, while the frozen desktop is already on screen; a press before they are ready
// waits for them. The pointer stays on the pressed monitor while the lens shows. The right
// button's release, the middle button's press and any key close the magnifier.
class TScreenMagnifier : public CaptureOverlay {
    Q_OBJECT
public:
    TScreenMagnifier(DesktopServices &desktop, const TProgramSettings &settings, QWidget *parent = nullptr);
    // Waits for the preparation before the pictures go.
    ~TScreenMagnifier() override;

    bool ZoomReady() const { return m_zoomReady.load(std::memory_order_acquire); }
    bool LensActive() const { return m_lensActive; }
    // Desktop coordinates.
    QPoint LensPointer() const { return m_lensPointer; }
    int LensMonitor() const { return m_lensMonitor; }
    // The lens as shown: place (desktop coordinates) and picture.
    MagnifierLensView &lens() { return *m_lens; }
    // Whether the preparation has been started (it runs once per magnifier).
    bool preparationStarted() const { return m_preparationStarted; }
    // Blocks until the enlarged pictures are ready.
    void waitForZoom();

protected:
    void overlayActivated() override;
    void overlayMouseMove(QPoint position) override;
    void overlayMousePress(QPoint position, QMouseEvent *event) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startPreparation();
    void showLens(QPoint position);
    void hideLens();
    void placeAndPaintLens();
    const ZoomedMonitor &zoomedMonitor(int index);

    // The settings as they were when the magnifier opened.
    int m_side;
    MagnifierLens::Shape m_shape;
    double m_factor;
    bool m_smooth;
    // Desktop coordinates.
    std::vector<QRect> m_monitors;

    std::vector<ZoomedMonitor> m_zoomed;
    std::atomic<bool> m_zoomReady {false};
    std::unique_ptr<TPrepareMagnifierThread> m_thread;
    bool m_preparationStarted = false;
    // The preparation waits for the first frame, which it would otherwise slow down.
    bool m_firstFramePainted = false;
    bool m_prepareAfterFirstFrame = false;

    MagnifierLensView *m_lens;
    bool m_lensActive = false;
    QPoint m_lensPointer;
    int m_lensMonitor = 0;
    QRect m_lensRect;
};
