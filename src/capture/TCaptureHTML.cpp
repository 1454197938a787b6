#include "capture/TCaptureHTML.h"

#include "capture/CaptureCompletion.h"
#include "capture/LivePage.h"
#include "capture/Log.h"
#include "capture/PageCapture.h"
#include "capture/ScreenSettle.h"
#include "capture/ScrollViewLayout.h"
#include "capture/ScrollingCapture.h"
#include "settings/TProgramSettings.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// How long a window must show the same picture to count as settled, how long a step may take
// to show any movement at all (a busy browser takes a few hundred milliseconds to start), and
// how long one step is waited for at most (a caret or an animation never settles). Browsers
// scroll smoothly over about a quarter of a second.
constexpr qint64 SettledMs = 100;
constexpr qint64 NoMovementMs = 600;
// The same once the window's pace is known from its first moves: a window that starts moving
// promptly and shows each step in a single frame needs less.
constexpr int KnownPaceMoves = 3;
constexpr qint64 QuickNoMovementMs = 200;
constexpr qint64 OneFrameSettledMs = 40;
constexpr qint64 LongestPauseWaitMs = 400;
constexpr qint64 LongestStepMs = 1500;
constexpr int NotchesToTop = 10;
constexpr int RoundsToTop = 60;

// Drives another program's window from the outside: synthetic wheel input to the window under
// the pressed point (no pointer movement), or real wheel clicks there in wheel mode; every step
// waits until the window's area stops changing.
class LiveWindow final : public ScrollTarget {
public:
    LiveWindow(DesktopServices &desktop, const QRect &screenArea, WindowId window, QPoint point,
        ScrollView *view, bool &stop)
        : m_desktop(desktop), m_area(screenArea), m_window(window), m_point(point), m_view(view), m_stop(stop),
          m_markers(desktop.screen.paintedPixelsShow())
    {
    }
    ~LiveWindow() override
    {
        if (m_pointerMoved && m_pointerHome)
            (void)m_desktop.input.warpPointer(*m_pointerHome);
    }

    void shot(Picture &picture) override { grabArea(m_desktop.screen, m_area, picture); }

    // Waits until the area shows the same picture for a while; `reference` is how it looked
    // before the step. False when nothing moved.
    bool settle(const Picture &reference)
    {
        const SettleCourse course = waitForStillArea(m_desktop.screen, m_area, reference, m_stop,
            SettleTimes {settledMs(), noMovementMs(), LongestStepMs});
        m_longestPause = std::max(m_longestPause, course.longestPause);
        m_lastMoved = course.moved();
        if (m_lastMoved) {
            ++m_moves;
            m_slowestStart = std::max(m_slowestStart, course.firstChange);
            m_animates = m_animates || course.lastChange > course.firstChange;
        }
        return m_lastMoved;
    }

    void scrollToTop() override
    {
        // X has no "scroll to the top" request; wheel notches upwards until the window stops.
        for (int round = 0; round < RoundsToTop && !m_stop; ++round) {
            Picture before;
            shot(before);
            wheelAtPoint(NotchesToTop, Qt::Vertical, true);
            if (!settle(before))
                return;
        }
    }

    void stepDown(bool wheelMode) override
    {
        m_wheelMode = wheelMode;
        Picture before;
        shot(before);
        wheelAtPoint(-m_lines, Qt::Vertical, wheelMode);
        settle(before);
    }

    void settleAgain() override
    {
        Picture now;
        shot(now);
        settle(now);
    }

    void setLinesPerStep(int lines) override { m_lines = std::max(1, lines); }

    // Sideways as the window took its vertical steps: a window that ignores sent input needed
    // real wheel clicks for those already.
    void stepRight() override
    {
        Picture before;
        shot(before);
        wheelAtPoint(-1, Qt::Horizontal, m_wheelMode);
        settle(before);
    }

    int verticalPosition() override { return barPosition(&ScrollViewState::vertical); }
    int horizontalPosition() override { return barPosition(&ScrollViewState::horizontal); }

    bool stopRequested() override
    {
        QCoreApplication::processEvents();
        return m_stop;
    }

    bool paintsMarkers() override { return m_markers; }
    void paintPixel(QPoint point, QRgb color) override
    {
        (void)m_desktop.screen.setPixel(point + m_area.topLeft(), color);
    }
    QRgb screenPixel(QPoint point) override
    {
        return m_desktop.screen.pixel(point + m_area.topLeft()).value_or(0);
    }

private:
    int barPosition(std::optional<ScrollBarState> ScrollViewState::*bar)
    {
        if (!m_view)
            return -1;
        const std::optional<ScrollViewState> state = m_view->read();
        return state && (*state.*bar) ? (*state.*bar)->position : -1;
    }

    void wheelAtPoint(int notches, Qt::Orientation orientation, bool realWheel)
    {
        if (!realWheel) {
            (void)m_desktop.input.sendWheel(m_window, m_point, notches, orientation);
            m_desktop.input.sync();
            return;
        }
        // Toolkits that ignore sent input take real wheel clicks, at the pointer.
        const std::optional<QPoint> pointer = m_desktop.input.pointerPosition();
        if (!m_pointerHome)
            m_pointerHome = pointer;
        if (pointer != m_point) {
            (void)m_desktop.input.warpPointer(m_point);
            m_pointerMoved = true;
        }
        (void)m_desktop.input.wheel(notches, orientation);
        m_desktop.input.sync();
    }

    // Once the window has moved a few times, its own pace is known. Right after a step that
    // showed nothing for the full wait, a step that shows nothing for a few times as long as the
    // slowest start seen has not moved either: the end of a column costs five failed steps, and
    // a busy window that starts late once still gets the full wait. A window that shows each
    // step in one frame is settled sooner.
    qint64 noMovementMs() const
    {
        if (m_moves < KnownPaceMoves || m_lastMoved)
            return NoMovementMs;
        return std::clamp(4 * m_slowestStart + 60, QuickNoMovementMs, NoMovementMs);
    }
    // A window seen to pause long between the frames of one step is waited for longer.
    qint64 settledMs() const
    {
        if (m_moves >= KnownPaceMoves && !m_animates)
            return OneFrameSettledMs;
        return std::clamp(m_longestPause * 3 / 2 + 20, SettledMs, LongestPauseWaitMs);
    }

    DesktopServices &m_desktop;
    QRect m_area;
    WindowId m_window;
    QPoint m_point;
    ScrollView *m_view;
    bool &m_stop;
    bool m_markers;
    std::optional<QPoint> m_pointerHome;
    bool m_pointerMoved = false;
    bool m_wheelMode = false;
    int m_lines = 1;
    int m_moves = 0;
    bool m_lastMoved = true;
    qint64 m_slowestStart = 0;
    qint64 m_longestPause = 0;
    bool m_animates = false;
};

} // namespace

TCaptureHTML::TCaptureHTML(DesktopServices &desktop, TProgramSettings &settings, QWidget *parent)
    // The window manager's frame does not scroll: its title bar would look like a header that
    // stays in place and its borders like content.
    : TCaptureWindows(desktop, settings, false, true, parent)
{
    setWindowTitle(QStringLiteral("捕捉滚动窗口"));
    // The frozen desktop of this mode holds no cursor.
    setRepaintCursorBlock(false);
}

TCaptureHTML::~TCaptureHTML() = default;

void TCaptureHTML::overlayMouseMove(QPoint position)
{
    if (!m_running)
        TCaptureWindows::overlayMouseMove(position);
}

void TCaptureHTML::overlayMousePress(QPoint position, QMouseEvent *event)
{
    if (m_running || event->button() != Qt::LeftButton || !currentCandidate())
        return;
    const TMyWinObject target = *currentCandidate();
    captureScrolling(target, position);
}

void TCaptureHTML::overlayMouseRelease(QPoint position, QMouseEvent *event)
{
    Q_UNUSED(position);
    if (!m_running && event->button() != Qt::LeftButton)
        reject();
}

bool TCaptureHTML::overlayKeyPress(QKeyEvent *event)
{
    Q_UNUSED(event);
    m_stopRequested = true;
    if (!m_running)
        reject();
    return true;
}

std::optional<Picture> TCaptureHTML::capturePage(const TMyWinObject &target, WindowId scrolled, QPoint screenPoint)
{
    WebPages *pages = desktop().webPages;
    if (!pages)
        return std::nullopt;
    std::optional<qint64> process = desktop().windows.processId(target.Handle);
    if (!process)
        process = desktop().windows.processId(scrolled);
    if (!process)
        return std::nullopt;
    const std::unique_ptr<LivePage> page = LivePage::open(desktop(), pages->pageAt(*process, screenPoint), m_stopRequested);
    if (!page)
        return std::nullopt;
    // The pointer leaves the page, straight up above the window, so that nothing on the page
    // shows a hover state in the frames; it comes back afterwards.
    const std::optional<QPoint> pointer = desktop().input.pointerPosition();
    const QRect screen = desktopRect();
    if (pointer) {
        const int above = target.Bounds.top() + screen.top() - 25;
        (void)desktop().input.warpPointer(QPoint(pointer->x(), std::max(above, screen.top())));
        desktop().input.sync();
    }
    PageCapture capture;
    std::optional<Picture> picture = capture.run(*page);
    if (pointer)
        (void)desktop().input.warpPointer(*pointer);
    QStringList offsets;
    for (const QPoint &offset : capture.offsets())
        offsets << QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y());
    qCInfo(lcCapture).noquote() << "page capture: frames" << page->screenViewport().x() << page->screenViewport().y()
                                << page->screenViewport().width() << page->screenViewport().height() << "at offsets"
                                << offsets.join(QLatin1Char(' ')) << "result"
                                << (picture ? QStringLiteral("%1x%2").arg(picture->width()).arg(picture->height())
                                            : QStringLiteral("none"));
    return picture;
}

void TCaptureHTML::captureScrolling(const TMyWinObject &target, QPoint pressed)
{
    m_running = true;
    setArmed(false);
    const QPoint origin = desktopRect().topLeft();
    QRect bounds = target.Bounds.intersected(QRect(QPoint(0, 0), desktopRect().size()));
    if (bounds.width() < 19 || bounds.height() < 20) {
        m_running = false;
        reject();
        return;
    }
    // Out of the way, so the live screen shows; still mapped, so it keeps the keyboard.
    window()->setGeometry(desktopRect().left(), desktopRect().bottom() + 1, 10, 10);
    desktop().input.sync();
    const QPoint screenPoint = pressed + origin;
    const WindowId scrolled = desktop().windows.windowAt(screenPoint);
    std::optional<Picture> picture = capturePage(target, scrolled, screenPoint);
    if (!picture) {
        // The program may describe the view at the point with its scroll bars; their extents are
        // left out of the copied area.
        const std::unique_ptr<ScrollView> view = desktop().scrollViews.scrollViewAt(scrolled, screenPoint);
        const std::optional<ScrollViewState> viewState = view ? view->read() : std::nullopt;
        const ScrollViewLayout layout = scrollViewLayout(bounds.translated(origin), viewState);
        if (layout.area.width() >= 19 && layout.area.height() >= 20)
            bounds = layout.area.translated(-origin);
        // The stitching leaves the area's last row and its last two columns out of the picture, as
        // they would hold a window's border; the client area shows content up to its edges, so the
        // area reaches that far beyond it.
        const ScrollArea area {bounds.left(), bounds.top(), bounds.right() + 2, bounds.bottom() + 1};
        const QRect screenArea(QPoint(area.left, area.top) + origin, QSize(area.width() + 1, area.height() + 1));
        // Scrolling to the top first waits for the window to show itself again where the overlay was.
        LiveWindow live(desktop(), screenArea, scrolled, screenPoint, viewState ? view.get() : nullptr, m_stopRequested);

        ScrollBars bars = layout.bars;
        if (!viewState) {
            // Nothing is known of the scroll bars here: a step to the right tells whether the window
            // scrolls sideways.
            bars.horizontal = true;
            bars.horizontalUnknown = true;
        }
        ScrollingCapture capture(area, bars);
        picture = capture.run(live);
        qCInfo(lcCapture) << "scrolling capture:" << (viewState ? "described view" : "no view known") << area.left
                          << area.top << area.right << area.bottom << capture.steps().size() << "steps, header"
                          << capture.header() << "footer" << capture.footer()
                          << (capture.wheelMode() ? "wheel" : "sent wheel") << "markers" << capture.markerSteps() << "result"
                          << picture->size();
    }

    CapturedPicture result;
    result.picture = std::move(*picture);
    result.caption = askOverlayCaption(*this, desktop(), settings());
    result.shape.keyColor = DefaultEffectsKeyColor;
    dressCapture(result, settings());
    m_capture = std::move(result);
    m_running = false;
    accept();
}
