// The scrolling capture of a web page through the accessibility bus, as users meet it: Chromium
// started with accessibility on, on a private display, session bus and accessibility bus; the
// real program started for a scrolling capture, the page clicked; the saved picture and the
// program's account of the frames it took are read back.

#include "support/ProgramFixture.h"
#include "support/ProgramWindows.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int ContentHeight = 6000;
const QRgb HeaderColour = qRgb(10, 251, 30);

// The frames the page capture took, as the program reports them.
struct PageFrames {
    QRect viewport;
    std::vector<int> offsets;
};
std::optional<PageFrames> reportedFrames(const QString &log)
{
    static const QRegularExpression line(QStringLiteral("page capture: frames (\\d+) (\\d+) (\\d+) (\\d+) at offsets ([-\\d, ]*) result \\d+x\\d+"));
    const QRegularExpressionMatch match = line.match(log);
    if (!match.hasMatch())
        return std::nullopt;
    PageFrames frames {QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                           match.captured(4).toInt()),
        {}};
    for (const QString &offset : match.captured(5).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = offset.split(QLatin1Char(','));
        if (xy.size() != 2 || xy[0].toInt() != 0)
            return std::nullopt;
        frames.offsets.push_back(xy[1].toInt());
    }
    return frames;
}

class ScrollPage : public ScrollingFixture {
protected:
    void SetUp() override
    {
        ScrollingFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        // The session bus starts the accessibility bus when asked where it is.
        const bool bus = waitFor(
            [] {
                return runTool(QStringLiteral("gdbus"),
                    {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), QStringLiteral("org.a11y.Bus"),
                        QStringLiteral("--object-path"), QStringLiteral("/org/a11y/bus"), QStringLiteral("--method"),
                        QStringLiteral("org.a11y.Bus.GetAddress")})
                    .contains(QStringLiteral("unix:"));
            },
            15000);
        if (!bus)
            GTEST_SKIP() << "no accessibility bus (at-spi2-core, and a session bus)";
    }

    // Chromium showing `page` with accessibility on from its start, the only way it puts its
    // pages on the bus: the renderer's switch, and the toolkit's variable for the browser.
    void startAccessibleChromium(QProcess &chromium, const QString &page)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
        chromium.setProcessEnvironment(environment);
        ASSERT_TRUE(startChromium(chromium, page, QRect(200, 100, 1100, 800), {QStringLiteral("--force-renderer-accessibility")}));
        ASSERT_TRUE(showsCanvas(QPoint(600, 500))) << "the page did not show";
    }

    // The program's scrolling capture of the window at `point`, saved to `output`; what it logged.
    QString scrollingCaptureTo(QPoint point, const QString &output)
    {
        QProcess program;
        program.setProcessEnvironment(m_environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QUORBEL_CAPTURE_EXE),
            {QStringLiteral("--scrolling"), QStringLiteral("--no-effects"), QStringLiteral("--output"), output});
        if (!program.waitForStarted())
            return {};
        if (waitFor(overlayShown, 15000)) {
            QTest::qWait(400);
            moveTo(point);
            click();
        }
        // A long page on a loaded machine takes a while.
        if (!program.waitForFinished(120000))
            program.kill();
        return QString::fromUtf8(program.readAll());
    }
};

TEST_F(ScrollPage, ChromiumPageIsTakenAtItsOwnOffsetsWithEveryRowOnceAndItsStickyHeaderOnce)
{
    for (const int headerHeight : {0, 40}) {
        SCOPED_TRACE(headerHeight);
        const QString page = canvasPage(m_root.path(), headerHeight);
        ASSERT_FALSE(page.isEmpty());
        QProcess chromium;
        startAccessibleChromium(chromium, page);
        if (HasFatalFailure())
            return;
        const QString output = m_root.path() + QStringLiteral("/page%1.png").arg(headerHeight);
        const QString log = scrollingCaptureTo(QPoint(700, 500), output);
        chromium.kill();
        chromium.waitForFinished(5000);

        // The page path ran, not the window-based one.
        const std::optional<PageFrames> frames = reportedFrames(log);
        ASSERT_TRUE(frames) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("scrolling capture:"))) << log.toStdString();
        const QImage picture(output);
        ASSERT_FALSE(picture.isNull()) << log.toStdString();

        // Every row once, in order, the header once at the top: nothing else in the picture.
        ASSERT_EQ(picture.height(), headerHeight + ContentHeight) << "picture " << picture.width() << "x" << picture.height();
        const std::vector<int> rows = contentRows(picture, 300);
        ASSERT_EQ(int(rows.size()), ContentHeight);
        for (int i = 0; i < ContentHeight; ++i)
            ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
        for (int y = 0; y < headerHeight; ++y)
            ASSERT_EQ(picture.pixel(300, y), HeaderColour) << "row " << y;

        // The frames' offsets are where the page stood: every frame is the last one written at
        // its own offset (later ones start lower), so the rows decoded above are the rows each
        // frame showed there; and the last one reaches the page's bottom.
        ASSERT_FALSE(frames->offsets.empty());
        EXPECT_EQ(frames->offsets.front(), 0);
        EXPECT_TRUE(std::is_sorted(frames->offsets.begin(), frames->offsets.end()));
        EXPECT_EQ(frames->offsets.back() + frames->viewport.height(), picture.height());
        EXPECT_EQ(frames->viewport.width(), picture.width());
    }
}

} // namespace
