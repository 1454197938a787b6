/*
 * Unit tests of FakeDesktop's own behaviour: a screen picture placed at a negative origin, pointer
 * confinement, activation by a left click, and a scripted scroll view read through its finder.
 */
#include "platform/fake/FakeDesktop.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeDesktop, GrabShowsTheScriptedScreenAndWhiteBeyondIt)
{
    FakeDesktop desktop;
    desktop.setMonitors({QRect(-100, 0, 100, 50), QRect(0, 0, 200, 80)});
    const Picture screen = TestSupport::patternPicture(300, 80);
    // The 300×80 picture starts at (−100, 0), so screen x maps to picture column x + 100.
    desktop.setScreen(screen, QPoint(-100, 0));

    Picture grabbed;
    // Column 20, row 5 of the grab is (−90, 75), picture column 10 of row 75. (−110, 70) lies left
    // of the screen and (−90, 85) below its 80 rows, so both read white.
    ASSERT_TRUE(desktop.grab(QRect(-110, 70, 40, 20), grabbed));
    ASSERT_EQ(grabbed.size(), QSize(40, 20));
    EXPECT_EQ(grabbed.constRow(0)[0], 0xffffffffu); // left of the screen
    EXPECT_EQ(grabbed.constRow(15)[20], 0xffffffffu); // below it
    EXPECT_EQ(grabbed.constRow(5)[20], screen.constRow(75)[10]);
    EXPECT_EQ(*desktop.pixel(QPoint(-90, 75)), screen.constRow(75)[10]);
}

TEST(FakeDesktop, ConfinedPointerStaysInsideTheArea)
{
    FakeDesktop desktop;
    const WindowId owner = desktop.addWindow(QRect(0, 0, 100, 100));
    ASSERT_TRUE(desktop.confinePointer(QRect(10, 10, 50, 50), owner));
    ASSERT_TRUE(desktop.movePointer(QPoint(500, 5)));
    // The area (10, 10, 50, 50) ends at pixel 59, so (500, 5) is clamped to (59, 10).
    EXPECT_EQ(*desktop.pointerPosition(), QPoint(59, 10));
    desktop.releasePointer();
    ASSERT_TRUE(desktop.warpPointer(QPoint(500, 5)));
    EXPECT_EQ(*desktop.pointerPosition(), QPoint(500, 5));
}

TEST(FakeDesktop, LeftClickActivatesTheTopLevelWindowUnderThePointer)
{
    FakeDesktop desktop;
    const WindowId lower = desktop.addWindow(QRect(0, 0, 300, 300));
    const WindowId child = desktop.addWindow(QRect(10, 10, 50, 50), lower);
    const WindowId upper = desktop.addWindow(QRect(200, 200, 300, 300));
    desktop.setForeground(upper);
    desktop.setPointer(QPoint(20, 20));
    ASSERT_EQ(desktop.snapshot().windowAt(QPoint(20, 20)), child);
    // The click lands on the child, yet the window activated is its top-level window.
    ASSERT_TRUE(desktop.click(MouseButton::Left));
    EXPECT_EQ(desktop.foregroundWindow(), lower);
    // The activated window was raised above the other.
    EXPECT_EQ(desktop.snapshot().windowAt(QPoint(250, 250)), lower);
}

TEST(FakeDesktop, ScriptedScrollViewIsFoundFromInsideItsWindowAndReadAfresh)
{
    FakeDesktop desktop;
    const WindowId window = desktop.addWindow(QRect(100, 100, 800, 600));
    const WindowId inner = desktop.addWindow(QRect(120, 140, 300, 200), window);
    desktop.setScrollView(window,
        ScrollViewState {QRect(110, 130, 700, 500), ScrollBarState {QRect(798, 130, 12, 500), 0, 900}, {}});
    ScrollViewFinder &finder = desktop.services().scrollViews;

    // (105, 105) is inside the window but outside the view's area, which starts at (110, 130).
    EXPECT_EQ(finder.scrollViewAt(window, QPoint(105, 105)), nullptr) << "outside the view's area";
    const std::unique_ptr<ScrollView> view = finder.scrollViewAt(inner, QPoint(200, 200));
    ASSERT_NE(view, nullptr);
    // The state changes after the view was found; read() must return 71, not the 0 set earlier.
    desktop.scrollView(window)->vertical->position = 71;
    const std::optional<ScrollViewState> state = view->read();
    ASSERT_TRUE(state && state->vertical);
    EXPECT_EQ(state->vertical->position, 71);
    EXPECT_EQ(state->vertical->extents, QRect(798, 130, 12, 500));
    EXPECT_FALSE(state->horizontal);
}

} // namespace
