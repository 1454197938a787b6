// The window/object and freehand captures on a real X server, with sixty windows of another
// client on the screen. Run inside a virtual display, e.g.
//   scripts/xdisplay.sh -- build/bench/bench_capture_shapes
//
// "On screen" runs what the controller does after the hotkey and its configured delay: create
// the overlay (the window/object mode gathers its window map here), grab the desktop into it,
// show it, and stops when its first frame is on the screen, as a second connection reading a
// marked pixel of the frozen desktop back from the screen sees it: /0 in a window of its own,
// /1 in the host window the controller keeps between captures. Pointer moves are handled
// and repainted, and the server has the new pixels, within each iteration.

#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "capture/TCaptureFreeHand.h"
#include "capture/TCaptureWindows.h"
#include "capture/WindowCandidates.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include "XServerTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>

#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <atomic>
#include <thread>

namespace {

X11Desktop &backend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return *desktop;
}

// Sixty windows of another client, a third with three child windows: the candidates.
bool sixtyWindows()
{
    static const bool ready = [] {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return false;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        std::mt19937 random(60);
        std::uniform_int_distribution<int> x(0, 1500), y(0, 800), w(200, 900), h(150, 700);
        for (int i = 0; i < 60; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            const std::uint32_t values[] = {0x0f1f2fu * std::uint32_t(i % 8 + 1)};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x(random)),
                std::int16_t(y(random)), std::uint16_t(w(random)), std::uint16_t(h(random)), 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
            for (int child = 0; child < (i % 3 == 0 ? 3 : 0); ++child) {
                const xcb_window_t control = xcb_generate_id(c);
                const std::uint32_t colour[] = {0xe0e0e0u};
                xcb_create_window(c, XCB_COPY_FROM_PARENT, control, window, std::int16_t(10 + 60 * child), 10,
                    50, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, colour);
                xcb_map_window(c, control);
            }
            xcb_map_window(c, window);
        }
        xcb_flush(c);
        // The connection stays open so the windows stay.
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int topLevels = 0;
            const WindowSnapshot snapshot = backend().services().windows.snapshot({}, false);
            for (const WindowNode &node : snapshot.nodes())
                topLevels += node.isTopLevel();
            if (topLevels >= 60)
                return true;
        }
        return false;
    }();
    return ready;
}

// Runs the event loop until `done`, then makes a round trip so the server has drawn everything.
template <typename Condition> void settle(Condition done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    backend().services().input.sync();
}

OverlayHost &host()
{
    // Lives as long as the program; a static object would outlive the application.
    static OverlayHost &host = *new OverlayHost;
    return host;
}

// Watches, on a connection of its own, for one marked pixel of the frozen desktop to reach the
// screen; the overlay's first frame is there when it has.
class FrameWatch {
public:
    FrameWatch(Picture &frozen, QPoint point) : m_point(point)
    {
        static std::unique_ptr<X11Desktop> probe = X11Desktop::open();
        m_marker = frozen.image().pixel(point) ^ 0x00ffffffu;
        frozen.mutableImage().setPixel(point, m_marker);
        m_timer.start();
        m_thread = std::thread([this, &screen = probe->services().screen] {
            while (m_timer.nsecsElapsed() < 5'000'000'000LL) {
                if (screen.pixel(m_point) == (m_marker | 0xff000000u)) {
                    m_seen = m_timer.nsecsElapsed();
                    return;
                }
            }
        });
    }
    // Nanoseconds from the watch's start to the frame, or 0 when it never came.
    qint64 wait()
    {
        m_thread.join();
        return m_seen;
    }

private:
    QPoint m_point;
    QRgb m_marker = 0;
    QElapsedTimer m_timer;
    std::atomic<qint64> m_seen {0};
    std::thread m_thread;
};

template <typename Overlay> class Painted : public Overlay {
public:
    using Overlay::Overlay;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Overlay::paintEvent(event);
        ++paints;
    }
};

void sendMove(QWidget &overlay, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), overlay.mapToGlobal(QPointF(p)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &move);
}

void BM_WindowsOverlayOnScreen(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    std::size_t candidates = 0;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Painted<TCaptureWindows> overlay(desktop, settings);
        if (state.range(0) != 0)
            overlay.showInHost(host());
        GrabDesktop(desktop, overlay.frozenDesktop(), false);
        const qint64 grabbed = timer.nsecsElapsed();
        FrameWatch watch(overlay.frozenDesktop(), QPoint(997, 541));
        overlay.show();
        settle([&] { return overlay.paints > 0; });
        const qint64 frame = watch.wait();
        if (frame == 0)
            state.SkipWithError("the first frame did not reach the screen");
        state.SetIterationTime(double(grabbed + frame) / 1e9);
        candidates = overlay.candidates().candidates().size();
        state.PauseTiming();
        overlay.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportServerTime(state, server);
    state.counters["candidates"] = double(candidates);
}
BENCHMARK(BM_WindowsOverlayOnScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FreeHandOverlayOnScreen(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Painted<TCaptureFreeHand> overlay(desktop, settings, desktop.screen.monitors().front());
        if (state.range(0) != 0)
            overlay.showInHost(host());
        GrabDesktop(desktop, overlay.frozenDesktop(), false);
        const qint64 grabbed = timer.nsecsElapsed();
        FrameWatch watch(overlay.frozenDesktop(), QPoint(997, 541));
        overlay.show();
        settle([&] { return overlay.paints > 0; });
        const qint64 frame = watch.wait();
        if (frame == 0)
            state.SkipWithError("the first frame did not reach the screen");
        state.SetIterationTime(double(grabbed + frame) / 1e9);
        state.PauseTiming();
        overlay.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportServerTime(state, server);
}
BENCHMARK(BM_FreeHandOverlayOnScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The parts: the grab, the overlay shown with a ready picture, the window tree read from the
// server, and the candidate map built from it.
void BM_GrabDesktop(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        Picture picture;
        GrabDesktop(desktop, picture, false);
        benchmark::DoNotOptimize(picture.constRow(0));
    }
    reportServerTime(state, server);
}
BENCHMARK(BM_GrabDesktop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowFrozenPicture(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    Picture frozen;
    GrabDesktop(desktop, frozen, false);
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        Painted<TCaptureFreeHand> overlay(desktop, settings, desktop.screen.monitors().front());
        overlay.frozenDesktop() = frozen;
        overlay.show();
        settle([&] { return overlay.paints > 0; });
        state.PauseTiming();
        overlay.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportServerTime(state, server);
}
BENCHMARK(BM_ShowFrozenPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowSnapshot(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    WindowTree &tree = backend().services().windows;
    const double server = serverCpuMilliseconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.snapshot({}, state.range(0) != 0).hasPointMap());
    reportServerTime(state, server);
}
BENCHMARK(BM_WindowSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CandidateMap(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    const WindowSnapshot snapshot = backend().services().windows.snapshot({}, true);
    const QRect desktop = backend().services().screen.monitors().front();
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowCandidateMap(snapshot, desktop, true).candidates().size());
}
BENCHMARK(BM_CandidateMap)->Unit(benchmark::kMillisecond);

// The pointer crossing from window to window: the frame moves, and each move is repainted and
// on the server before the next.
void BM_WindowsPointerMove(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    Painted<TCaptureWindows> overlay(desktop, settings);
    GrabDesktop(desktop, overlay.frozenDesktop(), false);
    overlay.show();
    settle([&] { return overlay.armed(); });
    // Points along a diagonal, most of them over another candidate than the one before.
    std::vector<QPoint> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(40 + i * 29, 30 + (i * 157) % 1000);
    std::size_t next = 0;
    int changes = 0;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        const TMyWinObject *before = overlay.currentCandidate();
        const int paints = overlay.paints;
        sendMove(overlay, points[next++ % points.size()]);
        if (overlay.currentCandidate() != before) {
            ++changes;
            settle([&] { return overlay.paints > paints; });
        }
    }
    reportServerTime(state, server);
    state.counters["frame moves"] = benchmark::Counter(changes, benchmark::Counter::kAvgIterations);
    overlay.hide();
}
BENCHMARK(BM_WindowsPointerMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Moves while clicking a path: the rubber band, long diagonals across the screen, is erased and
// drawn again at every move.
void BM_FreeHandPointerMove(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    Painted<TCaptureFreeHand> overlay(desktop, settings, desktop.screen.monitors().front());
    GrabDesktop(desktop, overlay.frozenDesktop(), false);
    overlay.show();
    settle([&] { return overlay.armed(); });
    sendMove(overlay, QPoint(100, 100));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), overlay.mapToGlobal(QPointF(100, 100)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), overlay.mapToGlobal(QPointF(100, 100)),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &release);
    int step = 0;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        const double angle = step++ * 0.05;
        const QPoint p(960 + int(800 * std::cos(angle)), 540 + int(500 * std::sin(angle)));
        const int paints = overlay.paints;
        sendMove(overlay, p);
        settle([&] { return overlay.paints > paints; });
    }
    reportServerTime(state, server);
    overlay.hide();
}
BENCHMARK(BM_FreeHandPointerMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (!X11Desktop::open()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
