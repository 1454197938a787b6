/*
 * Checks the window candidate map and the frameRegion helper used for the red outline. The map
 * divides the desktop into 4×4-pixel cells that each record a window, but offers as candidates
 * only windows its sample points met. WindowAt returns a window only when its cell's window is a
 * candidate, and clamps points off the desktop to the nearest edge cell. Maps are built from a
 * snapshot of a fake 1920×1080 desktop with a framed dialog, a button inside it and a control
 * narrow enough to slip between sample columns.
 */
#include "capture/WindowCandidates.h"
#include "capture/RegionFrame.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

// A desktop with a dialog holding controls, as the window/object capture sees it.
class WindowCandidatesTest : public ::testing::Test {
protected:
    WindowCandidatesTest()
    {
        FakeDesktop::Window window;
        window.bounds = QRect(100, 100, 400, 300);
        window.frameExtents = QMargins(1, 24, 1, 1);
        dialog = fake.addWindow(window);
        button = fake.addWindow(QRect(150, 200, 80, 30), dialog);
        // Eight pixels wide, between the sample columns at 300 and 310 and below row 130.
        narrow = fake.addWindow(QRect(301, 135, 8, 200), dialog);
    }

    WindowCandidateMap build(bool roundCorners = true)
    {
        const QRect desktop = fake.monitors().front();
        return WindowCandidateMap(fake.snapshot(), desktop, roundCorners);
    }

    FakeDesktop fake;
    WindowId dialog, button, narrow;
};

TEST_F(WindowCandidatesTest, ControlUnderThePointerIsOutlinedAndTheTitleBarGivesTheDialog)
{
    const WindowCandidateMap map = build();
    // 4×4-pixel cells: 1920/4 = 480 columns and 1080/4 = 270 rows.
    EXPECT_EQ(map.columns(), 480);
    EXPECT_EQ(map.rows(), 270);

    const TMyWinObject *overButton = map.WindowAt(QPoint(160, 210));
    ASSERT_TRUE(overButton);
    EXPECT_EQ(overButton->Handle, button);
    EXPECT_EQ(overButton->Bounds, QRect(150, 200, 80, 30));
    EXPECT_EQ(overButton->Outline, QRegion(QRect(150, 200, 80, 30)));

    // (200,105) is in the dialog's 24-pixel title bar, away from any control.
    const TMyWinObject *overTitle = map.WindowAt(QPoint(200, 105));
    ASSERT_TRUE(overTitle);
    EXPECT_EQ(overTitle->Handle, dialog);
    // No rounded corners on this desktop: the outline is the dialog's rectangle.
    EXPECT_EQ(overTitle->Outline, QRegion(QRect(100, 100, 400, 300)));

    EXPECT_EQ(map.WindowAt(QPoint(10, 10)), nullptr);
    // (1919,1079), the last desktop pixel, lies under no window.
    EXPECT_EQ(map.WindowAt(QPoint(1919, 1079)), nullptr);
}

TEST_F(WindowCandidatesTest, ClientAreasLeaveTheWindowManagersFrameOut)
{
    const QRect desktop = fake.monitors().front();
    // The fourth argument makes candidates use client areas.
    const WindowCandidateMap map(fake.snapshot(), desktop, true, true);
    // The title bar still chooses the window; the candidate is what its program draws.
    for (const QPoint point : {QPoint(200, 105), QPoint(450, 350)}) {
        const TMyWinObject *candidate = map.WindowAt(point);
        ASSERT_TRUE(candidate) << point.x() << "," << point.y();
        EXPECT_EQ(candidate->Handle, dialog);
        // Frame extents (1,24,1,1) taken off (100,100,400,300): x 101, y 124, width 400-2 = 398,
        // height 300-25 = 275.
        EXPECT_EQ(candidate->Bounds, QRect(101, 124, 398, 275));
        EXPECT_EQ(candidate->Outline, QRegion(QRect(101, 124, 398, 275)));
    }
    // Child windows have no frame of the window manager's.
    ASSERT_TRUE(map.WindowAt(QPoint(160, 210)));
    EXPECT_EQ(map.WindowAt(QPoint(160, 210))->Bounds, QRect(150, 200, 80, 30));
}

TEST_F(WindowCandidatesTest, ControlNoSamplePointMetIsNeverOffered)
{
    const WindowCandidateMap map = build();
    // The cell knows the control, but the sampling never met it, so it is no candidate.
    EXPECT_EQ(map.cell(304 / 4, 200 / 4), narrow);
    EXPECT_EQ(map.candidate(narrow), nullptr);
    EXPECT_EQ(map.WindowAt(QPoint(304, 200)), nullptr);
    // One pixel wider, reaching the sample column at 310, and it is.
    fake.window(narrow)->bounds = QRect(301, 135, 10, 200);
    const WindowCandidateMap wider = build();
    ASSERT_TRUE(wider.WindowAt(QPoint(304, 200)));
    EXPECT_EQ(wider.WindowAt(QPoint(304, 200))->Handle, narrow);
}

TEST_F(WindowCandidatesTest, EveryCandidateIsAWindowASamplePointHit)
{
    const WindowCandidateMap map = build();
    // Dialog and button; the narrow control is missed.
    EXPECT_EQ(map.candidates().size(), 2u);
    EXPECT_TRUE(map.candidate(dialog));
    EXPECT_TRUE(map.candidate(button));
    // Each entry's key equals the Handle of its object.
    for (const auto &[id, object] : map.candidates())
        EXPECT_EQ(object.Handle, id);
}

TEST_F(WindowCandidatesTest, WindowHangingOffTheDesktopIsClippedToIt)
{
    const WindowId hanging = fake.addWindow(QRect(1800, 1000, 300, 200));
    const WindowCandidateMap map = build();
    const TMyWinObject *object = map.WindowAt(QPoint(1850, 1050));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Handle, hanging);
    // Clipped at the desktop's 1920×1080: 1920-1800 = 120 wide, 1080-1000 = 80 high.
    EXPECT_EQ(object->Bounds, QRect(1800, 1000, 120, 80));
    EXPECT_EQ(object->Outline, QRegion(QRect(1800, 1000, 120, 80)));
}

TEST_F(WindowCandidatesTest, ShapedWindowKeepsItsShape)
{
    FakeDesktop::Window round;
    round.bounds = QRect(600, 100, 200, 100);
    round.shape = QRegion(QRect(0, 0, 200, 100), QRegion::Ellipse);
    const WindowId id = fake.addWindow(round);
    const WindowCandidateMap map = build();
    const TMyWinObject *object = map.WindowAt(QPoint(700, 150));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Handle, id);
    EXPECT_EQ(object->Outline, QRegion(QRect(600, 100, 200, 100), QRegion::Ellipse));
    // Outside the ellipse, in its corner, lies no window at all.
    EXPECT_EQ(map.WindowAt(QPoint(601, 101)), nullptr);
}

TEST_F(WindowCandidatesTest, DesktopCoordinatesStartAtTheLeftmostMonitor)
{
    fake.setMonitors({QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)});
    const WindowId left = fake.addWindow(QRect(-1000, 50, 200, 100));
    // The desktop rectangle begins at x -1280, so map coordinates are desktop ones plus 1280.
    const WindowCandidateMap map(fake.snapshot(), QRect(-1280, 0, 3200, 1080), true);
    const TMyWinObject *object = map.WindowAt(QPoint(300, 100));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Handle, left);
    // -1000+1280 = 280.
    EXPECT_EQ(object->Bounds, QRect(280, 50, 200, 100));
    ASSERT_TRUE(map.WindowAt(QPoint(1280 + 160, 210)));
    // The button at desktop x 150 is at 1430 in map coordinates.
    EXPECT_EQ(map.WindowAt(QPoint(1280 + 160, 210))->Handle, button);
}

TEST_F(WindowCandidatesTest, PointsPastTheLastWholeCellStayInTheirRow)
{
    // 1922 × 1082: a 2-pixel strip lies beyond the last whole column and row of cells.
    fake.setMonitors({QRect(0, 0, 1922, 1082)});
    const WindowId leftEdge = fake.addWindow(QRect(0, 0, 50, 1082));
    const WindowId rightEdge = fake.addWindow(QRect(1872, 0, 50, 1082));
    const WindowCandidateMap map(fake.snapshot(), QRect(0, 0, 1922, 1082), true);
    // 1922/4 gives 480 whole columns; the 2 leftover pixels have no column of their own.
    EXPECT_EQ(map.columns(), 480);
    struct Case {
        QPoint point;
        WindowId expected;
    } cases[] = {
        {QPoint(1921, 0), rightEdge},
        {QPoint(1920, 500), rightEdge},
        {QPoint(1921, 1081), rightEdge},
        {QPoint(0, 1081), leftEdge},
        {QPoint(-3, 40), leftEdge},
        {QPoint(5000, 5000), rightEdge},
    };
    // Points in the leftover strip or beyond any desktop edge land in the nearest cell, so (-3,40)
    // finds the left window and (5000,5000) the right one.
    for (const Case &c : cases) {
        const TMyWinObject *object = map.WindowAt(c.point);
        ASSERT_TRUE(object) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(object->Handle, c.expected) << c.point.x() << "," << c.point.y();
    }
}

TEST(RegionFrameTest, RectangleFrameIsFourStripsInside)
{
    const QRegion frame = frameRegion(QRegion(10, 20, 100, 50), 4, 4);
    QRegion expected;
    // Bottom strip at y 20+50-4 = 66, right strip at x 10+100-4 = 106.
    expected += QRect(10, 20, 100, 4);
    expected += QRect(10, 66, 100, 4);
    expected += QRect(10, 20, 4, 50);
    expected += QRect(106, 20, 4, 50);
    EXPECT_EQ(frame, expected);
}

TEST(RegionFrameTest, FrameFollowsInnerCornersAndHoles)
{
    // An L: the frame runs along the inner corner too, far from the bounding box's edges.
    QRegion shape(0, 0, 100, 40);
    shape += QRect(0, 40, 40, 60);
    const QRegion frame = frameRegion(shape, 4, 4);
    // (60,39) is the top bar's last row above the empty corner, so inside the frame, while (60,35)
    // lies above the band's rows 36 to 39 and (60,40) is outside the L; x 39 and 35 on the
    // vertical arm behave the same.
    EXPECT_TRUE(frame.contains(QPoint(60, 39)));
    EXPECT_TRUE(frame.contains(QPoint(39, 70)));
    EXPECT_FALSE(frame.contains(QPoint(60, 35)));
    EXPECT_FALSE(frame.contains(QPoint(35, 70)));
    EXPECT_FALSE(frame.contains(QPoint(60, 40)));

    QRegion ring(0, 0, 100, 100);
    ring -= QRegion(40, 40, 20, 20);
    const QRegion ringFrame = frameRegion(ring, 4, 4);
    // The hole spans 40 to 59, so the frame around it covers x 36 to 39 on its left and y 60 to 63
    // below it.
    EXPECT_TRUE(ringFrame.contains(QPoint(36, 50)));
    EXPECT_FALSE(ringFrame.contains(QPoint(35, 50)));
    EXPECT_TRUE(ringFrame.contains(QPoint(50, 60 + 3)));
}

TEST(RegionFrameTest, ShapesThinnerThanTheFrameAreAllFrame)
{
    // Seven pixels wide is less than two 4-pixel strips, so no inner part is left.
    const QRegion thin(0, 0, 7, 200);
    EXPECT_EQ(frameRegion(thin, 4, 4), thin);
    EXPECT_TRUE(frameRegion(QRegion(), 4, 4).isEmpty());
    const QRegion wide(0, 0, 9, 9);
    // In 9×9 only the centre pixel (4,4) is more than 4 pixels from every edge, so it alone is
    // left out.
    EXPECT_EQ(frameRegion(wide, 4, 4), wide.subtracted(QRegion(4, 4, 1, 1)));
}

} // namespace
