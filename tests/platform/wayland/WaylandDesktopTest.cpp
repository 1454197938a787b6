// The Wayland desktop beside a real headless sway: the screen comes from the compositor through
// wlroots' screen copies, windows and input from XWayland. grim, the compositor's usual
// screenshot tool, is the reference for the pixels; swaymsg sets the outputs up and says where
// they are.
//
// With QUORBEL_SCREENSHOTS set to a folder, the test leaves grim's screenshots of the overlay in
// use there.

#include "platform/wayland/WaylandDesktop.h"
#include "capture/ScreenGrab.h"
#include "capture/TRectangleCapture.h"
#include "platform/wayland/SwayWindowTree.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreenSource.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"

#include "support/PictureWindow.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// sway and XWayland take longer than an X server alone to carry a change out.
template <typename Condition> bool waitUntil(Condition condition)
{
    return TestSupport::waitUntil(condition, 10000);
}

// Runs a program to its end and returns what it wrote; a failure fails the test.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

void sway(const QString &command)
{
    run(QStringLiteral("swaymsg"), {command});
}

// Output name -> bounds, as sway lays them out (logical coordinates).
std::map<QString, QRect> swayOutputs()
{
    std::map<QString, QRect> result;
    const QJsonArray outputs
        = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {"-r", "-t", "get_outputs"})).array();
    for (const QJsonValue &value : outputs) {
        const QJsonObject output = value.toObject();
        if (!output.value("active").toBool())
            continue;
        const QJsonObject rect = output.value("rect").toObject();
        result[output.value("name").toString()] = QRect(rect.value("x").toInt(), rect.value("y").toInt(),
            rect.value("width").toInt(), rect.value("height").toInt());
    }
    return result;
}

// A file grim wrote, read back as a picture.
Picture readPicture(const QString &path)
{
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return Picture(image.convertToFormat(QImage::Format_RGB32));
}

// grim's picture of one output at its own pixel size, and reduced to the output's logical size
// by ImageMagick (the reduction a scaled output goes through).
struct GrimShot {
    Picture native;
    Picture logical;
};

GrimShot grim(const QString &output, QSize logicalSize)
{
    QTemporaryDir folder;
    const QString native = folder.filePath(QStringLiteral("native.ppm"));
    const QString logical = folder.filePath(QStringLiteral("logical.ppm"));
    run(QStringLiteral("grim"), {"-t", "ppm", "-o", output, native});
    run(QStringLiteral("convert"),
        {native, "-filter", "Box", "-resize",
            QStringLiteral("%1x%2!").arg(logicalSize.width()).arg(logicalSize.height()), logical});
    return {readPicture(native), readPicture(logical)};
}

using TestSupport::PictureWindow;

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::unique_ptr<X11Desktop> xwayland = X11Desktop::open();
        ASSERT_TRUE(xwayland) << "no XWayland";
        Result<std::unique_ptr<WaylandDesktop>> opened = WaylandDesktop::open(std::move(xwayland));
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        backend = std::move(opened).value();
        ASSERT_EQ(backend->grabber(), WaylandDesktop::Grabber::ScreenCopy);
        ASSERT_NE(backend->swayWindows(), nullptr);
    }

    // Shows `pattern` at `origin` and returns once the compositor shows it on the first output,
    // the one at scale 1.
    void show(PictureWindow &window, const Picture &pattern, QPoint origin)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        DesktopServices desktop = backend->services();
        const QRect visible = QRect(origin, pattern.size()).intersected(desktop.screen.monitors().front());
        ASSERT_TRUE(waitUntil([&] {
            Picture check;
            return desktop.screen.grab(visible, check).ok()
                && check == pattern.copy(visible.translated(-origin));
        }));
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORBEL_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        run(QStringLiteral("grim"), {folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    }

    std::unique_ptr<WaylandDesktop> backend;
    TProgramSettings settings;
};

TEST_F(WaylandDesktopTest, FullScreenGrabEqualsGrimOnOutputsAtDifferentPlacesAndScales)
{
    // A second output right of the first, lower and at scale 2: 800 × 600 logical pixels.
    sway(QStringLiteral("create_output"));
    sway(QStringLiteral("output HEADLESS-1 position 0 240"));
    sway(QStringLiteral(
        "output HEADLESS-2 resolution 1600x1200 position 1280 0 scale 2 background #604020 solid_color"));
    ASSERT_TRUE(waitUntil([&] { return backend->screen().monitors().size() == 2; }));
    const std::map<QString, QRect> outputs = swayOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs.at("HEADLESS-1"), QRect(0, 240, 1280, 720));
    EXPECT_EQ(outputs.at("HEADLESS-2"), QRect(1280, 0, 800, 600));
    EXPECT_EQ(backend->screen().monitors(),
        (std::vector<QRect> {outputs.at("HEADLESS-1"), outputs.at("HEADLESS-2")}));

    // A picture across both outputs, so neither shows one colour only.
    const QPoint origin(1000, 400);
    const Picture pattern = TestSupport::patternPicture(480, 300);
    PictureWindow shown(pattern, origin);
    show(shown, pattern, origin);

    DesktopServices desktop = backend->services();
    Picture full;
    GrabDesktop(desktop, full, false);
    ASSERT_EQ(full.size(), QSize(2080, 960));
    // Where no output is, the picture is white.
    EXPECT_EQ(full.constRow(0)[0], 0xffffffffu);
    EXPECT_EQ(full.constRow(959)[2079], 0xffffffffu);
    for (const auto &[name, bounds] : outputs) {
        SCOPED_TRACE(name.toStdString());
        const GrimShot reference = grim(name, bounds.size());
        const int tolerance = reference.native.size() == bounds.size() ? 0 : 2;
        EXPECT_TRUE(TestSupport::picturesMatch(reference.logical, full.copy(bounds), tolerance));
        // At the output's own pixel size, the copy is grim's exactly.
        for (const auto &output : backend->connection()->outputs()) {
            if (output->name != name)
                continue;
            Result<QImage> native = backend->screenCopy()->captureOutput(*output);
            ASSERT_TRUE(native) << native.error().message.toStdString();
            EXPECT_TRUE(TestSupport::picturesMatch(reference.native, Picture(*native)));
        }
    }
}

TEST_F(WaylandDesktopTest, RectangleOverlayOnTheFrozenScreenCapturesExactlyThePixelsBeneath)
{
    // Points are given on the first output, wherever another test has left it.
    DesktopServices desktop = backend->services();
    const QPoint base = desktop.screen.monitors().front().topLeft();
    const QPoint origin = base + QPoint(300, 150);
    const Picture pattern = TestSupport::patternPicture(640, 480);
    PictureWindow shown(pattern, origin);
    show(shown, pattern, origin);

    ASSERT_TRUE(desktop.input.movePointer(base + QPoint(900, 600)));
    TRectangleCapture overlay(desktop, settings, desktop.screen.monitors().front());
    GrabDesktop(desktop, overlay.frozenDesktop(), settings.DisplayMouseCursor, &overlay.cursorDrawPos());
    overlay.show();
    ASSERT_TRUE(waitUntil([&] { return overlay.armed(); }));
    const auto moveTo = [&](QPoint onOutput) {
        const QPoint point = base + onOutput;
        ASSERT_TRUE(desktop.input.movePointer(point));
        desktop.input.sync();
        ASSERT_TRUE(waitUntil([&] { return overlay.lastMouse() == point || !overlay.isVisible(); }));
    };
    moveTo(QPoint(700, 450));
    screenshot(QStringLiteral("wayland-rectangle-crosshair"));

    // Drag from (700, 450) up and left to (420, 210): 281 × 241 with both corners.
    ASSERT_TRUE(desktop.input.pressButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return overlay.anchor().has_value(); }));
    moveTo(QPoint(560, 330));
    moveTo(QPoint(420, 210));
    // The compositor shows the overlay: the band's corner inverted in green and blue.
    const QRgb corner = pattern.constRow(210 - 150)[420 - 300];
    Picture onScreen;
    EXPECT_TRUE(waitUntil([&] {
        return desktop.screen.grab(QRect(base + QPoint(420, 210), QSize(1, 1)), onScreen).ok()
            && (onScreen.constRow(0)[0] & 0xffffff) == ((corner ^ 0xffffu) & 0xffffff);
    }));
    screenshot(QStringLiteral("wayland-rectangle-band"));

    ASSERT_TRUE(desktop.input.releaseButton(MouseButton::Left));
    desktop.input.sync();
    ASSERT_TRUE(waitUntil([&] { return !overlay.isVisible(); }));
    ASSERT_TRUE(overlay.result());
    EXPECT_TRUE(TestSupport::picturesMatch(
        pattern.copy(QRect(QPoint(120, 60), QSize(281, 241))), overlay.result()->picture));
}

TEST_F(WaylandDesktopTest, NativeWindowsComeFromSwaysTreeWithTheirPixels)
{
    QProcess client;
    client.start(QStringLiteral(QUORBEL_WAYLAND_CLIENT), {QStringLiteral("#20c040")});
    ASSERT_TRUE(client.waitForStarted());
    DesktopServices desktop = backend->services();
    // sway tiles the window over its output's workspace and gives it the focus.
    const WindowNode *found = nullptr;
    WindowSnapshot snapshot;
    ASSERT_TRUE(waitUntil([&] {
        snapshot = desktop.windows.snapshot();
        const auto &nodes = snapshot.nodes();
        const auto native = std::find_if(nodes.begin(), nodes.end(),
            [](const WindowNode &node) { return (node.id.value & SwayWindowTree::NativeBit) != 0; });
        found = native == nodes.end() ? nullptr : &*native;
        return found != nullptr;
    }));
    const WindowNode window = *found;
    // Where swaymsg says the window is.
    QRect swayRect;
    const std::function<void(const QJsonObject &)> find = [&](const QJsonObject &node) {
        if (node.value("id").toInteger() == (window.id.value & ~SwayWindowTree::NativeBit)) {
            const QJsonObject rect = node.value("rect").toObject();
            swayRect = QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                rect.value("height").toInt());
        }
        for (const char *key : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(key).toArray())
                find(child.toObject());
        }
    };
    find(QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"})).object());
    EXPECT_EQ(window.bounds, swayRect);
    EXPECT_FALSE(window.bounds.isEmpty());
    EXPECT_EQ(snapshot.windowAt(window.bounds.center()), window.id);
    EXPECT_TRUE(waitUntil([&] { return desktop.windows.foregroundWindow() == window.id; }));
    EXPECT_TRUE(desktop.windows.isWindow(window.id));

    // The compositor shows its pixels to the grab, which XWayland alone never could.
    Picture shown(window.bounds.width(), window.bounds.height(), false, qRgb(0x20, 0xc0, 0x40));
    Picture grabbed;
    EXPECT_TRUE(
        waitUntil([&] { return desktop.screen.grab(window.bounds, grabbed).ok() && grabbed == shown; }));

    client.kill();
    client.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !desktop.windows.isWindow(window.id); }));
}

} // namespace
