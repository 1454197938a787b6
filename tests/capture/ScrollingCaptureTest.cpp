#include "capture/ScrollingCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Content whose every pixel tells where it lies: (x, y) = (y & 255, y >> 8, x & 255).
QRgb contentPixel(int x, int y)
{
    return qRgb(y & 255, y >> 8, x & 255);
}
// Rows of a header (footer) that stays in place: green 251 (252), red the row inside it.
QRgb fixedPixel(int x, int row, bool footer)
{
    return qRgb(row & 255, footer ? 252 : 251, x & 255);
}

// What one result row shows: a content row, a header or footer row, or something else.
struct RowMeaning {
    enum Kind { Content, Header, Footer, Other } kind;
    int row;
    bool operator==(const RowMeaning &) const = default;
};
RowMeaning decode(const Picture &picture, int y, int x = 7)
{
    const QRgb pixel = picture.constRow(y)[x];
    if (qBlue(pixel) != (x & 255))
        return {RowMeaning::Other, -1};
    if (qGreen(pixel) == 251)
        return {RowMeaning::Header, qRed(pixel)};
    if (qGreen(pixel) == 252)
        return {RowMeaning::Footer, qRed(pixel)};
    return {RowMeaning::Content, qRed(pixel) + 256 * qGreen(pixel)};
}

// A window that scrolls a tall (and maybe wide) content, as a program would show it.
struct SimulatedWindow : ScrollTarget {
    QSize content;
    QSize shotSize;
    std::vector<int> lineSteps {37};
    int horizontalStep = 0;
    bool ignoresLineSteps = false;
    int wheelStep = 60;
    int header = 0;
    int footer = 0;
    int stopAfterSteps = -1;
    // The vertical bar's position (the offset) can be read.
    bool barReadable = false;
    QPoint offset;
    int stepsTaken = 0;
    int stepsRight = 0;
    // Lines a step moves when the capture asks for several; ignored unless `honoursLines`.
    bool honoursLines = false;
    int lines = 1;
    // Pixels painted onto the screen stick to the content under them, as on a screen where a
    // window scrolls by copying what it shows; content coordinates.
    bool markers = false;
    std::map<std::pair<int, int>, QRgb> painted;
    int paints = 0;
    int stepsIgnored = 0;

    int maxY() const { return std::max(0, content.height() - shotSize.height()); }
    int maxX() const { return std::max(0, content.width() - shotSize.width()); }

    void shot(Picture &picture) override
    {
        picture = Picture(shotSize.width(), shotSize.height());
        for (int y = 0; y < shotSize.height(); ++y) {
            QRgb *row = picture.row(y);
            for (int x = 0; x < shotSize.width(); ++x) {
                if (y < header)
                    row[x] = fixedPixel(x, y, false);
                else if (y >= shotSize.height() - footer)
                    row[x] = fixedPixel(x, y - (shotSize.height() - footer), true);
                else
                    row[x] = contentPixel(offset.x() + x, offset.y() + y);
            }
        }
        for (const auto &[at, color] : painted) {
            const QPoint inShot = QPoint(at.first, at.second) - offset;
            if (inShot.y() >= header && inShot.y() < shotSize.height() - footer && picture.rect().contains(inShot))
                picture.row(inShot.y())[inShot.x()] = color;
        }
    }
    bool paintsMarkers() override { return markers; }
    void paintPixel(QPoint point, QRgb color) override
    {
        ++paints;
        const QPoint at = point + offset;
        if (color == contentPixel(at.x(), at.y()))
            painted.erase({at.x(), at.y()});
        else
            painted[{at.x(), at.y()}] = color;
    }
    QRgb screenPixel(QPoint point) override
    {
        Picture now;
        shot(now);
        return now.constRow(point.y())[point.x()];
    }
    void scrollToTop() override { offset.setY(0); }
    void stepDown(bool wheelMode) override
    {
        ++stepsTaken;
        if (!wheelMode && ignoresLineSteps) {
            ++stepsIgnored;
            return;
        }
        const int step = (wheelMode ? wheelStep : lineSteps[std::size_t(stepsTaken) % lineSteps.size()])
            * (honoursLines ? lines : 1);
        offset.setY(std::min(offset.y() + step, maxY()));
    }
    void setLinesPerStep(int count) override { lines = count; }
    void stepRight() override
    {
        ++stepsRight;
        offset.setX(std::min(offset.x() + horizontalStep, maxX()));
    }
    int verticalPosition() override { return barReadable ? offset.y() : -1; }
    bool stopRequested() override { return stopAfterSteps >= 0 && stepsTaken >= stopAfterSteps; }
};

struct ScrollCase {
    const char *name;
    QSize content;
    QSize window;  // W' × H'
    std::vector<int> lineSteps;
    int header = 0;
    int footer = 0;
    bool ignoresLineSteps = false;
    int horizontalStep = 0;
    int stopAfterSteps = -1;
    // Nothing is known of a horizontal bar, so the capture tries a step to the right.
    bool horizontalUnknown = false;
    bool honoursLines = false;
};

void PrintTo(const ScrollCase &c, std::ostream *out)
{
    *out << c.name;
}

class ScrollingCaptureCases : public ::testing::TestWithParam<ScrollCase> { };

TEST_P(ScrollingCaptureCases, EveryContentRowAppearsOnceInOrder)
{
    const ScrollCase &c = GetParam();
    SimulatedWindow window;
    window.content = c.content;
    window.shotSize = c.window + QSize(1, 1);
    window.lineSteps = c.lineSteps;
    window.header = c.header;
    window.footer = c.footer;
    window.ignoresLineSteps = c.ignoresLineSteps;
    window.horizontalStep = c.horizontalStep;
    window.stopAfterSteps = c.stopAfterSteps;
    window.honoursLines = c.honoursLines;
    const ScrollArea area {300, 200, 300 + c.window.width(), 200 + c.window.height()};
    ScrollBars bars;
    bars.horizontal = c.horizontalStep > 0 || c.horizontalUnknown;
    bars.horizontalUnknown = c.horizontalUnknown;
    ScrollingCapture capture(area, bars);
    const Picture result = capture.run(window);

    // The result ends where the window stood at the end: its last view, shot rows [0, H').
    const int expectedHeight = window.offset.y() + c.window.height();
    ASSERT_EQ(result.height(), expectedHeight);
    ASSERT_EQ(result.width(), window.offset.x() + c.window.width() - 1);
    const int footerStart = expectedHeight - std::max(0, c.footer - 1);
    std::vector<int> columns {7, result.width() / 2, result.width() - 2};
    for (const int x : columns) {
        for (int y = 0; y < result.height(); ++y) {
            RowMeaning expected {RowMeaning::Content, y};
            if (y < c.header)
                expected = {RowMeaning::Header, y};
            else if (y >= footerStart)
                expected = {RowMeaning::Footer, y - footerStart};
            const RowMeaning found = decode(result, y, x);
            ASSERT_EQ(found.kind, expected.kind) << "row " << y << " column " << x;
            ASSERT_EQ(found.row, expected.row) << "row " << y << " column " << x;
        }
    }
    if (c.ignoresLineSteps) {
        EXPECT_TRUE(capture.wheelMode());
    }
    if (c.header > 50) {
        EXPECT_EQ(capture.header(), c.header);
    }
    if (c.horizontalUnknown && c.horizontalStep == 0) {
        EXPECT_EQ(window.stepsRight, 1) << "one step shows the window does not scroll sideways";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScrollingCaptureCases,
    ::testing::Values(ScrollCase {"EvenLineSteps", {640, 2000}, {600, 400}, {37}},
        ScrollCase {"StepsOfChangingSize", {640, 2400}, {600, 400}, {40, 120, 60, 7, 90}},
        ScrollCase {"StickyHeaderTallerThanTheBandOffset", {640, 2400}, {600, 400}, {60}, 80},
        ScrollCase {"HeaderAndFooter", {640, 2400}, {600, 500}, {45, 70}, 40, 30},
        ScrollCase {"WindowUnder150Rows", {300, 700}, {280, 120}, {13}},
        ScrollCase {"DoesNotScroll", {640, 401}, {600, 400}, {37}},
        ScrollCase {"OnlyTheWheelScrolls", {640, 1500}, {600, 400}, {37}, 0, 0, true},
        ScrollCase {"StoppedByAKey", {640, 5000}, {600, 400}, {50}, 0, 0, false, 0, 12},
        ScrollCase {"WiderThanTheWindowInColumns", {1500, 1300}, {600, 400}, {50}, 0, 0, false, 40},
        ScrollCase {"ColumnsWhereNoBarIsKnown", {1500, 1300}, {600, 400}, {50}, 0, 0, false, 40, -1, true},
        ScrollCase {"NoColumnsWhereNoBarIsKnown", {640, 1300}, {600, 400}, {50}, 0, 0, false, 0, -1, true},
        ScrollCase {"SeveralLinesPerStep", {640, 3000}, {600, 400}, {19, 23}, 0, 0, false, 0, -1, false, true},
        ScrollCase {"SeveralLinesPerStepUnderAHeader", {640, 2600}, {600, 400}, {20}, 80, 0, false, 0, -1, false,
            true},
        ScrollCase {"SeveralLinesPerStepReplayedInColumns", {1500, 2600}, {600, 400}, {20}, 0, 0, false, 40, -1,
            false, true}),
    [](const ::testing::TestParamInfo<ScrollCase> &info) { return std::string(info.param.name); });

// Markers measure each step as the signatures do, and none is left on the screen or in the
// picture.
TEST(ScrollingCapture, MarkersMeasureTheStepsTheSignaturesFindAndLeaveNoTrace)
{
    struct Case {
        const char *name;
        QSize content;
        std::vector<int> lineSteps;
        int horizontalStep;
    };
    const Case cases[] = {{"even", {640, 2000}, {37}, 0}, {"changing", {640, 2400}, {40, 120, 60, 7, 90}, 0},
        {"columns", {1500, 1300}, {50}, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picture results[2];
        std::vector<int> steps[2];
        for (const bool markers : {false, true}) {
            SimulatedWindow window;
            window.content = c.content;
            window.shotSize = QSize(601, 401);
            window.lineSteps = c.lineSteps;
            window.horizontalStep = c.horizontalStep;
            window.markers = markers;
            ScrollBars bars;
            bars.horizontal = c.horizontalStep > 0;
            ScrollingCapture capture({0, 0, 600, 400}, bars);
            results[markers] = capture.run(window);
            steps[markers] = capture.steps();
            EXPECT_TRUE(window.painted.empty()) << "a marker stayed on the screen";
            if (markers) {
                // Three painted and three put back at every step.
                EXPECT_GE(window.paints, 6 * int(capture.steps().size()));
            }
        }
        EXPECT_EQ(steps[1], steps[0]);
        EXPECT_TRUE(results[1] == results[0]);
    }
}

TEST(ScrollingCapture, SmallStepsAskForSeveralLinesWithinHalfTheWindow)
{
    SimulatedWindow window;
    window.content = QSize(640, 3000);
    window.shotSize = QSize(601, 401);
    window.lineSteps = {20};
    window.honoursLines = true;
    ScrollingCapture capture({0, 0, 600, 400}, {});
    (void)capture.run(window);
    ASSERT_GT(capture.steps().size(), 3u);
    // Two single lines measure the line; then 9 lines would reach 180 of the 200-row limit, but
    // 8 are the most asked for.
    EXPECT_EQ(capture.stepLines()[0], 1);
    EXPECT_EQ(capture.stepLines()[1], 1);
    EXPECT_EQ(capture.stepLines()[2], 8);
    EXPECT_EQ(capture.steps()[2], 160);
}

TEST(ScrollingCapture, FirstColumnRecordsItsMeasuredSteps)
{
    SimulatedWindow window;
    window.content = QSize(640, 700);
    window.shotSize = QSize(601, 401);
    window.lineSteps = {30, 50};
    ScrollingCapture capture({0, 0, 600, 400}, {});
    (void)capture.run(window);
    // 299 rows to scroll: the pattern as long as it fits, then the 9 rows left.
    const std::vector<int> expected {50, 30, 50, 30, 50, 30, 50, 9};
    EXPECT_EQ(capture.steps(), expected);
}

TEST(ScrollingCapture, TakesTheWheelOnceStepsAreIgnored)
{
    // Without a readable bar, three steps that move nothing; with one, the first step that
    // leaves the bar where it was.
    struct Case {
        bool barReadable;
        int stepsIgnored;
    };
    for (const Case c : {Case {false, 3}, Case {true, 1}}) {
        SCOPED_TRACE(c.barReadable ? "readable bar" : "no readable bar");
        SimulatedWindow window;
        window.content = QSize(640, 1500);
        window.shotSize = QSize(601, 401);
        window.ignoresLineSteps = true;
        window.barReadable = c.barReadable;
        ScrollBars bars;
        bars.verticalReadable = c.barReadable;
        ScrollingCapture capture({0, 0, 600, 400}, bars);
        const Picture result = capture.run(window);
        EXPECT_TRUE(capture.wheelMode());
        EXPECT_EQ(window.stepsIgnored, c.stepsIgnored);
        EXPECT_EQ(window.offset.y(), window.maxY());
        ASSERT_EQ(result.height(), window.maxY() + 400);
        for (int y = 0; y < result.height(); ++y)
            ASSERT_EQ(decode(result, y), (RowMeaning {RowMeaning::Content, y})) << "row " << y;
    }
}

} // namespace
