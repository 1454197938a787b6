// The scrolling capture over content wider than the window: it scrolls down one column, then to
// the right and down again, replaying the first column's steps; and over a window with nothing
// to scroll. The content's pixels tell their own position, so the picture is decoded.

#include "support/ProgramFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ScrollColumns : public ScrollingFixture { };

// The content columns row `y` of the picture shows from its left, as long as they follow each
// other (x & 255 in blue counting up by one) on the same content row.
int consecutiveColumns(const QImage &image, int y, int *firstX = nullptr)
{
    int x = 0;
    // The first content pixel: its right neighbour continues it.
    auto continues = [&](int at) {
        const QRgb a = image.pixel(at, y), b = image.pixel(at + 1, y);
        return qRed(a) == qRed(b) && qGreen(a) == qGreen(b) && qBlue(b) == ((qBlue(a) + 1) & 255);
    };
    while (x + 1 < image.width() && !continues(x))
        ++x;
    if (firstX)
        *firstX = x;
    int count = 1;
    while (x + 1 < image.width() && continues(x)) {
        ++x;
        ++count;
    }
    return count;
}

// True when the picture holds a pixel of the colours the capture paints onto the screen to
// follow a scroll (where no compositing manager runs, as on this display).
bool holdsMarkerColour(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int i = 0; i < 3; ++i)
                if ((image.pixel(x, y) & 0xffffff) == (qRgb(177 - 7 * i, 137 - 4 * i, 159 + 11 * i) & 0xffffff))
                    return true;
    return false;
}

TEST_F(ScrollColumns, ChromiumPageWiderThanTheWindowHasEveryRowAndColumnOnce)
{
    constexpr int ContentWidth = 3000, ContentHeight = 2500;
    const QString page = canvasPage(m_root.path(), 0, ContentWidth, ContentHeight);
    ASSERT_FALSE(page.isEmpty());
    QProcess chromium;
    if (!startChromium(chromium, page, QRect(200, 100, 1000, 700)))
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(showsCanvas(QPoint(600, 400))) << "the page did not show";
    const QImage copied = scrollingCapture(QPoint(600, 400));
    chromium.kill();
    chromium.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    SCOPED_TRACE(testing::Message() << "picture " << copied.width() << "x" << copied.height());

    // Every row of the content once, in order, in the first column, the middle and the last.
    int left = 0;
    ASSERT_EQ(consecutiveColumns(copied, copied.height() / 2, &left), ContentWidth);
    for (const int x : {left + 100, left + ContentWidth / 2, left + ContentWidth - 100}) {
        const std::vector<int> rows = contentRows(copied, x);
        ASSERT_EQ(int(rows.size()), ContentHeight) << "at x " << x;
        for (int i = 0; i < ContentHeight; ++i)
            ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i << " at x " << x;
    }
    // Every column once along rows near the top, the middle and the bottom.
    for (const int y : {60, copied.height() / 3, copied.height() - 60}) {
        int rowLeft = 0;
        EXPECT_EQ(consecutiveColumns(copied, y, &rowLeft), ContentWidth) << "row " << y;
        EXPECT_EQ(rowLeft, left) << "row " << y;
    }
    EXPECT_FALSE(holdsMarkerColour(copied));
}

TEST_F(ScrollColumns, TerminalScrolledWithMarkersHasEveryLineOnceAndNoMarkerLeft)
{
    constexpr int Lines = 120;
    QProcess xterm;
    if (!startTerminal(xterm, Lines))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(showsLine(Lines - 1)) << "the terminal did not show its lines";
    const QImage copied = scrollingCapture(QPoint(450, 300));
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const QImage screen = grab(QRect(300, 150, 400, 340)).image();
    xterm.kill();
    xterm.waitForFinished(5000);
    const std::vector<std::pair<int, int>> lines = terminalLines(copied, copied.width() - 12);
    ASSERT_EQ(int(lines.size()), Lines);
    for (int i = 0; i < Lines; ++i) {
        EXPECT_EQ(lines[std::size_t(i)].first, i) << "line " << i;
        EXPECT_EQ(lines[std::size_t(i)].second, lines[0].second) << "line " << i;
    }
    EXPECT_FALSE(holdsMarkerColour(copied));
    EXPECT_FALSE(holdsMarkerColour(screen)) << "a marker stayed on the screen";
}

TEST_F(ScrollColumns, WindowWithNothingToScrollGivesOneFrame)
{
    constexpr int ContentWidth = 300, ContentHeight = 200;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_SCROLL_AREA),
        {QStringLiteral("300"), QStringLiteral("150"), QStringLiteral("600"), QStringLiteral("400"),
            QString::number(ContentWidth), QString::number(ContentHeight)});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(showsCanvas(QPoint(400, 250), 20000)) << "the scroll area did not show";
    const QImage copied = scrollingCapture(QPoint(550, 350));
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    EXPECT_LE(copied.height(), 400);
    EXPECT_LE(copied.width(), 600);
    const std::vector<int> rows = contentRows(copied, copied.width() / 4);
    ASSERT_EQ(int(rows.size()), ContentHeight);
    for (int i = 0; i < ContentHeight; ++i)
        ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
}

} // namespace
