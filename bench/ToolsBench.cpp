// The screen tools. The picture work runs anywhere; the on-screen parts need an X display, e.g.
//   scripts/xdisplay.sh -- build/bench/bench_tools
//
// BM_LensPaint/<side>: painting the lens for one pointer move out of a monitor enlarged 3
// times: one block copy (and grey where the lens reaches past the monitor).
// BM_PrepareMonitors/<smooth>: the magnifier's background work for three 1920 × 1080 monitors
// at 3 times, blocky (0) or smooth (1).
// BM_MagnifierOnScreen: from the tool's start (overlay created in the kept host window, desktop
// grabbed) until its first frame is on the screen, as another connection reading a marked pixel
// back sees it, while the preparation runs beside it; compare BM_OverlayOnScreen/1 of
// bench_capture_rectangle.
// BM_LensMoveOnScreen: one pointer move with a 650 × 650 lens shown, repainted and flushed,
// with the server's round trip.

#include "capture/OverlayHost.h"
#include "capture/ScreenGrab.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"
#include "tools/MagnifierLens.h"
#include "tools/TPrepareMagnifierThread.h"
#include "tools/TScreenMagnifier.h"

#include "FirstFrameWatch.h"
#include "XServerTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <random>

namespace {

const QSize Monitor(1920, 1080);

Picture patternDesktop(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x & 0xff, y & 0xff, int(random() & 0xff));
    }
    return Picture(image);
}

void BM_LensPaint(benchmark::State &state)
{
    const int side = int(state.range(0));
    const Picture zoomed = patternDesktop(MagnifierLens::zoomedSize(Monitor, 3.0));
    QImage lens(side, side, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, Monitor.width() - 1), y(0, Monitor.height() - 1);
    for (auto _ : state) {
        const QPoint pointer(x(random), y(random));
        MagnifierLens::paint(lens, zoomed.image(),
            MagnifierLens::block(lens.size(), zoomed.size(), pointer, 3.0, QPointF(0.5, 0.5)));
        benchmark::DoNotOptimize(lens.constBits());
    }
    state.SetBytesProcessed(state.iterations() * side * side * 4);
}
BENCHMARK(BM_LensPaint)->Arg(200)->Arg(650)->Unit(benchmark::kMicrosecond);

void BM_PrepareMonitors(benchmark::State &state)
{
    const Picture desktop = patternDesktop(QSize(Monitor.width() * 3, Monitor.height()));
    const std::vector<QRect> monitors = {QRect(QPoint(0, 0), Monitor), QRect(QPoint(1920, 0), Monitor),
        QRect(QPoint(3840, 0), Monitor)};
    for (auto _ : state) {
        std::vector<ZoomedMonitor> zoomed = zoomMonitors(desktop, monitors, 3.0, state.range(0) != 0);
        benchmark::DoNotOptimize(zoomed.data());
    }
}
BENCHMARK(BM_PrepareMonitors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

X11Desktop *backend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return desktop.get();
}

// A second connection that reads the screen while the program's own is busy.
X11Desktop *probeBackend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return desktop.get();
}

void BM_MagnifierOnScreen(benchmark::State &state)
{
    if (!backend()) {
        state.SkipWithError("needs an X display");
        return;
    }
    DesktopServices desktop = backend()->services();
    ScreenSource &probe = probeBackend()->services().screen;
    TProgramSettings settings;
    settings.MagnifierRatio = 3;
    static OverlayHost &host = *new OverlayHost;
    const QPoint marked = desktop.screen.monitors().front().center() + QPoint(37, 41);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto magnifier = std::make_unique<TScreenMagnifier>(desktop, settings);
        magnifier->showInHost(host);
        GrabDesktop(desktop, magnifier->frozenDesktop(), false);
        FirstFrameWatch watch(probe, magnifier->frozenDesktop().mutableImage(), marked, timer);
        magnifier->show();
        while (!watch.seen() && timer.nsecsElapsed() < 5'000'000'000LL)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 onScreen = watch.onScreen();
        if (onScreen == 0)
            state.SkipWithError("the first frame did not reach the screen");
        state.SetIterationTime(double(onScreen) / 1e9);
        state.PauseTiming();
        state.counters["ready_then"] = magnifier->ZoomReady();
        magnifier->hide();
        magnifier.reset();
        QTest::qWait(50);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MagnifierOnScreen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LensMoveOnScreen(benchmark::State &state)
{
    if (!backend()) {
        state.SkipWithError("needs an X display");
        return;
    }
    DesktopServices desktop = backend()->services();
    TProgramSettings settings;
    settings.MagnifierSize = 8;
    settings.MagnifierRatio = 3;
    TScreenMagnifier magnifier(desktop, settings);
    GrabDesktop(desktop, magnifier.frozenDesktop(), false);
    magnifier.show();
    QTest::qWait(200);
    QPoint point(960, 540);
    QTest::mousePress(&magnifier, Qt::LeftButton, Qt::NoModifier, point);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-12, 12);
    const double serverBefore = serverCpuMilliseconds();
    for (auto _ : state) {
        point = QPoint(std::clamp(point.x() + step(random), 300, 1600), std::clamp(point.y() + step(random), 300, 800));
        QMouseEvent move(QEvent::MouseMove, QPointF(point), magnifier.mapToGlobal(QPointF(point)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&magnifier, &move);
        QApplication::processEvents();
        desktop.input.sync();
    }
    reportServerTime(state, serverBefore);
    QTest::mouseRelease(&magnifier, Qt::LeftButton, Qt::NoModifier, point);
    magnifier.reject();
}
BENCHMARK(BM_LensMoveOnScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
