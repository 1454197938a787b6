#include "capture/ScrollSignatures.h"

#include <gtest/gtest.h>

namespace {

Picture encoded(QSize size, QPoint offset)
{
    Picture picture(size.width(), size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int cx = x + offset.x();
            const int cy = y + offset.y();
            picture.row(y)[x] = qRgb(cy & 255, cy >> 8, cx & 255);
        }
    return picture;
}

struct LayoutCase {
    ScrollArea area;
    SignatureSet set;
    int samples;
    QPoint first;
    QPoint second;
    QPoint afterFirstRun;
};

TEST(ScrollSignatures, SampleLayoutsFollowTheWindowSize)
{
    const LayoutCase cases[] = {
        // Wide and tall: runs of 50 going up from the middle, columns 5 pixels apart.
        {{0, 0, 600, 400}, SignatureSet::A, 5000, {20, 200}, {20, 199}, {25, 200}},
        // The middle is at least 120 rows below the top.
        {{0, 0, 600, 200}, SignatureSet::A, 5000, {20, 120}, {20, 119}, {25, 120}},
        // Set B samples every second row from 25 above the bottom.
        {{0, 0, 600, 400}, SignatureSet::B, 5000, {20, 375}, {20, 373}, {25, 375}},
        // Set C: adjacent columns from x = 5.
        {{0, 0, 600, 400}, SignatureSet::C, 5000, {5, 390}, {5, 389}, {6, 390}},
        // 120 rows: runs of 25, half the samples, starting 10 above the bottom.
        {{0, 0, 600, 120}, SignatureSet::A, 2500, {20, 110}, {20, 109}, {25, 110}},
        // Narrow (under 150 wide): adjacent columns from x = 10, 50 × min(100, W' − 15) samples.
        {{0, 0, 100, 400}, SignatureSet::A, 4250, {10, 200}, {10, 199}, {11, 200}},
        // Under 100 rows: runs of 15, a quarter of the samples.
        {{0, 0, 600, 90}, SignatureSet::B, 1250, {20, 75}, {20, 73}, {25, 75}},
    };
    for (const LayoutCase &c : cases) {
        const SignatureSamples samples = verticalSamples(c.area, c.set);
        ASSERT_EQ(int(samples.x.size()), c.samples) << c.area.height();
        const int run = c.area.height() >= 150 ? 50 : c.area.height() >= 100 ? 25 : 15;
        EXPECT_EQ(QPoint(samples.x[0], samples.y[0]), c.first);
        EXPECT_EQ(QPoint(samples.x[1], samples.y[1]), c.second);
        EXPECT_EQ(QPoint(samples.x[std::size_t(run)], samples.y[std::size_t(run)]), c.afterFirstRun);
    }
}

TEST(ScrollSignatures, FindsTheFirstOffsetThatMatchesWithinHalfTheWindow)
{
    const ScrollArea area {100, 50, 700, 450};
    const QSize shot(601, 401);
    const struct {
        int moved;
        int firstOffset;
        int expected;
    } cases[] = {
        {37, 0, 37},
        {1, 0, 1},
        {0, 0, -1},    // a match at 0 is no movement
        {150, 0, 150},
        {200, 0, -1},  // half the height is too far
        {0, 1, -1},
    };
    const Picture before = encoded(shot, {0, 0});
    for (const auto &c : cases) {
        const Picture after = encoded(shot, {0, c.moved});
        for (const SignatureSet set : {SignatureSet::A, SignatureSet::B, SignatureSet::C})
            EXPECT_EQ(findVerticalStep(before, after, area, set, c.firstOffset), c.expected) << c.moved;
        const Picture right = encoded(shot, {c.moved, 0});
        // The horizontal sets reach less far; these steps are within every one's reach.
        const int horizontal = c.moved > 0 && c.moved < 50 ? c.moved : -1;
        if (c.moved >= 50)
            continue;
        for (const SignatureSet set : {SignatureSet::A, SignatureSet::B, SignatureSet::C})
            EXPECT_EQ(findHorizontalStep(before, right, area, set), horizontal) << c.moved;
    }
}

TEST(ScrollSignatures, FixedRowsAtTheEdgesAreCounted)
{
    Picture before = encoded({50, 100}, {0, 0});
    Picture after = encoded({50, 100}, {0, 30});
    for (int y = 0; y < 12; ++y)
        std::copy_n(before.constRow(y), 50, after.row(y));
    for (int y = 95; y < 100; ++y)
        std::copy_n(before.constRow(y), 50, after.row(y));
    EXPECT_EQ(identicalTopRows(before, after), 12);
    EXPECT_EQ(identicalBottomRows(before, after), 5);
    EXPECT_EQ(identicalTopRows(before, before), 100);
    // A scroll-bar thumb in the last columns, moved: left out, the header shows again.
    after.row(3)[49] = qRgb(1, 2, 3);
    EXPECT_EQ(identicalTopRows(before, after), 3);
    EXPECT_EQ(identicalTopRows(before, after, 49), 12);
}

} // namespace
