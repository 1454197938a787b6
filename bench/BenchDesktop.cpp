// Screen grabbing and the window map on a real X server. Run inside a virtual display, e.g.
//   scripts/xdisplay.sh --size 3840x2160x24 -- build/bench/bench_desktop
// Benchmarks that need a larger screen than the display has are skipped.
//
// The baseline is a bare MIT-SHM GetImage into a segment attached once, written with xcb
// directly: the least any grab can cost. Wall times suffer when other work shares the
// machine, so the grabs also report the X server's processor time per grab (server_ms,
// read from /proc for the process at the other end of the connection).

#include "capture/ScreenGrab.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/x11/X11Desktop.h"

#include "XServerTime.h"

#include <benchmark/benchmark.h>

#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

struct RawDisplay {
    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;

    RawDisplay()
    {
        int number = 0;
        connection = xcb_connect(nullptr, &number);
        if (xcb_connection_has_error(connection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < number; ++i)
            xcb_screen_next(&it);
        screen = it.data;
    }
    bool ok() const { return screen != nullptr; }
    bool fits(int width, int height) const
    {
        return ok() && screen->width_in_pixels >= width && screen->height_in_pixels >= height;
    }
};

RawDisplay &raw()
{
    static RawDisplay display;
    return display;
}

X11Desktop &backend()
{
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::connect();
    return *desktop;
}

void BM_BareShmGetImage(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    RawDisplay &display = raw();
    if (!display.fits(width, height)) {
        state.SkipWithError("screen too small");
        return;
    }
    xcb_connection_t *c = display.connection;
    const std::size_t bytes = std::size_t(width) * height * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void *address = shmat(id, nullptr, 0);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    std::free(xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0)));
    shmctl(id, IPC_RMID, nullptr);
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        auto *reply = xcb_shm_get_image_reply(c,
            xcb_shm_get_image(c, display.screen->root, 0, 0, std::uint16_t(width), std::uint16_t(height), ~0u,
                XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
    reportServerTime(state, server);
    xcb_shm_detach(c, segment);
    xcb_flush(c);
    shmdt(address);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The screen source's grab into a picture that is reused, as repeated shots of one area do.
void BM_Grab(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!raw().fits(width, height)) {
        state.SkipWithError("screen too small");
        return;
    }
    ScreenSource &screen = backend().services().screen;
    Picture picture;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        if (!screen.grab(QRect(0, 0, width, height), picture))
            state.SkipWithError("grab failed");
        benchmark::DoNotOptimize(picture.constRow(0));
    }
    reportServerTime(state, server);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 4);
}

// GrabDesktop as a capture runs it: a new picture every time.
void BM_GrabDesktopNewPicture(benchmark::State &state)
{
    DesktopServices desktop = backend().services();
    QPoint cursorDrawPos;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        Picture picture;
        GrabDesktop(desktop, picture, true, &cursorDrawPos);
        benchmark::DoNotOptimize(picture.constRow(0));
    }
    reportServerTime(state, server);
}

BENCHMARK(BM_BareShmGetImage)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grab)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabDesktopNewPicture)->Unit(benchmark::kMillisecond);

// Sixty top-level windows of another client on a 1920 × 1080 desktop: a third of them with
// child windows, a few shaped.
struct SixtyWindows {
    bool ready = false;

    SixtyWindows()
    {
        RawDisplay &display = raw();
        if (!display.ok())
            return;
        xcb_connection_t *c = display.connection;
        std::mt19937 random(60);
        std::uniform_int_distribution<int> x(0, 1500), y(0, 800), w(200, 900), h(150, 700);
        for (int i = 0; i < 60; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            const std::uint32_t values[] = {0x101010u * std::uint32_t(i % 16)};
            const int width = w(random), height = h(random);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.screen->root, std::int16_t(x(random)),
                std::int16_t(y(random)), std::uint16_t(width), std::uint16_t(height), 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, display.screen->root_visual, XCB_CW_BACK_PIXEL, values);
            for (int child = 0; child < (i % 3 == 0 ? 3 : 0); ++child) {
                const xcb_window_t control = xcb_generate_id(c);
                xcb_create_window(c, XCB_COPY_FROM_PARENT, control, window, std::int16_t(10 + 60 * child), 10,
                    50, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, display.screen->root_visual, XCB_CW_BACK_PIXEL,
                    values);
                xcb_map_window(c, control);
            }
            if (i % 12 == 5) {
                std::vector<xcb_rectangle_t> rows;
                for (int row = 0; row < height; ++row) {
                    const double dy = (row + 0.5 - height / 2.0) / (height / 2.0);
                    const int half = int(width / 2.0 * std::sqrt(std::max(0.0, 1 - dy * dy)));
                    rows.push_back(
                        {std::int16_t(width / 2 - half), std::int16_t(row), std::uint16_t(2 * half), 1});
                }
                xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                    window, 0, 0, std::uint32_t(rows.size()), rows.data());
            }
            xcb_map_window(c, window);
        }
        xcb_flush(c);
        // A window manager frames them one by one; wait until all sixty are there.
        for (int attempt = 0; attempt < 200 && !ready; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int topLevels = 0;
            const WindowSnapshot snapshot = backend().services().windows.snapshot({}, false);
            for (const WindowNode &node : snapshot.nodes())
                topLevels += node.isTopLevel();
            ready = topLevels >= 60;
        }
    }
};

bool sixtyWindows()
{
    static SixtyWindows windows;
    return windows.ready;
}

void BM_WindowMap60(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    WindowTree &tree = backend().services().windows;
    std::size_t nodes = 0;
    const double server = serverCpuMilliseconds();
    for (auto _ : state) {
        const WindowSnapshot snapshot = tree.snapshot();
        nodes = snapshot.nodes().size();
        benchmark::DoNotOptimize(snapshot.hasPointMap());
    }
    reportServerTime(state, server);
    state.counters["windows"] = double(nodes);
}

// 150,000 questions, the number a window capture asks on a 1920 × 1080 desktop.
void BM_WindowAtLookups150k(benchmark::State &state)
{
    if (!sixtyWindows()) {
        state.SkipWithError("windows did not appear");
        return;
    }
    const WindowSnapshot snapshot = backend().services().windows.snapshot();
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(0, 1919), y(0, 1079);
    std::vector<QPoint> points(150000);
    for (QPoint &point : points)
        point = QPoint(x(random), y(random));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const QPoint &point : points)
            sum += snapshot.windowAt(point).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 150000);
}

BENCHMARK(BM_WindowMap60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAtLookups150k)->Unit(benchmark::kMicrosecond);

// The map alone, without the server: sixty windows of the in-memory desktop.
void BM_PointMapOnly60(benchmark::State &state)
{
    FakeDesktop fake;
    std::mt19937 random(60);
    std::uniform_int_distribution<int> x(0, 1500), y(0, 800), w(200, 900), h(150, 700);
    for (int i = 0; i < 60; ++i) {
        const WindowId window = fake.addWindow(QRect(x(random), y(random), w(random), h(random)));
        for (int child = 0; child < (i % 3 == 0 ? 3 : 0); ++child)
            fake.addWindow(
                QRect(fake.window(window)->bounds.topLeft() + QPoint(10 + 60 * child, 10), QSize(50, 30)),
                window);
    }
    for (auto _ : state) {
        const WindowSnapshot snapshot = fake.snapshot();
        benchmark::DoNotOptimize(snapshot.hasPointMap());
    }
}

BENCHMARK(BM_PointMapOnly60)->Unit(benchmark::kMillisecond);

} // namespace
