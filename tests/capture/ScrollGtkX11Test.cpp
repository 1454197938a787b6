// The scrolling capture on a GTK3 scrolled window, through the program itself: GTK describes its
// scroll bars on the accessibility bus, ignores sent wheel input and paints overlay scroll bars
// over its content while it scrolls. The program is started with --scrolling on a private display
// and session bus; a click on the window starts the capture and the result is written to a file.

#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11ScreenSource.h"
#include "settings/TProgramSettings.h"
#include "support/ProgramWindows.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int ContentWidth = 900;
constexpr int ContentHeight = 5000;
const QString Title = QStringLiteral("quorbel-scroll-gtk");

// The pixel the picture shows at content position (x, y).
QRgb contentPixel(int x, int y)
{
    return qRgb(y & 255, y >> 8, x & 255);
}

// The GTK3 scrolled picture, 900 wide (no horizontal bar), 600 rows of it in view.
class GtkPicture {
public:
    GtkPicture()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUORBEL_GTK_SCROLLED_PICTURE),
            {QStringLiteral("--title"), Title, QStringLiteral("--width"), QString::number(ContentWidth),
                QStringLiteral("--height"), QString::number(ContentHeight), QStringLiteral("--view-height"),
                QStringLiteral("600")});
        if (!m_process.waitForStarted(10000))
            return;
        m_ready = waitFor([&] { return m_process.readAllStandardOutput().contains("ready") || !running(); },
                      30000)
            && running();
    }
    ~GtkPicture()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }

private:
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess m_process;
    bool m_ready = false;
};

// Where the picture's top-left pixel lies on the screen, once the window shows row 0 at rest.
std::optional<QPoint> contentOrigin(X11Desktop &desktop)
{
    std::optional<QPoint> origin;
    waitFor(
        [&] {
            Picture screen;
            if (!desktop.screen().grab(QRect(0, 0, 1920, 1080), screen))
                return false;
            for (int y = 0; y + 1 < screen.height(); ++y) {
                const QRgb *row = screen.constRow(y);
                for (int x = 0; x + 2 < screen.width(); ++x) {
                    if ((row[x] & 0xffffff) == 0 && (row[x + 1] & 0xffffff) == 1
                        && (row[x + 2] & 0xffffff) == 2
                        && (screen.constRow(y + 1)[x] & 0xffffff) == 0x010000) {
                        origin = QPoint(x, y);
                        return true;
                    }
                }
            }
            return false;
        },
        30000);
    return origin;
}

// Starts the program with --scrolling, clicks at `point` and gives the picture it wrote; null
// when none came.
QImage scrollingCaptureAt(X11Desktop &desktop, QPoint point)
{
    QTemporaryDir root;
    const auto environment = root.isValid() ? privateProgramEnvironment(root.path()) : std::nullopt;
    if (!environment)
        return {};
    TProgramSettings settings;
    settings.AudioNotification = false;
    settings.DelayBeforeCapture = 0;
    settings.UseEffects = false;
    settings.UseCaption = false;
    settings.DisplayMouseCursor = false;
    if (!SaveSettings(settings, root.path() + QStringLiteral("/config/Quorbel/QBC/")))
        return {};
    const QString output = root.path() + QStringLiteral("/scrolled.png");
    QProcess program;
    program.setProcessEnvironment(*environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_CAPTURE_EXE),
        {QStringLiteral("--scrolling"), QStringLiteral("--no-effects"), QStringLiteral("--output"), output});
    if (!program.waitForStarted())
        return {};
    // The overlay covers the desktop once it is ready for the click.
    const bool overlay = waitFor(
        [] {
            for (const ProgramWindow &window : programWindows())
                if (window.viewable && window.bounds == QRect(0, 0, 1920, 1080))
                    return true;
            return false;
        },
        20000);
    if (overlay) {
        QTest::qWait(400);
        InputService &input = desktop.services().input;
        (void)input.movePointer(point - QPoint(5, 5));
        input.sync();
        QTest::qWait(100);
        (void)input.movePointer(point);
        (void)input.click(MouseButton::Left);
        input.sync();
    }
    if (!waitFor([&] { return program.state() == QProcess::NotRunning; }, 150000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return QImage(output);
}

// The content's left edge in the picture: where the middle row's pixels start counting x from 0.
int contentLeft(const QImage &copied)
{
    const int middle = copied.height() / 2;
    for (int x = 0; x + 2 < copied.width(); ++x) {
        if (qBlue(copied.pixel(x, middle)) == 0 && qBlue(copied.pixel(x + 1, middle)) == 1
            && qBlue(copied.pixel(x + 2, middle)) == 2)
            return x;
    }
    return -1;
}

// Every content row once, in order, top to bottom (rows that are not content, such as a frame's,
// are passed over). Within each, the content's own pixels up to the picture's right edge or the
// content's width, and beyond that one background colour, the same in every row: no scroll bar
// was copied.
::testing::AssertionResult everyRowOnceWithoutScrollBars(
    const QImage &copied, int contentWidth, int contentHeight)
{
    const int left = contentLeft(copied);
    if (left < 0)
        return ::testing::AssertionFailure() << "no content in the middle row";
    const int contentEnd = std::min(copied.width(), left + contentWidth);
    std::optional<QRgb> background;
    int expectedRow = 0;
    for (int y = 0; y < copied.height(); ++y) {
        const QRgb first = copied.pixel(left, y);
        if (qBlue(first) != 0 || qBlue(copied.pixel(left + 1, y)) != 1)
            continue;
        const int row = qRed(first) + 256 * qGreen(first);
        if (row != expectedRow)
            return ::testing::AssertionFailure()
                << "row " << row << " where " << expectedRow << " belongs, at " << y;
        ++expectedRow;
        for (int x = left; x < copied.width(); ++x) {
            const QRgb pixel = copied.pixel(x, y);
            if (x >= contentEnd && !background)
                background = pixel;
            const QRgb expected = x < contentEnd ? contentPixel(x - left, row) : *background;
            if ((pixel & 0xffffff) != (expected & 0xffffff))
                return ::testing::AssertionFailure()
                    << "pixel " << Qt::hex << pixel << " at " << Qt::dec << x << "," << y << " of "
                    << copied.width() << "x" << copied.height();
        }
    }
    if (expectedRow != contentHeight)
        return ::testing::AssertionFailure()
            << expectedRow << " content rows in " << copied.width() << "x" << copied.height();
    return ::testing::AssertionSuccess();
}

TEST(ScrollGtk, EveryRowOnceInOrderWithoutTheScrollBars)
{
    GtkPicture gtk;
    ASSERT_TRUE(gtk.ready()) << "the GTK window did not show";
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    const std::optional<QPoint> origin = contentOrigin(*desktop);
    ASSERT_TRUE(origin) << "the picture did not show";
    const QImage copied = scrollingCaptureAt(*desktop, *origin + QPoint(300, 250));
    ASSERT_FALSE(copied.isNull()) << "no picture written";

    EXPECT_TRUE(everyRowOnceWithoutScrollBars(copied, ContentWidth, ContentHeight));
    // Only the columns under the vertical bar are left out.
    EXPECT_GT(copied.width() - contentLeft(copied), ContentWidth - 30);
}

// Qt describes its scroll areas on the bus when accessibility is on. Its bar takes room beside
// the viewport, where the content narrower than the view leaves background.
TEST(ScrollQt, WithAccessibilityOnEveryRowOnceAndNoScrollBar)
{
    constexpr int QtContentWidth = 560;
    constexpr int QtContentHeight = 3000;
    QProcess qt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    qt.setProcessEnvironment(environment);
    qt.setProcessChannelMode(QProcess::ForwardedChannels);
    qt.start(QStringLiteral(QUORBEL_SCROLL_AREA),
        {QStringLiteral("300"), QStringLiteral("150"), QStringLiteral("600"), QStringLiteral("400"),
            QString::number(QtContentWidth), QString::number(QtContentHeight)});
    ASSERT_TRUE(qt.waitForStarted());
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    const std::optional<QPoint> origin = contentOrigin(*desktop);
    ASSERT_TRUE(origin) << "the scroll area did not show";
    const QImage copied = scrollingCaptureAt(*desktop, *origin + QPoint(200, 200));
    qt.kill();
    qt.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "no picture written";

    EXPECT_TRUE(everyRowOnceWithoutScrollBars(copied, QtContentWidth, QtContentHeight));
    EXPECT_GT(copied.width(), contentLeft(copied) + QtContentWidth) << "no background beside the content";
}

} // namespace
