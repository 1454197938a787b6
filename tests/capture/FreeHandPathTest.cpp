#include "capture/FreeHandPath.h"

#include <gtest/gtest.h>

#include <cmath>

QT_BEGIN_NAMESPACE
// Readable points in failure messages.
void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}
QT_END_NAMESPACE

namespace {

using Path = std::vector<QPoint>;

TEST(FreeHandPathTest, ClosingRule)
{
    struct Case {
        Path path;
        bool closed;
    } cases[] = {
        {{}, false},
        {{{10, 10}, {50, 10}, {10, 10}}, false}, // three points are not enough
        {{{10, 10}, {50, 10}, {50, 50}, {13, 13}}, true}, // within 3 on both axes
        {{{10, 10}, {50, 10}, {50, 50}, {7, 7}}, true},
        {{{10, 10}, {50, 10}, {50, 50}, {14, 10}}, false}, // 4 off on x
        {{{10, 10}, {50, 10}, {50, 50}, {10, 6}}, false}, // 4 off on y
        {{{10, 10}, {50, 10}, {50, 50}, {30, 30}, {10, 10}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(freeHandPathClosed(c.path), c.closed) << c.path.size();
}

TEST(FreeHandPathTest, NearStartNeedsMoreThanTwoPoints)
{
    const Path two = {{100, 100}, {200, 100}};
    const Path three = {{100, 100}, {200, 100}, {200, 200}};
    EXPECT_FALSE(nearFreeHandStart(two, QPoint(100, 100)));
    EXPECT_TRUE(nearFreeHandStart(three, QPoint(100, 100)));
    EXPECT_TRUE(nearFreeHandStart(three, QPoint(103, 97)));
    EXPECT_FALSE(nearFreeHandStart(three, QPoint(104, 100)));
    EXPECT_FALSE(nearFreeHandStart(three, QPoint(100, 96)));
}

TEST(FreeHandPathTest, BottomRightCorrectionComparesWithTheCorrectedPredecessor)
{
    struct Case {
        Path path;
        Path corrected;
    } cases[] = {
        {{{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
            {{10, 10}, {21, 10}, {20, 21}, {10, 20}, {10, 10}}},
        // A straight run right: each point is compared with its already moved predecessor, so a
        // point the previous one was pushed onto stays.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {2, 0}, {2, 0}, {4, 0}}},
        {{{0, 0}, {1, 0}, {1, 0}}, {{0, 0}, {2, 0}, {1, 0}}},
        {{{5, 5}, {6, 6}}, {{5, 5}, {7, 7}}},
        {{{5, 5}}, {{5, 5}}},
        {{}, {}},
    };
    for (Case &c : cases) {
        correctFreeHandPath(c.path);
        EXPECT_EQ(c.path, c.corrected);
    }
}

TEST(FreeHandPathTest, CorrectedSquareKeepsItsRightAndBottomPixels)
{
    // Points drawn on the pixels (10, 10) and (20, 20): after the correction the region holds
    // the pixels the path ran through on the right and bottom as well.
    Path path = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    EXPECT_EQ(freeHandRegion(path), QRegion(10, 10, 10, 10));
    correctFreeHandPath(path);
    const QRegion region = freeHandRegion(path);
    EXPECT_EQ(region.boundingRect(), QRect(10, 10, 11, 11));
    for (QPoint corner : {QPoint(10, 10), QPoint(20, 10), QPoint(10, 20)})
        EXPECT_TRUE(region.contains(corner)) << corner.x() << "," << corner.y();
}

TEST(FreeHandPathTest, FigureEightKeepsBothLobes)
{
    // Two squares joined at a crossing: the second lobe runs the other way round, so an
    // even-odd fill would still keep both, but the crossing lines give winding -1 there.
    const Path eight = {{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}};
    const QRegion region = freeHandRegion(eight);
    EXPECT_TRUE(region.contains(QPoint(10, 50)));
    EXPECT_TRUE(region.contains(QPoint(90, 50)));
    EXPECT_FALSE(region.contains(QPoint(50, 10)));
    EXPECT_FALSE(region.contains(QPoint(50, 90)));

    // A loop drawn twice round and a star: nonzero winding fills the inner areas an even-odd
    // fill would leave out.
    const Path star = {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}, {50, 0}};
    EXPECT_TRUE(freeHandRegion(star).contains(QPoint(50, 50)));
    const Path twice = {{0, 0}, {60, 0}, {60, 60}, {0, 60}, {0, 0}, {60, 0}, {60, 60}, {0, 60}, {0, 0}};
    EXPECT_EQ(freeHandRegion(twice), QRegion(0, 0, 60, 60));
}

TEST(FreeHandPathTest, TriangleHoldsThePixelsInside)
{
    const Path triangle = {{100, 100}, {300, 100}, {200, 250}, {100, 100}};
    const QRegion region = freeHandRegion(triangle);
    EXPECT_EQ(region.boundingRect().topLeft(), QPoint(100, 100));
    for (int y = 100; y < 250; y += 7) {
        for (int x = 100; x < 300; x += 7) {
            // Inside both slanted edges, with a pixel's margin for the rasteriser's rounding.
            const double half = 100.0 * (250 - y) / 150.0;
            const double distance = std::abs(x - 200.0);
            if (distance < half - 1) {
                EXPECT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
            } else if (distance > half + 1) {
                EXPECT_FALSE(region.contains(QPoint(x, y))) << x << "," << y;
            }
        }
    }
}

TEST(FreeHandPathTest, DegeneratePathsEncloseNothing)
{
    EXPECT_TRUE(freeHandRegion({}).isEmpty());
    EXPECT_TRUE(freeHandRegion({{1, 1}, {50, 50}}).isEmpty());
    EXPECT_TRUE(freeHandRegion({{1, 1}, {50, 50}, {2, 2}, {1, 1}}).isEmpty());
}

TEST(FreeHandPathTest, LineDamageCoversTheLineWithSmallBoxes)
{
    struct Case {
        QPoint from, to;
    } cases[] = {{{0, 0}, {1000, 700}}, {{500, 20}, {3, 900}}, {{10, 10}, {10, 10}}, {{7, 3}, {900, 3}},
        {{400, 400}, {399, 1}}};
    for (const Case &c : cases) {
        const QRegion damage = lineDamage(c.from, c.to);
        const int steps = std::max(std::abs(c.to.x() - c.from.x()), std::abs(c.to.y() - c.from.y()));
        for (int s = 0; s <= steps; ++s) {
            const double t = steps ? double(s) / steps : 0;
            const QPoint p(int(std::lround(c.from.x() + t * (c.to.x() - c.from.x()))),
                int(std::lround(c.from.y() + t * (c.to.y() - c.from.y()))));
            EXPECT_TRUE(damage.contains(p)) << p.x() << "," << p.y();
        }
        // Far less than the bounding box for a long diagonal.
        const QRect box = QRect(c.from, c.to).normalized();
        std::int64_t area = 0;
        for (const QRect &r : damage)
            area += std::int64_t(r.width()) * r.height();
        if (box.width() > 100 && box.height() > 100) {
            EXPECT_LT(area * 10, std::int64_t(box.width()) * box.height());
        }
    }
}

} // namespace
