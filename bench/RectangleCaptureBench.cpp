// The rectangle capture overlay on a real X server. Run inside a virtual display, e.g.
//   scripts/xdisplay.sh -- build/bench/bench_capture_rectangle
//
// BM_OverlayOnScreen: from the runner's start (overlay created, desktop grabbed) until the
// overlay's first frame is on the screen, as another connection reading a marked pixel of the
// frozen desktop back from the screen sees it;
// /0 in a window of its own, /1 in the host window the controller keeps between captures. The
// counters split the time: creation and grab, show(), waiting for the paint event, painting
// and flushing it, and the server finishing the frame.
// BM_PointerMove*: one pointer move handled, repainted and flushed, with the server's round
// trip; the yardstick BM_FullRepaint repaints the whole desktop once, which is what every move
// would cost without the damage tracking.

#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "capture/TRectangleCapture.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include "FirstFrameWatch.h"
#include "XServerTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

X11Desktop &backend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return *desktop;
}

// Counts the overlay's paint events, so the first frame can be waited for.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QElapsedTimer *clock = nullptr;
    qint64 firstPaintAt = 0;
    qint64 exposeAt = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (paints == 0 && clock)
                firstPaintAt = clock->nsecsElapsed();
            ++paints;
        }
        return false;
    }
};

void sendMove(QWidget &overlay, QPoint point, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), overlay.mapToGlobal(QPointF(point)), Qt::NoButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &move);
}

// Lets Qt paint and flush what is pending, then waits for the server to have done it.
void settle(DesktopServices &desktop)
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    desktop.input.sync();
}

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A second connection that reads the screen while the program's own is busy.
X11Desktop &probeBackend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return *desktop;
}

void BM_OverlayOnScreen(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    const QRect monitor = desktop.screen.monitors().front();
    const bool hosted = state.range(0) != 0;
    // Lives as long as the program; a static object would outlive the application.
    static OverlayHost &host = *new OverlayHost;
    double grabMs = 0, showMs = 0, waitPaintMs = 0, paintMs = 0, syncMs = 0, untilFlushedMs = 0;
    ScreenSource &probe = probeBackend().services().screen;
    const QPoint marked = monitor.center() + QPoint(37, 41);
    const double serverBefore = serverCpuMilliseconds();
    double serverPaused = 0;
    double firstMs = -1;
    for (auto _ : state) {
        (void)desktop.input.warpPointer(QPoint(5, 5));
        QElapsedTimer timer;
        timer.start();
        auto overlay = std::make_unique<TRectangleCapture>(desktop, settings, monitor);
        if (hosted)
            overlay->showInHost(host);
        GrabDesktop(desktop, overlay->frozenDesktop(), settings.DisplayMouseCursor, &overlay->cursorDrawPos());
        const qint64 grabbed = timer.nsecsElapsed();
        FirstFrameWatch watch(probe, overlay->frozenDesktop().mutableImage(), marked, timer);
        PaintCounter counter;
        counter.clock = &timer;
        overlay->installEventFilter(&counter);
        overlay->show();
        const qint64 shown = timer.nsecsElapsed();
        // The first frame is painted and flushed within the call that delivers its paint event.
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 flushed = timer.nsecsElapsed();
        desktop.input.sync();
        grabMs += grabbed / 1e6;
        showMs += (shown - grabbed) / 1e6;
        waitPaintMs += (counter.firstPaintAt - shown) / 1e6;
        paintMs += (flushed - counter.firstPaintAt) / 1e6;
        syncMs += (timer.nsecsElapsed() - flushed) / 1e6;
        untilFlushedMs += timer.nsecsElapsed() / 1e6;
        const qint64 onScreen = watch.onScreen();
        if (onScreen == 0)
            state.SkipWithError("the first frame did not reach the screen");
        state.SetIterationTime(double(onScreen) / 1e9);
        if (firstMs < 0)
            firstMs = double(onScreen) / 1e6;

        state.PauseTiming();
        const double pauseStart = serverCpuMilliseconds();
        overlay->removeEventFilter(&counter);
        if (desktop.windows.windowAt(monitor.center()) != overlay->windowId())
            state.SkipWithError("the overlay is not the window on screen");
        // Let the arming click happen, so that it does not fall into the next round.
        (void)QTest::qWaitFor([&] { return overlay->armed(); }, 3000);
        overlay->hide();
        overlay.reset();
        QTest::qWait(50);
        serverPaused += serverCpuMilliseconds() - pauseStart;
        state.ResumeTiming();
    }
    // The first capture of the process (of this benchmark, when it runs first): nothing is
    // warm yet, neither the grab's shared memory nor the overlay's paint path.
    state.counters["first_ms"] = firstMs;
    state.counters["grab_ms"] = benchmark::Counter(grabMs, benchmark::Counter::kAvgIterations);
    state.counters["show_ms"] = benchmark::Counter(showMs, benchmark::Counter::kAvgIterations);
    state.counters["to_paint_ms"] = benchmark::Counter(waitPaintMs, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
    state.counters["sync_ms"] = benchmark::Counter(syncMs, benchmark::Counter::kAvgIterations);
    state.counters["loop_ms"] = benchmark::Counter(untilFlushedMs, benchmark::Counter::kAvgIterations);
    state.counters["server_ms"] = benchmark::Counter(
        serverCpuMilliseconds() - serverBefore - serverPaused, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlayOnScreen)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The first capture after the program started, as the controller makes it: the panel (a window
// with text, so the fonts and the window system are in use already) hides and the grab is
// prepared meanwhile; from the capture mode's start, the overlay is made in the kept host
// window, the desktop grabbed and the first frame shown. /1 prepares the host window with the
// grab, as the controller does; /0 leaves it to the first show. Only the first capture of a
// process is that, so run each alone, a few times:
//   scripts/xdisplay.sh -- build/bench/bench_capture_rectangle --benchmark_filter=FirstCapture.*/1
// client_ms and server_ms are the processor time this thread and the X server spent on it.
void BM_FirstCaptureAfterStart(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    const QRect monitor = desktop.screen.monitors().front();
    QLabel panel(QStringLiteral("Quorbel Capture 截图"));
    panel.show();
    (void)QTest::qWaitForWindowExposed(&panel);
    OverlayHost host;
    ScreenSource &probe = probeBackend().services().screen;
    const QPoint marked = monitor.center() + QPoint(37, 41);
    for (auto _ : state) {
        panel.hide();
        desktop.input.sync();
        desktop.screen.prepareGrab(monitor);
        if (state.range(0) != 0)
            host.prepare(monitor, desktop.screen);
        QTest::qWait(250);

        const double serverBefore = serverCpuMilliseconds();
        const double clientBefore = threadCpuMilliseconds();
        QElapsedTimer timer;
        timer.start();
        auto overlay = std::make_unique<TRectangleCapture>(desktop, settings, monitor);
        overlay->showInHost(host);
        GrabDesktop(
            desktop, overlay->frozenDesktop(), settings.DisplayMouseCursor, &overlay->cursorDrawPos());
        state.counters["grab_ms"] = timer.nsecsElapsed() / 1e6;
        FirstFrameWatch watch(probe, overlay->frozenDesktop().mutableImage(), marked, timer);
        PaintCounter counter;
        overlay->installEventFilter(&counter);
        overlay->show();
        state.counters["shown_ms"] = timer.nsecsElapsed() / 1e6;
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.counters["painted_ms"] = timer.nsecsElapsed() / 1e6;
        const qint64 onScreen = watch.onScreen();
        if (onScreen == 0)
            state.SkipWithError("the first frame did not reach the screen");
        state.SetIterationTime(double(onScreen) / 1e9);
        state.counters["server_ms"] = serverCpuMilliseconds() - serverBefore;
        state.counters["client_ms"] = threadCpuMilliseconds() - clientBefore;

        state.PauseTiming();
        overlay->removeEventFilter(&counter);
        (void)QTest::qWaitFor([&] { return overlay->armed(); }, 3000);
        overlay->hide();
        overlay.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstCaptureAfterStart)
    ->ArgName("host_prepared")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// An armed overlay over the real desktop.
struct OpenOverlay {
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    std::unique_ptr<TRectangleCapture> overlay;

    OpenOverlay()
    {
        (void)desktop.input.warpPointer(QPoint(960, 540));
        overlay = std::make_unique<TRectangleCapture>(
            desktop, settings, desktop.screen.monitors().front());
        GrabDesktop(desktop, overlay->frozenDesktop(), false);
        overlay->show();
        (void)QTest::qWaitFor([&] { return overlay->armed(); }, 5000);
        settle(desktop);
    }
};

void pointerMoves(benchmark::State &state, bool band)
{
    OpenOverlay open;
    Qt::MouseButtons buttons = Qt::NoButton;
    if (band) {
        QTest::mousePress(open.overlay.get(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 500));
        buttons = Qt::LeftButton;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-12, 12);
    QPoint point(960, 540);
    const double serverBefore = serverCpuMilliseconds();
    for (auto _ : state) {
        point = QPoint(
            std::clamp(point.x() + step(random), 300, 1600), std::clamp(point.y() + step(random), 400, 1000));
        sendMove(*open.overlay, point, buttons);
        settle(open.desktop);
    }
    reportServerTime(state, serverBefore);
    open.overlay->reject();
}

void BM_PointerMoveCrosshair(benchmark::State &state)
{
    pointerMoves(state, false);
}
BENCHMARK(BM_PointerMoveCrosshair)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveBand(benchmark::State &state)
{
    pointerMoves(state, true);
}
BENCHMARK(BM_PointerMoveBand)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State &state)
{
    OpenOverlay open;
    const double serverBefore = serverCpuMilliseconds();
    for (auto _ : state) {
        open.overlay->repaint();
        open.desktop.input.sync();
    }
    reportServerTime(state, serverBefore);
    open.overlay->reject();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!X11Desktop::open()) {
        fprintf(stderr, "bench_capture_rectangle needs an X display (scripts/xdisplay.sh)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
