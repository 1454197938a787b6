#include "platform/desktop/WindowSnapshot.h"

#include <gtest/gtest.h>

#include <random>

namespace {

WindowNode node(std::uint32_t id, const QRect &bounds, int parent = -1, int topLevel = 0)
{
    WindowNode n;
    n.id = WindowId(id);
    n.parent = parent;
    n.topLevel = topLevel;
    n.bounds = bounds;
    n.region = QRegion(bounds);
    return n;
}

// Two overlapping top-level windows; the lower one has a child control that the upper one
// partly covers, and the upper one is round.
WindowSnapshot sampleSnapshot(bool withMap)
{
    std::vector<WindowNode> nodes;
    nodes.push_back(node(1, QRect(100, 100, 400, 300)));
    nodes.push_back(node(2, QRect(120, 140, 100, 40), 0, 0));
    WindowNode round = node(3, QRect(200, 150, 200, 200));
    round.topLevel = 2;
    round.region = QRegion(round.bounds, QRegion::Ellipse);
    round.shaped = true;
    nodes.push_back(round);
    return WindowSnapshot(std::move(nodes), withMap ? QRect(0, 0, 800, 600) : QRect());
}

TEST(WindowSnapshot, TopmostDeepestWindowAnswersEachPoint)
{
    struct Case {
        QPoint point;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{105, 105}, 1}, // the lower window's own area
        {{125, 145}, 2}, // its child control
        {{219, 179}, 2}, // the control's last pixel, outside the round window's ellipse
        {{300, 250}, 3}, // the round window covers the lower window
        {{202, 190}, 1}, // inside the round window's rectangle but outside its ellipse
        {{50, 50}, 0}, // no window
        {{500, 400}, 0}, // just past the lower window (right and bottom exclusive)
        {{499, 399}, 1},
    };
    for (bool withMap : {true, false}) {
        const WindowSnapshot snapshot = sampleSnapshot(withMap);
        EXPECT_EQ(snapshot.hasPointMap(), withMap);
        for (const Case &c : cases) {
            EXPECT_EQ(snapshot.windowAt(c.point).value, c.expected)
                << "at " << c.point.x() << "," << c.point.y() << (withMap ? " with map" : " by walking");
        }
    }
}

TEST(WindowSnapshot, PointsOutsideTheMapAreAnsweredByWalking)
{
    std::vector<WindowNode> nodes {node(7, QRect(-300, 0, 600, 100))};
    const WindowSnapshot snapshot(std::move(nodes), QRect(0, 0, 800, 600));
    EXPECT_EQ(snapshot.windowAt(QPoint(-100, 50)).value, 7u);
    EXPECT_EQ(snapshot.windowAt(QPoint(100, 50)).value, 7u);
    EXPECT_EQ(snapshot.windowAt(QPoint(-400, 50)).value, 0u);
}

TEST(WindowSnapshot, FindsNodesAndTheirTopLevel)
{
    const WindowSnapshot snapshot = sampleSnapshot(true);
    const WindowNode *control = snapshot.find(WindowId(2));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isTopLevel());
    EXPECT_EQ(snapshot.topLevelOf(*control).id, WindowId(1));
    EXPECT_EQ(snapshot.find(WindowId(99)), nullptr);
}

// The map and the walk must agree everywhere on a busy random desktop.
TEST(WindowSnapshot, MapAgreesWithWalkOnRandomDesktop)
{
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> coordinate(-50, 700);
    std::uniform_int_distribution<int> extent(5, 300);
    std::vector<WindowNode> nodes;
    for (int top = 0; top < 40; ++top) {
        const int topIndex = int(nodes.size());
        WindowNode window = node(1000 + top * 10,
            QRect(coordinate(random), coordinate(random), extent(random), extent(random)), -1, topIndex);
        if (top % 5 == 0) {
            window.region = QRegion(window.bounds, QRegion::Ellipse);
            window.shaped = true;
        }
        nodes.push_back(window);
        for (int child = 1; child <= top % 3; ++child) {
            const QRect &b = window.bounds;
            WindowNode control = node(1000 + top * 10 + child,
                QRect(b.x() + child * 7, b.y() + child * 5, b.width() / 2, b.height() / 2), topIndex,
                topIndex);
            control.region &= window.region;
            nodes.push_back(control);
        }
    }
    const WindowSnapshot mapped(nodes, QRect(0, 0, 640, 480));
    const WindowSnapshot walked(nodes, QRect());
    for (int y = 0; y < 480; y += 3) {
        for (int x = 0; x < 640; x += 3) {
            ASSERT_EQ(mapped.windowAt(QPoint(x, y)), walked.windowAt(QPoint(x, y))) << "at " << x << "," << y;
        }
    }
}

} // namespace
