/*
 * Tests that build a window's outline from a fake desktop snapshot and then cut a frozen picture
 * down to that outline. BuildWindowOutline takes a snapshot, a window id, a flag, the desktop
 * rectangle and an optional corner switch, and returns a TMyWinObject whose Bounds and Outline are
 * clipped to the desktop and to any parent window. CutOutByOutline then takes that region and a
 * crop rectangle and returns a CapturedPicture. In that picture, pixels outside the outline are
 * filled, and its PictureShape records the outline in crop-local coordinates. The fill colour the
 * fill tests expect depends on the CutOutSettings flags.
 */
#include "capture/WindowOutline.h"
#include "platform/fake/FakeDesktop.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const QRect SingleDesktop(0, 0, 1920, 1080);
// The desktop starts at x = -1280, so its right edge is -1280 + 3200 - 1 = 1919, the same as
// SingleDesktop's.
const QRect DualDesktop(-1280, 0, 3200, 1080);
const QRgb White = qRgb(255, 255, 255);
const QRgb KeyColor = qRgb(17, 77, 177);

TEST(BuildWindowOutline, WindowPartlyOffTheDesktopStopsAtItsEdges)
{
    struct Case {
        QRect desktop;
        QRect window;
        QRect bounds;
    };
    // The bounds are the window clipped to the desktop and then shifted so the desktop's top-left
    // is 0,0. In the first case, x 1800..2099 clipped to 0..1919 gives width 120, and y -50..149
    // clipped to 0..1079 gives height 150. In the fourth case, x 1800..1919 plus 1280 gives x =
    // 3080.
    const Case cases[] = {
        {SingleDesktop, {1800, -50, 300, 200}, {1800, 0, 120, 150}},
        {SingleDesktop, {-20, 1000, 100, 200}, {0, 1000, 80, 80}},
        {DualDesktop, {-1300, 100, 200, 100}, {0, 100, 180, 100}}, // desktop coordinates start at -1280
        {DualDesktop, {1800, 500, 400, 100}, {3080, 500, 120, 100}},
    };
    for (const Case &c : cases) {
        FakeDesktop fake;
        const WindowId id = fake.addWindow(c.window);
        // Every case expects the outline to be exactly the bounds rectangle, because these windows
        // have no shape of their own.
        const TMyWinObject outline = BuildWindowOutline(fake.snapshot(), id, true, c.desktop);
        EXPECT_EQ(outline.Handle, id);
        EXPECT_EQ(outline.Bounds, c.bounds);
        EXPECT_EQ(outline.Outline, QRegion(c.bounds));
    }
}

TEST(BuildWindowOutline, WindowOffTheDesktopOrGoneIsEmpty)
{
    FakeDesktop fake;
    const WindowId outside = fake.addWindow(QRect(2000, 0, 100, 100));
    const WindowSnapshot snapshot = fake.snapshot();
    // A window lying wholly past x = 1919 has nothing left after clipping, so its bounds come back
    // empty.
    EXPECT_TRUE(BuildWindowOutline(snapshot, outside, true, SingleDesktop).Bounds.isEmpty());
    // An id that is not in the snapshot still gives a result rather than failing; the result
    // carries empty bounds and an empty outline.
    const TMyWinObject gone = BuildWindowOutline(snapshot, WindowId(0x777), true, SingleDesktop);
    EXPECT_TRUE(gone.Bounds.isEmpty());
    EXPECT_TRUE(gone.Outline.isEmpty());
}

TEST(BuildWindowOutline, ShapedWindowKeepsItsShapeCutToTheDesktop)
{
    FakeDesktop fake;
    FakeDesktop::Window window;
    window.bounds = QRect(1820, 40, 200, 100);
    // The shape is given in window coordinates and is expected to be moved to the window's
    // position before clipping.
    window.shape = QRegion(QRect(0, 0, 200, 100), QRegion::Ellipse);
    const WindowId id = fake.addWindow(window);
    const TMyWinObject outline = BuildWindowOutline(fake.snapshot(), id, true, SingleDesktop);
    // The ellipse spans x 1820..2019, so clipping to the desktop cuts it flat at x = 1919. The
    // bounds then follow the clipped region, not the window rectangle.
    const QRegion expected = QRegion(QRect(1820, 40, 200, 100), QRegion::Ellipse).intersected(SingleDesktop);
    EXPECT_EQ(outline.Outline, expected);
    EXPECT_EQ(outline.Bounds, expected.boundingRect());
    EXPECT_EQ(outline.Bounds.right(), 1919);
}

TEST(BuildWindowOutline, ChildWindowIsCutToItsParent)
{
    FakeDesktop fake;
    const WindowId parent = fake.addWindow(QRect(100, 100, 200, 200));
    // The child spans x 250..349 but its parent ends at 299. Clipping to the parent leaves a width
    // of 50.
    const WindowId child = fake.addWindow(QRect(250, 150, 100, 30), parent);
    const TMyWinObject outline = BuildWindowOutline(fake.snapshot(), child, true, SingleDesktop);
    EXPECT_EQ(outline.Bounds, QRect(250, 150, 50, 30));
    EXPECT_EQ(outline.Outline, QRegion(QRect(250, 150, 50, 30)));
}

TEST(BuildWindowOutline, RoundedCornersOnlyForCaptionedRestoredWindowsWhereTheSystemDrawsThem)
{
    FakeDesktop fake;
    FakeDesktop::Window window;
    window.bounds = QRect(100, 100, 300, 200);
    // These frame extents make the window count as captioned. Clearing them for the third window
    // gives a bare window with the same bounds.
    window.frameExtents = QMargins(1, 24, 1, 1);
    const WindowId captioned = fake.addWindow(window);
    window.maximized = true;
    const WindowId maximized = fake.addWindow(window);
    window.maximized = false;
    window.frameExtents = QMargins();
    const WindowId bare = fake.addWindow(window);
    const WindowSnapshot snapshot = fake.snapshot();

    // The fifth argument asks for rounded corners. Only the captioned, non-maximized window with
    // the third argument true gets them.
    const TMyWinObject rounded = BuildWindowOutline(snapshot, captioned, true, SingleDesktop, true);
    EXPECT_EQ(rounded.Bounds, QRect(100, 100, 300, 200));
    // One pixel past the bounds on the right and bottom, corners cut.
    EXPECT_EQ(rounded.Outline.boundingRect(), QRect(100, 100, 301, 201));
    // The two opposite corners of the enlarged outline are cut away. A point 5 pixels in along the
    // top edge and the middle of the extra right-hand column are kept.
    EXPECT_FALSE(rounded.Outline.contains(QPoint(100, 100)));
    EXPECT_FALSE(rounded.Outline.contains(QPoint(400, 300)));
    EXPECT_TRUE(rounded.Outline.contains(QPoint(105, 100)));
    EXPECT_TRUE(rounded.Outline.contains(QPoint(400, 200)));
    EXPECT_TRUE(rounded.Outline.contains(QPoint(250, 200)));

    const QRegion plain(QRect(100, 100, 300, 200));
    // A maximized window, a window without frame extents, and a call with the third argument false
    // all keep the plain rectangle, even with the corner switch on.
    EXPECT_EQ(BuildWindowOutline(snapshot, maximized, true, SingleDesktop, true).Outline, plain);
    EXPECT_EQ(BuildWindowOutline(snapshot, bare, true, SingleDesktop, true).Outline, plain);
    EXPECT_EQ(BuildWindowOutline(snapshot, captioned, false, SingleDesktop, true).Outline, plain);
    // This desktop never rounds corners by itself.
    EXPECT_EQ(BuildWindowOutline(snapshot, captioned, true, SingleDesktop).Outline, plain);
}

// One row per CutOutSettings combination, together with the colour it is expected to fill with
// outside the outline. The name becomes the test suffix.
struct FillCase {
    const char *name;
    CutOutSettings settings;
    QRgb fill;
};

class CutOutByOutlineFill : public ::testing::TestWithParam<FillCase> { };

TEST_P(CutOutByOutlineFill, KeepsPixelsInsideTheOutlineAndFillsTheRest)
{
    const FillCase &c = GetParam();
    const Picture frozen = TestSupport::patternPicture(400, 300);
    const QRect crop(50, 40, 200, 120);
    // The outline is an ellipse inscribed in the crop, so every row of the result has both kept
    // and filled pixels.
    const QRegion outline(crop, QRegion::Ellipse);
    const CapturedPicture captured = CutOutByOutline(frozen, outline, crop, c.settings);
    const Picture &result = captured.picture;
    const PictureShape &shape = captured.shape;
    ASSERT_EQ(result.size(), crop.size());
    EXPECT_FALSE(result.hasAlpha());
    EXPECT_EQ(shape.keyColor, c.fill);
    for (int y = 0; y < crop.height(); ++y) {
        for (int x = 0; x < crop.width(); ++x) {
            const QPoint desktopPoint(x + crop.left(), y + crop.top());
            const QRgb expected = outline.contains(desktopPoint)
                ? frozen.constRow(desktopPoint.y())[desktopPoint.x()]
                : (c.fill | 0xff000000u);
            ASSERT_EQ(result.constRow(y)[x], expected) << "at " << x << "," << y;
        }
    }
    EXPECT_TRUE(shape.outlineValid);
    // The recorded frame is the crop moved to the origin, and the outline is moved by the same
    // offset. This keeps the shape in the same coordinates as the returned picture.
    EXPECT_EQ(shape.frame, QRect(0, 0, 200, 120));
    EXPECT_EQ(shape.outline, outline.translated(-crop.topLeft()));
}

// In these four cases the fill is white unless the first flag is set together with exactly one of
// the other two; then it is the key colour.
INSTANTIATE_TEST_SUITE_P(CutOut, CutOutByOutlineFill,
    ::testing::Values(FillCase {"EffectsOff", {false, true, true}, White},
        FillCase {"EffectsWithoutEdges", {true, false, false}, White},
        FillCase {"TornEdge", {true, false, true}, KeyColor},
        FillCase {"DropShadow", {true, true, false}, KeyColor}),
    [](const ::testing::TestParamInfo<FillCase> &info) { return std::string(info.param.name); });

TEST(CutOutByOutline, CropBeyondTheFrozenPictureIsFilled)
{
    const Picture frozen = TestSupport::patternPicture(100, 100);
    // The crop covers x and y 80..119, but the frozen picture ends at 99. Only a 20 by 20 corner
    // of the crop has real pixels.
    const QRect crop(80, 80, 40, 40);
    const CapturedPicture captured = CutOutByOutline(frozen, QRegion(crop), crop, {});
    const Picture &result = captured.picture;
    ASSERT_EQ(result.size(), QSize(40, 40));
    // Result pixel 5,5 maps to frozen pixel 85,85. Pixel 30,30 maps to 110,110, which lies beyond
    // the picture, so it gets the opaque white fill.
    EXPECT_EQ(result.constRow(5)[5], frozen.constRow(85)[85]);
    EXPECT_EQ(result.constRow(30)[30], 0xffffffffu);
    // The recorded outline is what the picture really shows.
    EXPECT_EQ(captured.shape.outline, QRegion(QRect(0, 0, 20, 20)));
}

TEST(CutOutByOutline, EmptyOutlineLeavesNoUsableOutline)
{
    const Picture frozen = TestSupport::patternPicture(100, 100);
    // An empty outline still yields a picture of the crop's size. That picture matches a default
    // 20 by 20 Picture and is marked as having no valid outline.
    const CapturedPicture captured = CutOutByOutline(frozen, QRegion(), QRect(10, 10, 20, 20), {});
    EXPECT_FALSE(captured.shape.outlineValid);
    EXPECT_TRUE(captured.shape.outline.isEmpty());
    // With no valid outline, the shape fits no picture size, not even a small one.
    EXPECT_FALSE(captured.shape.fits(QSize(5, 5)));
    EXPECT_TRUE(TestSupport::picturesMatch(Picture(20, 20), captured.picture));
}

} // namespace
