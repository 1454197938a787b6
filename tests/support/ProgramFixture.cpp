/*
 * Drives the real program on the test's X display. The free helpers find its windows through the X
 * tools, and a suite-wide openbox is started and ended around the fixtures. The fixtures build a
 * private home, fill in settings, launch the program and wait for its panel, then press keys, move
 * the pointer, read the clipboard and grab the screen. Settings may change until startProgram,
 * because launchProgram writes them only then. The scrolling helpers start xterm or Chromium, wait
 * for known colours on screen, and decode the captured picture from those colours or from the
 * canvas page's position-coding pixels.
 */
#include "support/ProgramFixture.h"

#include "support/ProgramWindows.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

namespace {

// The keysym looked up for the S of the Ctrl+Alt+S chord that ScrollingFixture binds as hotkey 6.
constexpr xcb_keysym_t KeyS = 0x73;

} // namespace

std::vector<QRect> ourViewableWindows()
{
    // Windows come in the order of the xwininfo tree; unmapped ones are dropped here, so
    // windowOfSize and overlayShown see only what is on screen.
    std::vector<QRect> windows;
    for (const ProgramWindow &window : programWindows())
        if (window.viewable)
            windows.push_back(window.bounds);
    return windows;
}

std::optional<QRect> windowOfSize(QSize size)
{
    // The first viewable window of exactly that size wins; a second window of the same size is
    // never reported.
    for (const QRect &window : ourViewableWindows())
        if (window.size() == size)
            return window;
    return std::nullopt;
}

std::optional<QRect> panelBounds()
{
    const std::optional<ProgramWindow> panel = viewablePanel();
    return panel ? std::optional<QRect>(panel->bounds) : std::nullopt;
}

bool overlayShown()
{
    // Only a window whose rectangle is exactly the desktop at the origin counts; one a pixel
    // smaller or offset does not.
    for (const QRect &window : ourViewableWindows())
        if (window == QRect(QPoint(0, 0), ProgramDesktopSize))
            return true;
    return false;
}

QProcess *startWindowManager()
{
    auto *windowManager = new QProcess;
    windowManager->start(QStringLiteral("openbox"),
        {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
            TestSupport::dataPath(QStringLiteral("app/openbox-without-print-keys.xml"))});
    // The root's _NET_SUPPORTING_WM_CHECK property appears once openbox runs, and xprop then
    // prints a "window id" line. The result of the wait is not checked, so the process is returned
    // even if the property never showed within the default 15 seconds.
    waitFor([] {
        return runTool(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"));
    });
    // The window manager announces itself before it is ready to manage new windows.
    QTest::qWait(1000);
    return windowManager;
}

// Takes the pointer by reference so the caller's copy ends up null; the pointer must not be null
// on entry. The process gets 5 seconds to exit after terminate before it is killed.
void endProcess(QProcess *&process)
{
    process->terminate();
    if (!process->waitForFinished(5000))
        process->kill();
    delete process;
    process = nullptr;
}

void PrivateProgramTest::TearDown()
{
    // Runs before the fixture members are destroyed, so the program is asked to quit while
    // m_program still owns it.
    stopProgram();
}

void PrivateProgramTest::makeHome(const QStringList &folders)
{
    // ASSERT only returns from this function; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test too. m_environment is left unchanged on failure.
    ASSERT_TRUE(m_root.isValid());
    const std::optional<QProcessEnvironment> environment = privateProgramEnvironment(m_root.path(), folders);
    ASSERT_TRUE(environment);
    m_environment = *environment;
}

void PrivateProgramTest::launchProgram()
{
    // The folder is the one privateProgramEnvironment makes under XDG_CONFIG_HOME, so the program
    // reads exactly these settings. Saving fails the test before anything is started.
    ASSERT_TRUE(SaveSettings(m_settings, m_root.path() + QStringLiteral("/config/Quorbel/QBC/")));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(m_environment);
    // The program's output goes straight to the test's own output, so nothing has to be read from
    // the process.
    m_program->setProcessChannelMode(QProcess::ForwardedChannels);
    m_program->start(QStringLiteral(QUORBEL_CAPTURE_EXE), {});
}

void PrivateProgramTest::stopProgram()
{
    // Does nothing when the program was never launched or has already exited; otherwise it gets 10
    // seconds after terminate before it is killed.
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->terminate();
        if (!m_program->waitForFinished(10000))
            m_program->kill();
    }
}

void ProgramFixture::SetUp()
{
    // The "shots" folder is the one shots() names, and AutoOutputFolder points at it below.
    ASSERT_NO_FATAL_FAILURE(makeHome({QStringLiteral("shots")}));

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

    // The test's own connection to the display, used for grabbing the screen and injecting pointer
    // input.
    m_desktop = X11Desktop::connect();
    ASSERT_TRUE(m_desktop);
}

void ProgramFixture::startProgram()
{
    ASSERT_NO_FATAL_FAILURE(launchProgram());
    ASSERT_TRUE(m_program->waitForStarted());
    // The panel is recognised by its size alone (viewablePanel), so the wait ends as soon as a
    // window of that size is mapped.
    ASSERT_TRUE(waitFor([] { return panelBounds().has_value(); }, 15000)) << "the panel did not show";
    // Putting text on the clipboard replaces any earlier image, so clipboardImage stays null until
    // the program copies a new one.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::qWait(200);
}

void ProgramFixture::hotkey(int modifiers)
{
    // Print is tapped with the given modifier mask and sync flushes the request to the server
    // before the test goes on.
    m_keys.tap(modifiers, m_keys.keycode(XSym::Print));
    m_keys.sync();
}

void ProgramFixture::startOverlay(int modifiers)
{
    hotkey(modifiers);
    ASSERT_TRUE(waitFor(overlayShown, 15000)) << "no overlay";
    // The overlay takes input once it has been activated.
    QTest::qWait(400);
}

void ProgramFixture::moveTo(QPoint point)
{
    // ASSERT returns only from moveTo, so callers continue after a failed move unless they check
    // for fatal failures.
    ASSERT_TRUE(input().movePointer(point));
    input().sync();
    QTest::qWait(60);
}

void ProgramFixture::click()
{
    ASSERT_TRUE(input().click(MouseButton::Left));
    input().sync();
}

QImage ProgramFixture::clipboardImage(int timeoutMs)
{
    QImage copied;
    waitFor(
        [&] {
            // The last read is kept in copied, so a timeout returns a null image.
            copied = QGuiApplication::clipboard()->image();
            return !copied.isNull();
        },
        timeoutMs);
    return copied;
}

Picture ProgramFixture::grab(const QRect &area)
{
    Picture screen;
    // A failed grab yields an empty Picture, which showsCanvas checks for and showsLine treats as
    // having no rows.
    if (!m_desktop->services().screen.grab(area, screen))
        return Picture();
    return screen;
}

void ScrollingFixture::SetUp()
{
    // The hotkey is set after the base SetUp but before any launch, which is when the settings are
    // saved.
    ProgramFixture::SetUp();
    m_settings.HotkeyCtrl6 = OtherXClient::Ctrl | OtherXClient::Alt;
    m_settings.HotkeyCode6 = 'S';
}

QImage ScrollingFixture::scrollingCapture(QPoint point, const std::function<void()> &duringCapture)
{
    // startProgram reports failures through ASSERT, which cannot return a value here, so a failed
    // start shows up as a missing overlay and a null result.
    startProgram();
    moveTo(point);
    // The chord is pressed while the pointer is at `point`; the click afterwards lands 10 pixels
    // right and down of it.
    m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(KeyS));
    m_keys.sync();
    if (!waitFor(overlayShown, 15000))
        return {};
    QTest::qWait(400);
    moveTo(point + QPoint(10, 10));
    click();
    // Runs after the click, while the capture is still scrolling, so it can act on the scrolled
    // program mid-capture.
    if (duringCapture)
        duringCapture();
    // A long page scrolled on a loaded machine takes a while.
    return clipboardImage(120000);
}

bool ScrollingFixture::startTerminal(QProcess &xterm, int lines)
{
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    if (terminal.isEmpty())
        return false;
    // Line i is printed on background colour 16 + i % 215, and \033[K paints that colour to the
    // line's end. "end" is printed last, and sleep keeps the window open after the output ends;
    // seq 0 to lines-1 prints exactly `lines` lines.
    xterm.start(terminal,
        {QStringLiteral("-geometry"), QStringLiteral("60x24+300+150"), QStringLiteral("-xrm"),
            QStringLiteral("*saveLines: 1000"), QStringLiteral("-e"), QStringLiteral("bash"), QStringLiteral("-c"),
            QStringLiteral("for i in $(seq 0 %1); do printf '\\033[48;5;%dm line %04d\\033[K\\033[0m\\n' "
                           "$((16 + i % 215)) $i; done; printf 'end'; sleep 600")
                .arg(lines - 1)});
    return xterm.waitForStarted();
}

bool ScrollingFixture::showsLine(int index)
{
    // The terminal's text area only: the root window around it is black, the colour of line 0.
    return waitFor(
        [&] {
            // A column one pixel wide, 310 rows from y = 165, inside the terminal placed at (300,
            // 150). Pixels are made opaque before comparing because cubeColor builds opaque
            // colours.
            const Picture screen = grab(QRect(500, 165, 1, 310));
            for (int y = 0; y < screen.height(); ++y)
                if ((screen.constRow(y)[0] | 0xff000000) == cubeColor(index))
                    return true;
            return false;
        },
        20000);
}

bool ScrollingFixture::startChromium(
    QProcess &chromium, const QString &page, const QRect &geometry, const QStringList &extra)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        return false;
    // The counter lives across tests, so every launch, even two in one test, gets a fresh profile
    // folder.
    static int profiles = 0;
    QStringList arguments {QStringLiteral("--no-sandbox"), QStringLiteral("--test-type"),
        QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"), QStringLiteral("--force-color-profile=srgb"),
        QStringLiteral("--user-data-dir=") + m_root.path() + QStringLiteral("/chromium%1").arg(++profiles),
        QStringLiteral("--window-position=%1,%2").arg(geometry.x()).arg(geometry.y()),
        QStringLiteral("--window-size=%1,%2").arg(geometry.width()).arg(geometry.height())};
    arguments += extra;
    // `page` must be an absolute path for this to form a valid file URL.
    arguments += QStringLiteral("--app=file://") + page;
    chromium.start(browser, arguments);
    return chromium.waitForStarted();
}

bool ScrollingFixture::showsCanvas(QPoint point, int timeoutMs)
{
    return waitFor(
        [&] {
            const Picture screen = grab(QRect(point, QSize(1, 2)));
            if (screen.isEmpty())
                return false;
            // Two vertically adjacent canvas pixels share blue (same x) and their red differs by
            // one modulo 256 (consecutive y). Green is y >> 8, so green < 24 accepts rows below
            // 6144 and rejects the header, whose green is 251.
            const QRgb a = screen.constRow(0)[0], b = screen.constRow(1)[0];
            return qBlue(a) == qBlue(b) && qRed(b) == ((qRed(a) + 1) & 255) && qGreen(a) < 24;
        },
        timeoutMs);
}

QRgb cubeColor(int index)
{
    static const int levels[] = {0, 95, 135, 175, 215, 255};
    // Example: index 40 gives cube 40, so levels[1], levels[0] and levels[4], that is rgb(95, 0,
    // 215). Index 215 wraps to cube 0, black.
    const int cube = index % CubeColors;
    return qRgb(levels[cube / 36], levels[(cube / 6) % 6], levels[cube % 6]);
}

std::vector<std::pair<int, int>> terminalLines(const QImage &image, int x)
{
    std::vector<std::pair<int, int>> lines;
    // 0 matches no cube colour, because every cube colour is opaque, so the first coloured row
    // always starts a new line; a row of any other colour resets it in the same way.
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
        // Safe to dereference: a matching pixel equal to previous means a line was already pushed.
        ++lines.back().second;
        previous = pixel;
    }
    return lines;
}

std::vector<int> contentRows(const QImage &image, int x)
{
    // The middle row is assumed to lie in the content, so its blue is the content x of this
    // column, modulo 256.
    const int contentX = qBlue(image.pixel(x, image.height() / 2));
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        // A content row shows the same y (red) in column x + 1 and an x one larger in blue; x + 1
        // must be inside the image. The row's y is decoded as red + 256 × green.
        if (qBlue(pixel) == contentX && qRed(image.pixel(x + 1, y)) == qRed(pixel)
            && qBlue(image.pixel(x + 1, y)) == ((contentX + 1) & 255))
            rows.push_back(qRed(pixel) + 256 * qGreen(pixel));
    }
    return rows;
}

QString canvasPage(const QString &folder, int headerHeight, int width, int height)
{
    // The name holds all three parameters, so pages of different shapes do not overwrite each
    // other, while the same parameters rewrite the same file.
    const QString path = folder + QStringLiteral("/page%1-%2x%3.html").arg(headerHeight).arg(width).arg(height);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QString header = headerHeight > 0
        ? QStringLiteral("<div style='position:sticky;top:0;height:%1px;background:rgb(10,251,30)'></div>").arg(headerHeight)
        : QString();
    // Each pixel stores y & 255 in red, y >> 8 in green, x & 255 in blue and full alpha, the
    // encoding that contentRows and showsCanvas decode.
    file.write(QStringLiteral(
        "<!DOCTYPE html><html><body style='margin:0'>%1<canvas id=c width=%2 height=%3 style='display:block'>"
        "</canvas><script>const w=%2,h=%3,c=document.getElementById('c').getContext('2d');"
        "const d=c.createImageData(w,h);for(let y=0;y<h;y++)for(let x=0;x<w;x++){const i=4*(y*w+x);"
        "d.data[i]=y&255;d.data[i+1]=y>>8;d.data[i+2]=x&255;d.data[i+3]=255;}c.putImageData(d,0,0);</script>"
        "</body></html>")
                   .arg(header)
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    return path;
}
