#pragma once

#include "capture/ScrollSignatures.h"
#include "platform/picture/Picture.h"

#include <array>
#include <vector>

// The window being scrolled, as the generic scrolling capture drives it. Every step returns once
// the window has settled (or given up moving), so the next shot shows it at rest.
class ScrollTarget {
public:
    virtual ~ScrollTarget();

    // Copies the captured area as the screen shows it now into `shot`.
    virtual void shot(Picture &shot) = 0;
    // Scrolls back to the beginning of the content, as far as the window lets itself be scrolled.
    virtual void scrollToTop() = 0;
    // One step down: a line-down request, or in wheel mode one wheel notch at the window.
    virtual void stepDown(bool wheelMode) = 0;
    // Waits once more for the window to come to rest, after a step seemed to have ended.
    virtual void settleAgain() { }
    // Later steps down move this many lines (wheel notches) at once.
    virtual void setLinesPerStep(int lines) { (void)lines; }
    // One step to the right.
    virtual void stepRight() = 0;
    // Scroll-bar positions; −1 when the window has no such bar or its position cannot be read.
    virtual int verticalPosition() { return -1; }
    virtual int horizontalPosition() { return -1; }
    // Lets pending input through; true once the user asked to stop.
    virtual bool stopRequested() = 0;

    // Marker pixels, where painting on the screen shows and travels with the window's own
    // scrolling: a few pixels painted before a step and looked for after it. Shot coordinates.
    virtual bool paintsMarkers() { return false; }
    virtual void paintPixel(QPoint point, QRgb color)
    {
        (void)point;
        (void)color;
    }
    // The pixel as the screen shows it now (a painted colour may come back slightly changed).
    virtual QRgb screenPixel(QPoint point)
    {
        (void)point;
        return 0;
    }
};

// What is known of the window's scroll bars.
struct ScrollBars {
    bool vertical = true;
    bool horizontal = false;
    // The vertical bar's position can be read (else a missing bar and an unreadable one look
    // the same, and the wheel is tried when line steps do nothing).
    bool verticalReadable = false;
    // Whether the window has a horizontal bar is not known: the first step to the right that
    // shows no movement ends the capture instead of three.
    bool horizontalUnknown = false;
};

// The generic path: scrolls the target step by step, measures each step with the pixel
// signatures, and assembles the content, column by column where the window also scrolls
// sideways. The first column measures and records its steps; later ones replay them.
// Once two steps are measured, later ones ask for as many lines at once as keep a step within
// the reach of the measuring (under half the window), so small line steps do not make a tall
// page cost many waits for the window.
//
// Each step's band is taken from 50 rows below the window's top (30 for windows under 150
// rows), or from below a header that stays in place while the content scrolls, so a sticky
// header appears once; a footer that stays in place likewise ends the bands and appears once,
// at the end.
//
// Where the target paints markers, each step is measured first by three pixels painted onto
// the screen before it and looked for after it; they are painted back, on the screen and in the
// shot, wherever they were found.
class ScrollingCapture {
public:
    ScrollingCapture(const ScrollArea &area, const ScrollBars &bars);

    // Runs the capture to its end, or until the target reports a stop. The result keeps what was
    // assembled; its last rows show the window as it stood when the capture ended.
    Picture run(ScrollTarget &target);

    // Vertical steps measured in the first column, in order, and the lines each one asked for.
    const std::vector<int> &steps() const { return m_steps; }
    const std::vector<int> &stepLines() const { return m_stepLines; }
    bool wheelMode() const { return m_wheelMode; }
    // Steps of the first column the markers measured.
    int markerSteps() const { return m_markerSteps; }
    // Rows of the header and footer found to stay in place.
    int header() const { return std::max(0, m_header); }
    int footer() const { return std::max(0, m_footer); }

private:
    int measureStep(
        const Picture &before, const Picture &after, int positionBefore, int positionAfter, int markerStep);
    int linesPerStep() const;
    int advanceColumn(ScrollTarget &target);
    void noteFixedRows(const Picture &before, const Picture &after);
    void copyRows(const Picture &view, int fromRow, int toRow);
    void copyBand(const Picture &view);
    void finishColumn(const Picture &view);
    void startColumn(const Picture &view);
    void ensureSize(int width, int height);
    int columnWidth() const { return m_width - m_columnX - m_columnSkip; }
    int bandTop() const;

    // Three marker pixels in a run, with the screen colours they replaced and the colours the
    // screen gave back.
    struct Marker {
        std::array<QPoint, 3> at;
        std::array<QRgb, 3> saved {};
        std::array<QRgb, 3> seen {};
        bool painted = false;
    };
    Marker paintMarker(ScrollTarget &target, const Picture &shot, QPoint first, QPoint run);
    int findMarker(ScrollTarget &target, Marker &marker, Picture &after, QPoint direction, int reach);

    ScrollArea m_area;
    ScrollBars m_bars;
    Picture m_canvas;
    int m_width = 0;
    int m_height = 0;
    int m_columnX = 0;
    int m_columnSkip = 0;
    int m_rowY = 0;
    int m_failures = 0;
    std::size_t m_stepIndex = 0;
    int m_maxStep = -1;
    int m_lastStep = 0;
    int m_lastHStep = 0;
    bool m_measured = false;
    bool m_wheelMode = false;
    int m_header = -1;
    int m_footer = -1;
    int m_lines = 1;
    int m_markerSteps = 0;
    std::vector<int> m_steps;
    std::vector<int> m_stepLines;
};
