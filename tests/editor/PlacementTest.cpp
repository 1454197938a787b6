/*
 * Checks how the editor window is placed when it opens and what is remembered when it closes. The
 * tests cover the default client size for a given monitor size, and `placeEditor` either reusing
 * saved bounds or falling back to a centred default. They also cover `rememberEditorPlacement`
 * keeping or replacing the stored bounds. Two helpers build the fixtures: a single 1920x1080
 * monitor, and settings saved on that same desktop size, so in most cases only the saved position
 * or size decides the outcome.
 */
#include "editor/EditorPlacement.h"
#include "settings/TProgramSettings.h"

#include <gtest/gtest.h>

namespace {

// One 1920x1080 monitor that is at once every monitor, the panel's monitor and the whole desktop.
EditorScreens oneMonitor()
{
    EditorScreens s;
    s.monitors = {QRect(0, 0, 1920, 1080)};
    s.panelMonitor = s.monitors.front();
    s.desktop = s.monitors.front();
    s.primaryWidth = 1920;
    return s;
}

// Settings as if the editor was last closed as an 800x600, non-maximized window at (x, y) on a
// desktop of the same 1920x1080 size.
TProgramSettings saved(int x, int y)
{
    TProgramSettings s;
    s.lastScreenWidth = 1920;
    s.lastScreenHeight = 1080;
    s.lastX = x;
    s.lastY = y;
    s.lastWidth = 800;
    s.lastHeight = 600;
    s.Maximized = false;
    return s;
}

} // namespace

TEST(EditorPlacement, DefaultClientSizeFollowsTheMonitor)
{
    // The expected sizes change in steps: a monitor height of 1199 instead of 1200 drops the
    // client height from 800 to 500.
    EXPECT_EQ(defaultEditorClientSize({1920, 1200}), QSize(1200, 800));
    EXPECT_EQ(defaultEditorClientSize({1600, 1199}), QSize(1200, 500));
    EXPECT_EQ(defaultEditorClientSize({1280, 1024}), QSize(1000, 500));
    EXPECT_EQ(defaultEditorClientSize({1024, 768}), QSize(905, 500));
    EXPECT_EQ(defaultEditorClientSize({800, 600}), QSize(750, 480));
}

TEST(EditorPlacement, SavedLeftEdgeLimitIsOneHundredPixels)
{
    const EditorScreens screens = oneMonitor();
    // Exactly 100 pixels left of the desktop is accepted...
    EditorPlacement p = placeEditor(screens, saved(-100, 50));
    // ...but a window that now lies mostly off the panel's monitor still is; it overlaps it.
    EXPECT_TRUE(p.fromSaved);
    EXPECT_EQ(p.geometry, QRect(-100, 50, 800, 600));
    // 101 pixels is rejected: default size, centred.
    p = placeEditor(screens, saved(-101, 50));
    EXPECT_FALSE(p.fromSaved);
    // The fallback is the 1200x500 default for this monitor, centred: (1920 − 1200) / 2 = 360 and
    // (1080 − 500) / 2 = 290.
    EXPECT_EQ(p.geometry, QRect(360, 290, 1200, 500));
    // The right limit: left < desktop width − 100.
    EXPECT_TRUE(placeEditor(screens, saved(1819, 50)).fromSaved);
    EXPECT_FALSE(placeEditor(screens, saved(1820, 50)).fromSaved);
    // The top edge has the same 100-pixel allowance above the desktop.
    EXPECT_TRUE(placeEditor(screens, saved(10, -100)).fromSaved);
    EXPECT_FALSE(placeEditor(screens, saved(10, -101)).fromSaved);
}

TEST(EditorPlacement, OtherDesktopSizeOrOtherMonitorFallsBack)
{
    EditorScreens screens = oneMonitor();
    TProgramSettings s = saved(10, 10);
    s.lastScreenWidth = 1280;
    // A saved desktop width of 1280 no longer matches the current 1920, so the saved bounds are
    // ignored even though the position would fit.
    EXPECT_FALSE(placeEditor(screens, s).fromSaved);

    screens.monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    screens.desktop = QRect(0, 0, 3840, 1080);
    TProgramSettings right = saved(2000, 10);
    right.lastScreenWidth = 3840;
    // The desktop now spans two monitors and the saved width matches it, but x = 2000 lies on the
    // second monitor while the panel is on the first.
    const EditorPlacement p = placeEditor(screens, right);
    EXPECT_FALSE(p.fromSaved); // lies on the other monitor: centred on the panel's
    EXPECT_EQ(p.geometry.center().x() < 1920, true);
}

TEST(EditorPlacement, SmallSavedSizesGrowToFourHundredAndMaximizedWins)
{
    EditorScreens screens = oneMonitor();
    TProgramSettings s = saved(0, 0);
    s.lastWidth = 50;
    s.lastHeight = 5000;
    EditorPlacement p = placeEditor(screens, s);
    // A saved width of 50 is raised to 400, and a saved height of 5000 is limited to the
    // 1080-pixel height.
    EXPECT_EQ(p.geometry.size(), QSize(400, 1080));
    EXPECT_FALSE(p.maximized);
    s.Maximized = true;
    EXPECT_TRUE(placeEditor(screens, s).maximized);
    // With a primary width of 1000, the placement comes out maximized even though the saved
    // settings say not maximized.
    screens.primaryWidth = 1000;
    s.Maximized = false;
    EXPECT_TRUE(placeEditor(screens, s).maximized);
}

TEST(EditorPlacement, CloseKeepsOldBoundsForTinyOrFarOffWindows)
{
    const QRect desktop(0, 0, 1920, 1080);
    TProgramSettings s = saved(10, 20);
    // Arguments are the window bounds, the maximized state, the desktop and the settings to
    // update. A 100-pixel width leaves the stored position alone, yet the maximized flag is still
    // written.
    rememberEditorPlacement(QRect(30, 40, 100, 500), true, desktop, s); // width 100: too small
    EXPECT_EQ(s.lastX, 10);
    EXPECT_TRUE(s.Maximized);
    // A left edge 101 pixels off the desktop is likewise not stored, while `Maximized` follows the
    // new `false`.
    rememberEditorPlacement(QRect(-101, 40, 500, 500), false, desktop, s);
    EXPECT_EQ(s.lastX, 10);
    EXPECT_FALSE(s.Maximized);
    // 101x101 at 100 pixels off both edges is just inside the limits, so position, size and the
    // current desktop width are all stored.
    rememberEditorPlacement(QRect(-100, -100, 101, 101), false, desktop, s);
    EXPECT_EQ(s.lastX, -100);
    EXPECT_EQ(s.lastWidth, 101);
    EXPECT_EQ(s.lastScreenWidth, 1920);
}
