// The window/object, rectangle and freehand captures and the two screen tools as users meet them:
// the real program runs on a private X display with a window manager, another program's windows
// are on screen, the hotkeys and the panel's buttons start the overlays, XTest drives the pointer,
// and the screen, the clipboard and the automatic-save folder are read back.

#include "capture/FreeHandPath.h"
#include "OtherXClient.h"
#include "platform/x11/X11Desktop.h"
#include "settings/TProgramSettings.h"
#include "support/ProgramWindows.h"
#include "X11TestSupport.h"
#include "XClientProcess.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using X11TestSupport::waitUntil;

constexpr xcb_keysym_t KeyEscape = 0xff1b, KeyReturn = 0xff0d, KeyM = 0x6d, KeyC = 0x63;
const QSize DesktopSize(1920, 1080);

// The viewable windows of the program, root coordinates.
std::vector<QRect> ourViewableWindows()
{
    std::vector<QRect> windows;
    for (const ProgramWindow &window : programWindows())
        if (window.viewable)
            windows.push_back(window.bounds);
    return windows;
}

std::optional<QRect> panelBounds()
{
    for (const QRect &window : ourViewableWindows())
        if (window.size() == QSize(213, 52))
            return window;
    return std::nullopt;
}

// An overlay covers the whole desktop.
bool overlayShown()
{
    for (const QRect &window : ourViewableWindows())
        if (window == QRect(QPoint(0, 0), DesktopSize))
            return true;
    return false;
}

class ProgramCaptureModes : public ::testing::Test {
protected:
    // A window manager without key bindings of its own, so Print Screen is free for the program.
    static void SetUpTestSuite()
    {
        s_windowManager = new QProcess;
        s_windowManager->start(QStringLiteral("openbox"),
            {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                qEnvironmentVariable("QUORBEL_TEST_DATA") + QStringLiteral("/app/openbox-without-print-keys.xml")});
        waitUntil(
            [] {
                return runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            10000);
        // The window manager announces itself before it is ready to manage new windows.
        QTest::qWait(1000);
    }
    static void TearDownTestSuite()
    {
        s_windowManager->terminate();
        if (!s_windowManager->waitForFinished(5000))
            s_windowManager->kill();
        delete s_windowManager;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const std::optional<QProcessEnvironment> environment
            = privateProgramEnvironment(m_root.path(), {QStringLiteral("shots")});
        ASSERT_TRUE(environment);
        m_environment = *environment;

        m_settings.AudioNotification = false;
        m_settings.DelayBeforeCapture = 0;
        m_settings.CaptureDestination = 1;
        m_settings.AutoOutputFolder = shots();
        m_settings.AutoOutputFormat = 3;
        m_settings.FilenameTemplate = QStringLiteral("shot-###");
        m_settings.AutoSerial = 7;
        m_settings.UseEffects = false;
        m_settings.UseCaption = false;
        m_settings.DisplayMouseCursor = false;

        m_desktop = X11Desktop::connect();
        ASSERT_TRUE(m_desktop);
        ASSERT_TRUE(m_client.started());
    }

    void TearDown() override
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->terminate();
            if (!m_program->waitForFinished(10000))
                m_program->kill();
        }
    }

    QString shots() const { return m_root.path() + QStringLiteral("/shots/"); }

    void startProgram()
    {
        ASSERT_TRUE(SaveSettings(m_settings, m_root.path() + QStringLiteral("/config/Quorbel/QBC/")));
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(m_environment);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(QStringLiteral(QUORBEL_CAPTURE_EXE), {});
        ASSERT_TRUE(m_program->waitForStarted());
        ASSERT_TRUE(waitUntil([] { return panelBounds().has_value(); }, 15000)) << "the panel did not show";
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::qWait(200);
    }

    // Another program's window of one colour, with its client area where the window manager put it.
    QRect otherWindow(const QRect &bounds, QRgb color, WindowId *id = nullptr)
    {
        const WindowId window = m_client.window(bounds, color);
        const WindowSnapshot snapshot = X11TestSupport::waitForWindows(*m_desktop, {window});
        if (id)
            *id = window;
        const auto *info = snapshot.find(window);
        return info ? info->bounds : QRect();
    }

    void hotkey(int modifiers)
    {
        m_keys.tap(modifiers, m_keys.keycode(XSym::Print));
        m_keys.sync();
    }

    void startOverlay(int modifiers)
    {
        hotkey(modifiers);
        ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no overlay";
        // The overlay takes input once it has been activated.
        QTest::qWait(400);
    }

    void moveTo(QPoint point)
    {
        ASSERT_TRUE(input().movePointer(point));
        input().sync();
        QTest::qWait(60);
    }
    void click()
    {
        ASSERT_TRUE(input().click(MouseButton::Left));
        input().sync();
    }

    QImage clipboardImage(int timeoutMs = 15000)
    {
        QImage copied;
        waitUntil(
            [&] {
                copied = QGuiApplication::clipboard()->image();
                return !copied.isNull();
            },
            timeoutMs);
        return copied;
    }

    InputService &input() { return m_desktop->services().input; }

    static inline QProcess *s_windowManager = nullptr;
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    TProgramSettings m_settings;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<X11Desktop> m_desktop;
    OtherXClient m_keys;
    XClientProcess m_client;
};

// The program's viewable window of exactly `size`, root coordinates.
std::optional<QRect> windowOfSize(QSize size)
{
    for (const QRect &window : ourViewableWindows())
        if (window.size() == size)
            return window;
    return std::nullopt;
}

// True when every pixel of the image has `color`.
bool allOf(const QImage &image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (color & 0xffffff))
                return false;
    return true;
}

TEST_F(ProgramCaptureModes, CtrlPrintScreenDragsARectangleOntoTheClipboard)
{
    const QRgb green = qRgb(40, 160, 90);
    const QRect window = otherWindow(QRect(300, 200, 500, 400), green);
    startProgram();
    startOverlay(OtherXClient::Ctrl);
    // Up and to the left, both corners included.
    const QPoint from = window.topLeft() + QPoint(400, 300), to = window.topLeft() + QPoint(50, 40);
    moveTo(from);
    ASSERT_TRUE(input().pressButton(MouseButton::Left));
    input().sync();
    moveTo((from + to) / 2);
    moveTo(to);
    ASSERT_TRUE(input().releaseButton(MouseButton::Left));
    input().sync();
    const QImage copied = clipboardImage();
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    EXPECT_EQ(copied.size(), QSize(351, 261));
    EXPECT_TRUE(allOf(copied, green));
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, AltPrintScreenCapturesTheControlUnderThePointer)
{
    const QRgb blue = qRgb(0, 0, 200), yellow = qRgb(230, 210, 20);
    WindowId dialog;
    const QRect dialogBounds = otherWindow(QRect(600, 300, 400, 300), blue, &dialog);
    const WindowId control = m_client.child(dialog, QRect(30, 40, 120, 60), yellow);
    X11TestSupport::waitForWindows(*m_desktop, {dialog, control});
    startProgram();
    startOverlay(OtherXClient::Alt);
    moveTo(dialogBounds.topLeft() + QPoint(200, 200));
    moveTo(dialogBounds.topLeft() + QPoint(90, 70));
    QTest::qWait(200);
    click();
    const QImage copied = clipboardImage();
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    EXPECT_EQ(copied.size(), QSize(120, 60));
    EXPECT_TRUE(allOf(copied, yellow));
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, CtrlShiftPrintScreenSavesAFreehandTriangleWithWhiteAround)
{
    m_settings.CaptureDestination = 3;
    const QRgb red = qRgb(200, 30, 30);
    const QRect window = otherWindow(QRect(200, 150, 700, 600), red);
    startProgram();
    startOverlay(OtherXClient::Ctrl | OtherXClient::Shift);
    const QPoint a = window.topLeft() + QPoint(100, 100), b = window.topLeft() + QPoint(500, 120),
                 c = window.topLeft() + QPoint(260, 420);
    for (const QPoint point : {a, b}) {
        moveTo(point);
        click();
        QTest::qWait(600);
    }
    moveTo(c);
    // The third point and a double click close the triangle.
    click();
    click();
    const QString expected = shots() + QStringLiteral("shot-007.png");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(expected); }, 15000)) << "no file";
    QImage saved;
    ASSERT_TRUE(waitUntil([&] { return saved.load(expected) && !saved.isNull(); }));
    std::vector<QPoint> path = {a, b, c, a};
    correctFreeHandPath(path);
    const QRegion region = freeHandRegion(path);
    const QRect box = region.boundingRect();
    ASSERT_EQ(saved.size(), box.size());
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            ASSERT_EQ(saved.pixel(x, y) & 0xffffff,
                (region.contains(box.topLeft() + QPoint(x, y)) ? red : qRgb(255, 255, 255)) & 0xffffff)
                << x << "," << y;
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, PanelButtonsOpenTheOverlaysAndEscapeBringsThePanelBack)
{
    startProgram();
    // The window/object, rectangle and freehand buttons, second to fourth of the row.
    for (const int slot : {2, 3, 4}) {
        const std::optional<QRect> panel = panelBounds();
        ASSERT_TRUE(panel);
        moveTo(panel->topLeft() + QPoint(2 + 23 * (slot - 1) + 11, 26 + 11));
        click();
        ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no overlay for button " << slot;
        ASSERT_FALSE(panelBounds()) << "the panel stayed up during the capture";
        QTest::qWait(400);
        m_keys.tap(0, m_keys.keycode(KeyEscape));
        m_keys.sync();
        ASSERT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000)) << slot;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(QDir(shots()).isEmpty());
}

TEST_F(ProgramCaptureModes, MagnifierHotkeyShowsTheBlockUnderThePointerDoubledWhileTheButtonIsHeld)
{
    m_settings.HotkeyCtrl7 = OtherXClient::Ctrl | OtherXClient::Alt;
    m_settings.HotkeyCode7 = 'M';
    m_settings.MagnifierSize = 2;
    m_settings.MagnifierRatio = 1;
    m_settings.MagnifierShape = 0;
    m_settings.SmoothMagnifier = false;
    const QRgb blue = qRgb(20, 60, 200);
    const QRect window = otherWindow(QRect(300, 200, 500, 400), blue);
    startProgram();
    // Near the window's right edge, so the lens shows where the blue ends, doubled.
    const QPoint pointer(window.right() - 30, window.center().y());
    moveTo(pointer);
    m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(KeyM));
    m_keys.sync();
    ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no magnifier";
    QTest::qWait(400);
    // The row through the pointer, from 100 left of it to 100 right: the lens's width.
    auto screenRow = [&] {
        Picture row;
        EXPECT_TRUE(m_desktop->services().screen.grab(QRect(pointer.x() - 100, pointer.y(), 200, 1), row));
        return row;
    };
    const Picture before = screenRow();
    auto rgb = [](const Picture &row, int x) { return row.constRow(0)[x] & 0xffffffu; };
    int blueEnd = 100;
    while (blueEnd < 200 && rgb(before, blueEnd) == (blue & 0xffffffu))
        ++blueEnd;
    ASSERT_GT(blueEnd, 100);
    ASSERT_LT(blueEnd, 150) << "the window's edge is not within 50 pixels of the pointer";

    ASSERT_TRUE(input().pressButton(MouseButton::Left));
    input().sync();
    Picture lens;
    // The lens shows the 100 pixels around the pointer, each twice: the blue reaches further.
    const int lensBlueEnd = 2 * (blueEnd - 50);
    EXPECT_TRUE(waitUntil(
        [&] {
            lens = screenRow();
            return rgb(lens, lensBlueEnd - 1) == (blue & 0xffffffu);
        },
        10000))
        << "no lens";
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(rgb(lens, x), rgb(before, 50 + x / 2)) << x;

    ASSERT_TRUE(input().releaseButton(MouseButton::Left));
    input().sync();
    moveTo(pointer);
    EXPECT_TRUE(waitUntil([&] { return screenRow() == before; }, 10000)) << "the lens stayed";
    m_keys.tap(0, m_keys.keycode(KeyEscape));
    m_keys.sync();
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, ColourPickerHotkeyEnterAndTheHexButtonPutTheColourOnTheClipboard)
{
    m_settings.HotkeyCtrl8 = OtherXClient::Ctrl | OtherXClient::Alt;
    m_settings.HotkeyCode8 = 'C';
    const QRect window = otherWindow(QRect(400, 300, 300, 200), qRgb(12, 34, 56));
    startProgram();
    moveTo(window.center());
    m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(KeyC));
    m_keys.sync();
    ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no colour picker";
    QTest::qWait(400);
    m_keys.tap(0, m_keys.keycode(KeyReturn));
    m_keys.sync();
    std::optional<QRect> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = windowOfSize(QSize(397, 341))).has_value(); }, 15000))
        << "no result dialog";
    EXPECT_FALSE(overlayShown());
    QTest::qWait(300);
    // The copy button after "Hex:".
    moveTo(dialog->topLeft() + QPoint(362 + 11, 271 + 11));
    click();
    QString copied;
    EXPECT_TRUE(waitUntil(
        [&] {
            copied = runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                          QStringLiteral("clipboard")});
            return copied == QStringLiteral("0C2238");
        },
        10000))
        << qPrintable(copied);
    EXPECT_TRUE(waitUntil([] { return !windowOfSize(QSize(397, 341)) && panelBounds().has_value(); }, 15000));
}

} // namespace

// The colour of line `index` of the terminal test: xterm's 6 × 6 × 6 colour cube (indices 16 to
// 230; the last one is the terminal's own white), so every line of a run of 215 has its own.
constexpr int CubeColors = 215;
QRgb cubeColor(int index)
{
    static const int levels[] = {0, 95, 135, 175, 215, 255};
    const int cube = index % CubeColors;
    return qRgb(levels[cube / 36], levels[(cube / 6) % 6], levels[cube % 6]);
}

// The lines a column of the picture shows, top to bottom: each run of one cube colour is one
// line, numbered by its place in the cube, with its height in rows.
std::vector<std::pair<int, int>> terminalLines(const QImage &image, int x)
{
    std::vector<std::pair<int, int>> lines;
    QRgb previous = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y) | 0xff000000;
        int index = -1;
        for (int i = 0; i < CubeColors && index < 0; ++i)
            if (cubeColor(i) == pixel)
                index = i;
        if (index < 0) {
            previous = 0;
            continue;
        }
        if (pixel != previous)
            lines.push_back({index, 0});
        ++lines.back().second;
        previous = pixel;
    }
    return lines;
}

// The scrolling capture over another program: the program is started, the capture chosen with
// the hotkey and started with a click at `point`; `duringCapture` runs while it scrolls.
class ScrollingCaptures : public ProgramCaptureModes {
protected:
    void SetUp() override
    {
        ProgramCaptureModes::SetUp();
        m_settings.HotkeyCtrl6 = OtherXClient::Ctrl | OtherXClient::Alt;
        m_settings.HotkeyCode6 = 'S';
    }

    QImage scrollingCapture(QPoint point, const std::function<void()> &duringCapture = {})
    {
        startProgram();
        moveTo(point);
        m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(0x73));
        m_keys.sync();
        if (!waitUntil(overlayShown, 15000))
            return {};
        QTest::qWait(400);
        moveTo(point + QPoint(10, 10));
        click();
        if (duringCapture)
            duringCapture();
        // A long page scrolled on a loaded machine takes a while.
        return clipboardImage(120000);
    }

    static constexpr int LineCount = 300;

    // An xterm with `lines` numbered lines, each on a cube colour, showing the last.
    bool startTerminal(QProcess &xterm, int lines = LineCount)
    {
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("xterm"));
        if (terminal.isEmpty())
            return false;
        xterm.start(terminal,
            {QStringLiteral("-geometry"), QStringLiteral("60x24+300+150"), QStringLiteral("-xrm"),
                QStringLiteral("*saveLines: 1000"), QStringLiteral("-e"), QStringLiteral("bash"), QStringLiteral("-c"),
                QStringLiteral("for i in $(seq 0 %1); do printf '\\033[48;5;%dm line %04d\\033[K\\033[0m\\n' "
                               "$((16 + i % 215)) $i; done; printf 'end'; sleep 600")
                    .arg(lines - 1)});
        return xterm.waitForStarted();
    }
    // Waits until the terminal shows line `index` (its text area only: the root window around it
    // is black, the colour of line 0).
    bool showsLine(int index)
    {
        return waitUntil(
            [&] {
                Picture screen;
                if (!m_desktop->services().screen.grab(QRect(500, 165, 1, 310), screen))
                    return false;
                for (int y = 0; y < screen.height(); ++y)
                    if ((screen.constRow(y)[0] | 0xff000000) == cubeColor(index))
                        return true;
                return false;
            },
            20000);
    }
};

TEST_F(ScrollingCaptures, TerminalHasEveryLineOnceInOrder)
{
    QProcess xterm;
    if (!startTerminal(xterm))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(showsLine(LineCount - 1)) << "the terminal did not show its lines";
    const QImage copied = scrollingCapture(QPoint(450, 300));
    xterm.kill();
    xterm.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const std::vector<std::pair<int, int>> lines = terminalLines(copied, copied.width() - 12);
    ASSERT_EQ(int(lines.size()), LineCount) << "picture " << copied.width() << "x" << copied.height();
    for (int i = 0; i < LineCount; ++i) {
        EXPECT_EQ(lines[std::size_t(i)].first, i % CubeColors) << "line " << i;
        EXPECT_EQ(lines[std::size_t(i)].second, lines[0].second) << "line " << i;
    }
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ScrollingCaptures, KeyPressedMidCaptureKeepsTheLinesAssembledSoFar)
{
    // Fewer lines than colours, so that a line seen tells where the terminal stands.
    constexpr int Lines = 200;
    QProcess xterm;
    if (!startTerminal(xterm, Lines))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(showsLine(Lines - 1)) << "the terminal did not show its lines";
    const QImage copied = scrollingCapture(QPoint(450, 300), [this] {
        // Once the capture has scrolled back to the top and some way down again.
        showsLine(0);
        showsLine(60);
        m_keys.tap(0, m_keys.keycode(KeyEscape));
        m_keys.sync();
    });
    xterm.kill();
    xterm.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const std::vector<std::pair<int, int>> lines = terminalLines(copied, copied.width() - 12);
    ASSERT_GT(lines.size(), 60u);
    ASSERT_LT(lines.size(), std::size_t(Lines)) << "the capture did not stop";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, int(i)) << "line " << i;
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].second, lines[0].second) << "line " << i;
        }
    }
}

// The content rows a column of a picture whose pixels tell their own position shows, top to
// bottom; rows that are not content (title bar, frames) are left out. The column's content x
// is read from the middle row.
std::vector<int> contentRows(const QImage &image, int x)
{
    const int contentX = qBlue(image.pixel(x, image.height() / 2));
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        if (qBlue(pixel) == contentX && qRed(image.pixel(x + 1, y)) == qRed(pixel)
            && qBlue(image.pixel(x + 1, y)) == ((contentX + 1) & 255))
            rows.push_back(qRed(pixel) + 256 * qGreen(pixel));
    }
    return rows;
}

TEST_F(ScrollingCaptures, QtScrollAreaHasEveryRowOnceInOrder)
{
    constexpr int ContentHeight = 3000;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_SCROLL_AREA),
        {QStringLiteral("300"), QStringLiteral("150"), QStringLiteral("600"), QStringLiteral("400"),
            QStringLiteral("560"), QString::number(ContentHeight)});
    ASSERT_TRUE(program.waitForStarted());
    // Until the content shows: row 0's first pixels somewhere near the window's top left.
    ASSERT_TRUE(waitUntil(
        [&] {
            Picture screen;
            if (!m_desktop->services().screen.grab(QRect(300, 150, 600, 400), screen))
                return false;
            return (screen.constRow(200)[200] & 0xffffff) != 0 && qGreen(screen.constRow(200)[200]) == 0
                && qRed(screen.constRow(201)[200]) == qRed(screen.constRow(200)[200]) + 1;
        },
        20000))
        << "the scroll area did not show";
    const QImage copied = scrollingCapture(QPoint(550, 350));
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const std::vector<int> rows = contentRows(copied, 200);
    ASSERT_EQ(int(rows.size()), ContentHeight) << "picture " << copied.width() << "x" << copied.height();
    for (int i = 0; i < ContentHeight; ++i)
        ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
}

// A page of Chromium with a canvas whose pixels tell their position, 1000 × 6000, scrolled
// smoothly by Chromium itself; with `headerHeight`, a sticky header above it in its own colour.
QString canvasPage(const QString &folder, int headerHeight)
{
    const QString path = folder + QStringLiteral("/page%1.html").arg(headerHeight);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QString header = headerHeight > 0
        ? QStringLiteral("<div style='position:sticky;top:0;height:%1px;background:rgb(10,251,30)'></div>").arg(headerHeight)
        : QString();
    file.write(QStringLiteral(
        "<!DOCTYPE html><html><body style='margin:0'>%1<canvas id=c width=1000 height=6000 style='display:block'>"
        "</canvas><script>const c=document.getElementById('c').getContext('2d');"
        "const d=c.createImageData(1000,6000);for(let y=0;y<6000;y++)for(let x=0;x<1000;x++){const i=4*(y*1000+x);"
        "d.data[i]=y&255;d.data[i+1]=y>>8;d.data[i+2]=x&255;d.data[i+3]=255;}c.putImageData(d,0,0);</script>"
        "</body></html>")
                   .arg(header)
                   .toUtf8());
    return path;
}

TEST_F(ScrollingCaptures, ChromiumPageHasEveryRowOnceInOrderAndItsStickyHeaderOnce)
{
    QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    constexpr int ContentHeight = 6000;
    for (const int headerHeight : {0, 40}) {
        SCOPED_TRACE(headerHeight);
        const QString page = canvasPage(m_root.path(), headerHeight);
        ASSERT_FALSE(page.isEmpty());
        QProcess chromium;
        chromium.start(browser,
            {QStringLiteral("--no-sandbox"), QStringLiteral("--test-type"), QStringLiteral("--disable-gpu"),
                QStringLiteral("--no-first-run"), QStringLiteral("--force-color-profile=srgb"),
                QStringLiteral("--user-data-dir=") + m_root.path() + QStringLiteral("/chromium%1").arg(headerHeight),
                QStringLiteral("--window-position=200,100"), QStringLiteral("--window-size=1100,800"),
                QStringLiteral("--app=file://") + page});
        ASSERT_TRUE(chromium.waitForStarted());
        // Until the canvas shows: two rows down one column differ by one in red.
        ASSERT_TRUE(waitUntil(
            [&] {
                Picture screen;
                if (!m_desktop->services().screen.grab(QRect(600, 500, 1, 2), screen))
                    return false;
                const QRgb a = screen.constRow(0)[0], b = screen.constRow(1)[0];
                return qBlue(a) == qBlue(b) && qRed(b) == ((qRed(a) + 1) & 255) && qGreen(a) < 24;
            },
            60000))
            << "the page did not show";
        const QImage copied = scrollingCapture(QPoint(700, 500));
        chromium.kill();
        chromium.waitForFinished(5000);
        if (m_program) {
            m_program->terminate();
            m_program->waitForFinished(10000);
        }
        ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
        const std::vector<int> rows = contentRows(copied, 300);
        ASSERT_EQ(int(rows.size()), ContentHeight) << "picture " << copied.width() << "x" << copied.height();
        for (int i = 0; i < ContentHeight; ++i)
            ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
        // The header once, right above the content.
        int headerRows = 0;
        for (int y = 0; y < copied.height(); ++y)
            headerRows += (copied.pixel(300, y) & 0xffffff) == 0x0afb1e;
        EXPECT_EQ(headerRows, headerHeight);
    }
}
