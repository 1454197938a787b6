// The scrolling capture over real programs, from the click that starts it until the picture is
// assembled: Chromium with smooth scrolling showing a 1000 × 6000 canvas, and a Qt scroll area
// 3000 rows tall. Run inside a virtual display with a window manager:
//   scripts/xdisplay.sh -- build/bench/bench_scrolling_programs
// Counters: the whole capture (total_s), per screen height of content (per_screen_ms), and
// the rows the picture came to (rows; a wrong count means the capture went wrong).

#include "capture/ScreenGrab.h"
#include "capture/TCaptureHTML.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Opens one X11Desktop on the first call and keeps it for the process; each later call returns the
// same object.
X11Desktop &backend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
    return *desktop;
}

// Waits until two rows down one column at `point` differ by one in red: content whose pixels
// tell their position shows there.
bool showsContent(ScreenSource &screen, QPoint point, int timeoutMs)
{
    // qWaitFor keeps processing events and re-evaluating the lambda until it returns true or
    // timeoutMs passes, and returns whether it became true.
    return QTest::qWaitFor(
        [&] {
            Picture two;
            // A 1 × 2 grab: the pixel at point and the one directly below it.
            if (!screen.grab(QRect(point, QSize(1, 2)), two))
                return false;
            const QRgb a = two.constRow(0)[0], b = two.constRow(1)[0];
            // Red must rise by exactly one going down and blue stay the same; the & 255 lets red
            // wrap from 255 to 0 between rows 255 and 256.
            return qBlue(a) == qBlue(b) && qRed(b) == ((qRed(a) + 1) & 255);
        },
        timeoutMs);
}

// Writes the test page into folder and returns its path, or an empty string when the file cannot
// be opened, which the caller treats as unable to run.
QString canvasPage(const QString &folder)
{
    const QString path = folder + QStringLiteral("/page.html");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Each canvas pixel gets red y & 255, green y >> 8, blue x & 255 and full opacity, so row 300
    // at column 10 reads red 44, green 1, blue 10, which showsContent recognises.
    file.write("<!DOCTYPE html><html><body style='margin:0'><canvas id=c width=1000 height=6000 "
               "style='display:block'></canvas><script>const c=document.getElementById('c').getContext('2d');"
               "const d=c.createImageData(1000,6000);for(let y=0;y<6000;y++)for(let x=0;x<1000;x++){"
               "const i=4*(y*1000+x);d.data[i]=y&255;d.data[i+1]=y>>8;d.data[i+2]=x&255;d.data[i+3]=255;}"
               "c.putImageData(d,0,0);</script></body></html>");
    return path;
}

// One scrolling capture clicked at `point`, as the controller runs it; the picture's height.
int captureAt(DesktopServices &desktop, TProgramSettings &settings, QPoint point, double &seconds)
{
    // Same order for every capture: make the overlay, grab the desktop into its frozen picture,
    // show it, then wait until it is armed.
    auto overlay = std::make_unique<TCaptureHTML>(desktop, settings);
    GrabDesktop(desktop, overlay->frozenDesktop(), false, nullptr);
    overlay->show();
    // Not armed within 5 s gives -1, which runCaptures reports as no capture.
    if (!QTest::qWaitFor([&] { return overlay->armed(); }, 5000))
        return -1;
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(overlay.get(), &move);
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(point), QPointF(point), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QElapsedTimer timer;
    timer.start();
    // The scrolling capture runs within this sendEvent, so the time read when it returns covers
    // the capture from the click until the picture is assembled.
    QApplication::sendEvent(overlay.get(), &press);
    seconds = double(timer.nsecsElapsed()) / 1e9;
    // An empty optional means no picture came out, reported as -1 like a failed arming.
    const std::optional<CapturedPicture> capture = overlay->takeCapture();
    overlay->hide();
    return capture ? capture->picture.height() : -1;
}

void runCaptures(benchmark::State &state, QPoint point, int windowHeight)
{
    DesktopServices desktop = backend().services();
    TProgramSettings settings;
    settings.UseEffects = false;
    settings.UseCaption = false;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        double seconds = 0;
        rows = captureAt(desktop, settings, point, seconds);
        if (rows < 0) {
            state.SkipWithError("no capture");
            return;
        }
        // With manual time the iteration counts only the capture's own seconds, not the 300 ms
        // pause that follows.
        state.SetIterationTime(seconds);
        total += seconds;
        QTest::qWait(300);
    }
    // Mean seconds per capture, e.g. captures of 3 s and 5 s give total_s 4.
    const double perIteration = total / double(state.iterations());
    state.counters["total_s"] = perIteration;
    // rows / windowHeight is the number of screens of content: 6000 rows in an 800-row window is
    // 7.5 screens, and 4 s over 7.5 screens gives about 533 ms. rows is the last capture's height.
    state.counters["per_screen_ms"] = perIteration * 1000 / (double(rows) / windowHeight);
    state.counters["rows"] = rows;
}

void ChromiumSmoothScrolling(benchmark::State &state)
{
    // findExecutable returns an empty string when the program is not on the path; the skip covers
    // that and a page that could not be written.
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QTemporaryDir folder;
    const QString page = canvasPage(folder.path());
    if (browser.isEmpty() || page.isEmpty()) {
        state.SkipWithError("chromium is not installed");
        return;
    }
    QProcess chromium;
    // The window is placed at 200,100 and sized 1100 × 800, so the points checked and clicked
    // below fall inside it; the profile lives in the temporary folder, which QTemporaryDir removes
    // when it goes out of scope.
    chromium.start(browser,
        {QStringLiteral("--no-sandbox"), QStringLiteral("--test-type"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"), QStringLiteral("--force-color-profile=srgb"),
            QStringLiteral("--user-data-dir=") + folder.path() + QStringLiteral("/profile"),
            QStringLiteral("--window-position=200,100"), QStringLiteral("--window-size=1100,800"),
            QStringLiteral("--app=file://") + page});
    // Waits up to 60 s for the page's content to appear at that point before any capture is timed.
    if (!chromium.waitForStarted() || !showsContent(backend().services().screen, QPoint(600, 500), 60000)) {
        state.SkipWithError("the page did not show");
        return;
    }
    // 800 is the window height from --window-size, used for per_screen_ms.
    runCaptures(state, QPoint(700, 500), 800);
    // Killed and then waited for, so the process has exited before the temporary folder is
    // removed.
    chromium.kill();
    chromium.waitForFinished(5000);
}
// UseManualTime makes the reported time the SetIterationTime values; two captures per run.
BENCHMARK(ChromiumSmoothScrolling)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

void QtScrollArea(benchmark::State &state)
{
    QProcess program;
    // QUORBEL_SCROLL_AREA is a macro holding the helper program's path; it is started with six
    // numeric arguments.
    program.start(QStringLiteral(QUORBEL_SCROLL_AREA),
        {QStringLiteral("300"), QStringLiteral("150"), QStringLiteral("600"), QStringLiteral("400"),
            QStringLiteral("560"), QStringLiteral("3000")});
    if (!program.waitForStarted() || !showsContent(backend().services().screen, QPoint(500, 350), 20000)) {
        state.SkipWithError("the scroll area did not show");
        return;
    }
    // 400 is passed as the window height used for per_screen_ms.
    runCaptures(state, QPoint(550, 350), 400);
    program.kill();
    program.waitForFinished(5000);
}
BENCHMARK(QtScrollArea)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The QApplication must exist before any benchmark creates widgets; benchmark::Initialize then
    // takes its own flags out of argc and argv.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
