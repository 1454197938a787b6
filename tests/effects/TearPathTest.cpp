#include "common/Random.h"
#include "effects/TearPath.h"

#include <gtest/gtest.h>


TEST(Random, FollowsTheProgramsGenerator)
{
    // seed := seed × 134775813 + 1 (mod 2^32) before each draw; the draw is (seed × n) >> 32.
    Random random(0);
    EXPECT_EQ(random.next(1000), 0u); // seed 1
    EXPECT_EQ(random.seed(), 1u);
    EXPECT_EQ(random.next(1000), 31u); // seed 134775814
    EXPECT_EQ(random.next(1000), 861u);
    EXPECT_EQ(random.next(1000), 202u);
    EXPECT_EQ(random.next(1000), 272u);
    Random wraps(0xffffffffu);
    EXPECT_EQ(wraps.next(2), 1u); // 0xffffffff × 134775813 + 1 = 0xf7f77bfc (mod 2^32)
    EXPECT_EQ(wraps.seed(), 0xf7f77bfcu);
}

TEST(TearPath, SeedZeroGivesTheKnownPath)
{
    // Worked out by hand from the steps, for an edge of 200 and depth 18 (a bottom tear of
    // size 10 on a 200-pixel-wide picture). Note the repeated vertex where a step turns at a
    // margin it already sits on.
    Random random(0);
    const std::vector<QPoint> path = TearPath::build(200, 18, random);
    const std::vector<QPoint> start = {{0, 9},   {2, 6},   {4, 4},   {7, 1},   {8, 0},   {10, 2},  {12, 5},
                                       {14, 7},  {17, 10}, {18, 11}, {20, 8},  {21, 10}, {23, 12}, {23, 12}};
    ASSERT_EQ(path.size(), 113u);
    EXPECT_EQ(std::vector<QPoint>(path.begin(), path.begin() + start.size()), start);
    const std::vector<QPoint> end = {{197, 5}, {199, 7}, {200, 8}, {200, 18}, {0, 18}};
    EXPECT_EQ(std::vector<QPoint>(path.end() - end.size(), path.end()), end);
    EXPECT_EQ(random.seed(), 1962803549u);

    Random again(0);
    EXPECT_EQ(TearPath::build(200, 18, again), path);
}

TEST(TearPath, StaysInsideItsStripAndMovesForward)
{
    for (std::uint32_t seed : {0u, 1u, 77u, 123456789u}) {
        for (int depth : {9, 18, 38}) {
            Random random(seed);
            const std::vector<QPoint> path = TearPath::build(997, depth, random);
            ASSERT_GE(path.size(), 4u);
            EXPECT_EQ(path.front(), QPoint(0, depth / 2));
            EXPECT_EQ(path[path.size() - 2], QPoint(997, depth));
            EXPECT_EQ(path.back(), QPoint(0, depth));
            for (std::size_t i = 1; i + 2 < path.size(); ++i) {
                ASSERT_GE(path[i].x(), path[i - 1].x()) << "seed " << seed << " vertex " << i;
                ASSERT_LE(path[i].x() - path[i - 1].x(), 20);
                // The margins keep the line off the strip's edges, save the short last step.
                ASSERT_GE(path[i].y(), -7);
                ASSERT_LE(path[i].y(), depth);
            }
            EXPECT_EQ(path[path.size() - 3].x(), 997);
        }
    }
}

TEST(TearPath, AVeryLongEdgeIsCutShortAtTheVertexLimit)
{
    // An edge of 400,000 pixels needs about 190,000 steps; the path stops at the limit, runs
    // straight on at its last depth to the end of the edge and closes along the outer edge.
    Random random(0);
    const std::vector<QPoint> path = TearPath::build(400000, 18, random);
    ASSERT_EQ(path.size(), std::size_t(TearPath::MaxVertices));
    const QPoint last = path[path.size() - 4];
    EXPECT_LT(last.x(), 400000);
    EXPECT_EQ(path[path.size() - 3], QPoint(400000, last.y()));
    EXPECT_EQ(path[path.size() - 2], QPoint(400000, 18));
    EXPECT_EQ(path.back(), QPoint(0, 18));

    // An edge that just fits keeps its own ending.
    Random shorter(0);
    const std::vector<QPoint> fits = TearPath::build(20000, 18, shorter);
    EXPECT_LT(fits.size(), std::size_t(TearPath::MaxVertices));
    EXPECT_EQ(fits[fits.size() - 3].x(), 20000);
}
