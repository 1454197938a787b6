/*
 * These tests run GrabDesktop and GrabMonitorAtCursor against a FakeDesktop whose monitors and
 * screen the fixture sets, then compare the Picture they fill with the pixels expected.
 * setUpDesktop must run before any grab: it passes the monitors to the fake, paints a pattern only
 * where a monitor lies, and hands the picture over at the bounding box's top-left. The
 * parameterised suite traces where the cursor lands in picture coordinates, and the last test
 * covers MonitorIndexAt, MonitorBoundsAt and virtualDesktopRect on shared edges, gaps and empty
 * lists.
 */
#include "capture/ScreenGrab.h"
#include "capture/DesktopGeometry.h"
#include "platform/fake/FakeDesktop.h"

#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QRect Primary(0, 0, 1920, 1080);
// Secondary lies left of Primary and is shorter, so the bounding box is (-1280, 0, 3200, 1080),
// and rows 1024..1079 of its columns lie on no monitor.
const QRect Secondary(-1280, 0, 1280, 1024);
const QRgb CursorColor = qRgb(255, 0, 0);

// A 12 × 12 cursor, opaque red, with a transparent last column so that its extent shows.
CursorImage redCursor(QPoint hotSpot)
{
    CursorImage cursor;
    cursor.image = QImage(12, 12, QImage::Format_ARGB32_Premultiplied);
    cursor.image.fill(CursorColor);
    for (int y = 0; y < 12; ++y)
        cursor.image.setPixel(11, y, 0);
    cursor.hotSpot = hotSpot;
    return cursor;
}

class ScreenGrabTest : public ::testing::Test {
protected:
    // The screen shows a pattern where monitors are and black where none is.
    void setUpDesktop(std::vector<QRect> monitors)
    {
        fake.setMonitors(monitors);
        const QRect box = virtualDesktopRect(monitors);
        // The screen starts black, so black stays wherever no monitor is; the tests expect the
        // grab to give white there instead.
        screen = Picture(box.width(), box.height(), false, qRgb(0, 0, 0));
        const Picture pattern = TestSupport::patternPicture(box.width(), box.height());
        QPainter painter(&screen.mutableImage());
        for (const QRect &monitor : monitors) {
            // This moves the monitor into picture coordinates. With both monitors, Secondary
            // (-1280, 0) minus the box's top-left (-1280, 0) gives (0, 0), and Primary lands at
            // (1280, 0).
            const QRect local = monitor.translated(-box.topLeft());
            painter.drawImage(local, pattern.image(), local);
        }
        painter.end();
        fake.setScreen(screen, box.topLeft());
    }

    FakeDesktop fake;
    DesktopServices desktop = fake.services();
    QPoint cursorDrawPos;
    Picture screen;
};

TEST_F(ScreenGrabTest, OneMonitorGivesTheScreenUnchanged)
{
    setUpDesktop({Primary});
    // After the fixture's setup, one pixel is changed and the screen handed over again, so a match
    // shows the grab reads the current screen.
    screen.row(500)[700] = qRgb(0, 0, 0);
    fake.setScreen(screen, QPoint());
    Picture picture;
    GrabDesktop(desktop, picture, false);
    EXPECT_TRUE(TestSupport::picturesMatch(screen, picture));
}

TEST_F(ScreenGrabTest, TwoMonitorsGiveTheBoundingDesktopWithWhiteWhereNoMonitorIs)
{
    setUpDesktop({Primary, Secondary});
    Picture picture;
    GrabDesktop(desktop, picture, false);
    // The width is 1280 + 1920 = 3200, and the height is that of the taller monitor, 1080.
    ASSERT_EQ(picture.size(), QSize(3200, 1080));
    // Rows 1024..1079 under the secondary monitor (columns 0..1279) are white.
    for (int y = 1024; y < 1080; ++y) {
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(picture.constRow(y)[x], 0xffffffffu) << "at " << x << "," << y;
    }
    Picture expected = screen;
    for (int y = 1024; y < 1080; ++y) {
        for (int x = 0; x < 1280; ++x)
            expected.row(y)[x] = 0xffffffffu;
    }
    EXPECT_TRUE(TestSupport::picturesMatch(expected, picture));
}

TEST_F(ScreenGrabTest, UnreadableScreenGivesWhitePictureOfDesktopSize)
{
    setUpDesktop({Primary, Secondary});
    fake.setScreenReadable(false);
    // The picture is filled with the pattern first, so a match shows the grab replaces its
    // contents and resizes it to the desktop.
    Picture picture = TestSupport::patternPicture(3200, 1080);
    GrabDesktop(desktop, picture, false);
    EXPECT_TRUE(TestSupport::picturesMatch(Picture(3200, 1080), picture));
}

struct CursorCase {
    const char *name;
    bool twoMonitors;
    bool monitorGrab;
    QPoint pointer;
    QPoint hotSpot;
    QSize pictureSize;
    QPoint expectedTopLeft;
};

class CursorPlacement : public ScreenGrabTest, public ::testing::WithParamInterface<CursorCase> { };

TEST_P(CursorPlacement, CursorSitsAtPointerMinusHotSpotInPictureCoordinates)
{
    const CursorCase &c = GetParam();
    setUpDesktop(c.twoMonitors ? std::vector<QRect> {Primary, Secondary} : std::vector<QRect> {Primary});
    fake.setCursor(redCursor(c.hotSpot));
    fake.setPointer(c.pointer);
    Picture picture;
    if (c.monitorGrab)
        GrabMonitorAtCursor(desktop, picture, true, &cursorDrawPos);
    else
        GrabDesktop(desktop, picture, true, &cursorDrawPos);
    ASSERT_EQ(picture.size(), c.pictureSize);
    EXPECT_EQ(cursorDrawPos, c.expectedTopLeft);
    const QPoint p = c.expectedTopLeft;
    // The cursor's top-left and its last opaque pixel, (p.x + 10, p.y + 11), must both be opaque
    // red.
    EXPECT_EQ(picture.constRow(p.y())[p.x()], CursorColor | 0xff000000u);
    EXPECT_EQ(picture.constRow(p.y() + 11)[p.x() + 10], CursorColor | 0xff000000u);
    // The transparent column shows the screen; above and left of the cursor it is untouched.
    EXPECT_NE(picture.constRow(p.y())[p.x() + 11], CursorColor | 0xff000000u);
    // These guards keep the reads inside the picture when the cursor touches its top or left edge.
    if (p.y() > 0) {
        EXPECT_NE(picture.constRow(p.y() - 1)[p.x()], CursorColor | 0xff000000u);
    }
    if (p.x() > 0) {
        EXPECT_NE(picture.constRow(p.y())[p.x() - 1], CursorColor | 0xff000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenGrab, CursorPlacement,
    ::testing::Values(CursorCase {"OneMonitor", false, false, {100, 50}, {0, 0}, {1920, 1080}, {100, 50}},
        CursorCase {"OneMonitorHotSpot", false, false, {100, 50}, {5, 3}, {1920, 1080}, {95, 47}},
        CursorCase {"SecondaryMonitorOnDesktop", true, false, {-1000, 10}, {0, 0}, {3200, 1080}, {280, 10}},
        CursorCase {"SecondaryMonitorGrab", true, true, {-1000, 10}, {0, 0}, {1280, 1024}, {280, 10}},
        CursorCase {"PrimaryMonitorGrab", true, true, {1000, 500}, {2, 2}, {1920, 1080}, {998, 498}}),
    [](const ::testing::TestParamInfo<CursorCase> &info) { return std::string(info.param.name); });

TEST_F(ScreenGrabTest, MonitorGrabCopiesTheMonitorUnderThePointer)
{
    setUpDesktop({Primary, Secondary});
    fake.setPointer(QPoint(-1000, 10));
    Picture picture;
    GrabMonitorAtCursor(desktop, picture, false);
    // With both monitors, the secondary monitor occupies picture (0, 0, 1280, 1024) of the
    // fixture's screen.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(0, 0, 1280, 1024)), picture));
}

TEST_F(ScreenGrabTest, HiddenCursorDrawsNothingAndKeepsTheLastDrawPosition)
{
    setUpDesktop({Primary});
    // This is preset so the test can show that a hidden cursor leaves it untouched.
    cursorDrawPos = QPoint(7, 8);
    fake.setCursor(std::nullopt);
    Picture picture;
    GrabDesktop(desktop, picture, true, &cursorDrawPos);
    EXPECT_TRUE(TestSupport::picturesMatch(screen, picture));
    EXPECT_EQ(cursorDrawPos, QPoint(7, 8));
}

TEST(MonitorIndexAt, PicksTheFirstMonitorWhoseEdgesIncludeThePoint)
{
    const std::vector<QRect> primaryFirst {Primary, Secondary};
    const std::vector<QRect> secondaryFirst {Secondary, Primary};
    struct Case {
        const std::vector<QRect> *monitors;
        QPoint point;
        int index;
    };
    const Case cases[] = {
        {&primaryFirst, {0, 10}, 0}, // the shared edge belongs to the monitor listed first
        {&secondaryFirst, {0, 10}, 0},
        {&primaryFirst, {-1, 10}, 1},
        {&secondaryFirst, {1, 10}, 1},
        {&primaryFirst, {1920, 1080}, 0}, // right and bottom edges count as inside
        {&primaryFirst, {-1280, 1024}, 1},
        {&primaryFirst, {-1000, 1050}, 0}, // below the secondary monitor: on no monitor
        {&primaryFirst, {5000, 5000}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MonitorIndexAt(*c.monitors, c.point), c.index) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(MonitorBoundsAt(primaryFirst, QPoint(0, 10)), Primary);
    EXPECT_EQ(MonitorBoundsAt(secondaryFirst, QPoint(0, 10)), Secondary);
    // A point on no monitor, or an empty list, still gives index 0. Only the empty bounds from
    // MonitorBoundsAt tell that no monitor was found.
    EXPECT_EQ(MonitorIndexAt({Primary}, QPoint(-500, -500)), 0);
    EXPECT_EQ(MonitorIndexAt({}, QPoint(1, 1)), 0);
    EXPECT_TRUE(MonitorBoundsAt({}, QPoint(1, 1)).isEmpty());
    // The box runs from Secondary's left edge, -1280, to Primary's right edge, 1920.
    EXPECT_EQ(virtualDesktopRect(primaryFirst), QRect(-1280, 0, 3200, 1080));
    EXPECT_FALSE(IsNT6());
}

} // namespace
