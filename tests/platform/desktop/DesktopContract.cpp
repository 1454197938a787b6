/*
 * Contract tests that every desktop backend must pass, written once against the DesktopScene
 * interface and run for each backend the suite is instantiated with. Each test builds windows
 * through the scene, calls settle on them, and only then queries the screen, window, input and
 * scroll-view services the backend hands out. Effects a window manager applies later, such as
 * raising, minimising or cursor changes, are polled with DesktopScene::eventually rather than read
 * once. The helpers build expected pictures and reduce a snapshot's node list to chosen windows,
 * so that stacking order can be compared directly.
 */
#include "DesktopContract.h"

#include "support/TestSupport.h"

#include <QPainter>

#include <algorithm>
#include <ostream>

// Defined out of line as the virtual destructor, so that the scene a test's
// unique_ptr<DesktopScene> holds is destroyed through the derived type.
DesktopScene::~DesktopScene() = default;

// Found by googletest through argument-dependent lookup; it prints the factory's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const DesktopSceneFactory &factory, std::ostream *out)
{
    *out << factory.name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P; googletest accepts only non-empty names made of
// letters, digits and underscores, so each factory's name must keep to those.
std::string desktopSceneName(const ::testing::TestParamInfo<DesktopSceneFactory> &info)
{
    return info.param.name;
}

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Teal = qRgb(0, 128, 128);
const QRgb Olive = qRgb(128, 128, 0);
const QRgb Plum = qRgb(142, 69, 133);
const QRgb Sand = qRgb(194, 178, 128);
const QRgb Moss = qRgb(53, 94, 59);

// Opaque picture of `size` filled with White, the colour a grab reports beyond the screen's edges.
Picture whitePicture(QSize size)
{
    return Picture(size.width(), size.height(), false, White);
}

// Copies `source` into `target` with its top-left pixel at `at`.
void place(Picture &target, const Picture &source, QPoint at)
{
    QPainter painter(&target.mutableImage());
    // Source mode replaces the target's pixels instead of blending over them, so any alpha in
    // `source` is copied as it is.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, source.image());
}

// Keeps the ids of `among` in the order the snapshot lists its nodes and drops those it lacks;
// e.g. nodes [b, x, a] with among {a, b} give [b, a]. Comparing the result with a list written
// bottom to top therefore checks stacking.
std::vector<WindowId> paintingOrder(const WindowSnapshot &snapshot, const std::vector<WindowId> &among)
{
    std::vector<WindowId> order;
    for (const WindowNode &node : snapshot.nodes()) {
        if (std::find(among.begin(), among.end(), node.id) != among.end())
            order.push_back(node.id);
    }
    return order;
}

TEST_P(DesktopContract, GrabCopiesWhatTheScreenShowsAndWhiteBeyondIt)
{
    const QRect screen = scene->screenRect();
    const Picture middle = TestSupport::patternPicture(300, 200);
    const Picture topLeft = TestSupport::patternPicture(40, 30);
    const Picture bottomRight = TestSupport::patternPicture(50, 35);
    const QRect middleBounds(100, 120, 300, 200);
    // For a W×H screen, bottomRight() is (W−1, H−1), the last pixel; going back (49, 34) places
    // the 50×35 picture flush with the bottom-right corner.
    const QRect bottomRightBounds(screen.bottomRight() - QPoint(49, 34), bottomRight.size());
    // All three windows must be shown before anything is grabbed.
    scene->settle({scene->showPicture(middleBounds, middle), scene->showPicture(QRect(0, 0, 40, 30), topLeft),
        scene->showPicture(bottomRightBounds, bottomRight)});
    ScreenSource &source = scene->services().screen;

    Picture grabbed;
    // A grab of exactly a window's bounds must reproduce its picture pixel for pixel and be
    // opaque.
    ASSERT_TRUE(source.grab(middleBounds, grabbed));
    EXPECT_FALSE(grabbed.hasAlpha());
    EXPECT_TRUE(TestSupport::picturesMatch(middle, grabbed));

    // Areas reaching off the screen: what the screen shows, white beyond its edges.
    struct Case {
        QRect area;
        const Picture &shown;
        QPoint shownAt;
    };
    // The first area reaches 30 px left of and 20 px above the screen, so the topLeft picture
    // appears at (30, 20) in it. The second starts at the bottom-right window and runs 40 px right
    // and 25 px down past the screen.
    const Case cases[] = {
        {QRect(-30, -20, 60, 40), topLeft, QPoint(30, 20)},
        {QRect(bottomRightBounds.topLeft(), QSize(90, 60)), bottomRight, QPoint(0, 0)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(source.grab(c.area, grabbed));
        Picture expected = whitePicture(c.area.size());
        // Takes the part of `shown` left between `shownAt` and the area's far edges; for the first
        // case 60×40 less (30, 20) is 30×20 of the 40×30 picture.
        place(expected, c.shown.copy(QRect(QPoint(), c.area.size() - QSize(c.shownAt.x(), c.shownAt.y()))),
            c.shownAt);
        // The area's origin is streamed so a failure names its case.
        EXPECT_TRUE(TestSupport::picturesMatch(expected, grabbed)) << c.area.x() << "," << c.area.y();
    }

    // Single pixels read the same; there are none off the screen.
    EXPECT_EQ(source.pixel(QPoint(150, 130)), middle.constRow(10)[50]);
    EXPECT_FALSE(source.pixel(QPoint(-1, 5)).has_value());
    // x equal to the width is one column past the last one on the screen.
    EXPECT_FALSE(source.pixel(QPoint(screen.width(), 5)).has_value());
}

TEST_P(DesktopContract, GrabReusesAPictureHeldAloneAndSparesOneHeldElsewhere)
{
    const QRect area(200, 100, 320, 240);
    const Picture first = TestSupport::patternPicture(area.width(), area.height());
    scene->settle({scene->showPicture(area, first)});
    ScreenSource &source = scene->services().screen;

    Picture picture;
    ASSERT_TRUE(source.grab(area, picture));
    // Keeps a second Picture on the first grab's pixels; the next grab into `picture` must leave
    // this one's content and buffer untouched.
    const Picture held = picture;
    const QRgb *heldPixels = held.constRow(0);
    const Picture second = whitePicture(area.size());
    scene->settle({scene->showPicture(area, second)});

    ASSERT_TRUE(source.grab(area, picture));
    EXPECT_TRUE(TestSupport::picturesMatch(second, picture));
    EXPECT_TRUE(TestSupport::picturesMatch(first, held));
    EXPECT_EQ(held.constRow(0), heldPixels);

    // With `picture` now the only holder of its pixels, the next grab must write into the same
    // buffer, as the pointer comparison checks.
    const QRgb *pixels = picture.constRow(0);
    ASSERT_TRUE(source.grab(area, picture));
    EXPECT_EQ(picture.constRow(0), pixels);
    EXPECT_TRUE(TestSupport::picturesMatch(second, picture));
}

TEST_P(DesktopContract, PixelsPaintedOverAWindowAreReadBack)
{
    scene->settle({scene->addWindow(QRect(50, 50, 100, 100), Blue, false)});
    ScreenSource &source = scene->services().screen;
    const QRgb marker = qRgb(177, 137, 159);
    ASSERT_TRUE(source.setPixel(QPoint(70, 90), marker));
    // qRgb already sets the alpha byte to 0xff; the OR only spells out that pixels read back
    // opaque.
    EXPECT_EQ(source.pixel(QPoint(70, 90)), marker | 0xff000000u);
    EXPECT_EQ(source.pixel(QPoint(71, 90)), Blue | 0xff000000u);
    Picture grabbed;
    // The 2×2 area at (69, 89) puts the marker at row 1, column 1 and an unchanged blue pixel at
    // row 0, column 0.
    ASSERT_TRUE(source.grab(QRect(69, 89, 2, 2), grabbed));
    EXPECT_EQ(grabbed.constRow(1)[1], marker | 0xff000000u);
    EXPECT_EQ(grabbed.constRow(0)[0], Blue | 0xff000000u);
    EXPECT_FALSE(source.setPixel(QPoint(-1, 90), marker));
    // y equal to the height is one row past the screen's last row.
    EXPECT_FALSE(source.setPixel(QPoint(70, scene->screenRect().height()), marker));
}

TEST_P(DesktopContract, MonitorsAreListedPrimaryFirst)
{
    ScreenSource &source = scene->services().screen;
    // A scene starts with a single monitor covering the whole screen.
    EXPECT_EQ(source.monitors(), std::vector<QRect> {scene->screenRect()});
    // The primary monitor on the right, a smaller one on its left with a strip of no monitor
    // beneath it.
    const std::vector<QRect> monitors {QRect(1280, 0, 1920, 1080), QRect(0, 0, 1280, 1024)};
    // Scenes that cannot change their monitors skip the test instead of failing it.
    if (!scene->setMonitors(monitors))
        GTEST_SKIP() << "the monitors cannot be changed here";
    EXPECT_EQ(source.monitors(), monitors);
}

TEST_P(DesktopContract, CursorComesWithItsHotSpotAndThePointerPosition)
{
    // An arrow-like cursor: a red body with a blue edge in a transparent square.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Row y fills columns 0 to min(y, 9): column 0, the diagonal and row 13 are blue, the rest
    // red. Row 5, for example, has blue at x 0 and 5 and red at x 1 to 4.
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x <= y && x < 10; ++x)
            image.setPixel(x, y, x == 0 || x == y || y == 13 ? Blue : Red);
    }
    const WindowId window = scene->addWindow(QRect(400, 400, 200, 200), Olive, false);
    scene->setCursor(window, image, QPoint(5, 3));
    scene->settle({window});
    DesktopServices desktop = scene->services();
    // (500, 500) lies inside the window at (400, 400, 200, 200), so its cursor applies.
    ASSERT_TRUE(desktop.input.warpPointer(QPoint(500, 500)));

    std::optional<CursorImage> cursor;
    // The cursor and the pointer position may be reported a little later, so the test polls until
    // both match.
    ASSERT_TRUE(DesktopScene::eventually([&] {
        cursor = desktop.screen.cursor();
        return cursor && cursor->position == QPoint(500, 500) && cursor->hotSpot == QPoint(5, 3);
    }));
    EXPECT_EQ(cursor->image.format(), QImage::Format_ARGB32_Premultiplied);
    // The image must come back unchanged, premultiplied format included.
    EXPECT_EQ(cursor->image, image);
}

TEST_P(DesktopContract, WindowAtAPointIsTheDeepestWindowShownThere)
{
    const WindowId lower = scene->addWindow(QRect(200, 200, 400, 300), Teal, false);
    // The control lies on the screen at (220, 220, 100, 50), covering x 220 to 319 and y 220 to
    // 269.
    const WindowId control = scene->addChild(lower, QRect(20, 20, 100, 50), Olive);
    // Reaches out of its parent, which cuts it to 20 × 20.
    const WindowId nested = scene->addChild(control, QRect(80, 30, 60, 40), Plum);
    // Wholly outside its parent: nowhere visible, so no window of the snapshot.
    const WindowId outside = scene->addChild(control, QRect(150, 10, 30, 30), Red);
    const WindowId upper = scene->addWindow(QRect(500, 350, 300, 200), Sand, false);
    const WindowId round = scene->addWindow(QRect(900, 200, 200, 200), Moss, false);
    const QRegion ellipse(QRect(0, 0, 200, 200), QRegion::Ellipse);
    scene->setShape(round, ellipse);
    const std::vector<WindowId> windows {lower, control, nested, upper, round};
    // `outside` is not settled because it is never shown.
    scene->settle(windows);
    WindowTree &tree = scene->services().windows;

    const WindowSnapshot snapshot = tree.snapshot();
    ASSERT_TRUE(snapshot.hasPointMap());
    // The snapshot lists these windows in the order they were created, each later one above the
    // earlier.
    EXPECT_EQ(paintingOrder(snapshot, windows), windows);
    EXPECT_EQ(snapshot.find(outside), nullptr);
    const WindowNode *lowerNode = snapshot.find(lower);
    const WindowNode *controlNode = snapshot.find(control);
    const WindowNode *nestedNode = snapshot.find(nested);
    const WindowNode *roundNode = snapshot.find(round);
    ASSERT_TRUE(lowerNode && controlNode && nestedNode && roundNode);
    EXPECT_TRUE(lowerNode->isTopLevel());
    EXPECT_FALSE(lowerNode->decorated());
    EXPECT_EQ(lowerNode->bounds, QRect(200, 200, 400, 300));
    EXPECT_EQ(lowerNode->region, QRegion(lowerNode->bounds));
    EXPECT_FALSE(lowerNode->shaped);
    // `parent` is an index into nodes(), not a WindowId.
    EXPECT_EQ(snapshot.nodes()[controlNode->parent].id, lower);
    EXPECT_EQ(snapshot.nodes()[nestedNode->parent].id, control);
    EXPECT_EQ(snapshot.topLevelOf(*nestedNode).id, lower);
    EXPECT_EQ(controlNode->bounds, QRect(220, 220, 100, 50));
    EXPECT_EQ(nestedNode->bounds, QRect(300, 250, 60, 40));
    // The nested window at (300, 250, 60, 40) is cut by the control's last column 319 and last row
    // 269 to 20×20, and a window cut by its parent counts as shaped.
    EXPECT_EQ(nestedNode->region, QRegion(300, 250, 20, 20));
    EXPECT_TRUE(nestedNode->shaped);
    EXPECT_EQ(roundNode->bounds, QRect(900, 200, 200, 200));
    EXPECT_EQ(roundNode->region, ellipse.translated(900, 200));
    EXPECT_TRUE(roundNode->shaped);

    const struct {
        QPoint point;
        WindowId window;
    } cases[] = {
        {{210, 210}, lower},
        {{225, 225}, control},
        {{310, 260}, nested},
        {{330, 260}, lower}, // beside the control, where the nested window is cut off
        {{310, 275}, lower}, // below the control
        {{550, 400}, upper},
        {{1000, 300}, round},
        {{902, 202}, WindowId()}, // inside the round window's rectangle, outside its shape
        {{5, 1075}, WindowId()},
    };
    // Point cases: (330, 260) lies right of the control and (310, 275) below it, so both fall to
    // lower. (550, 400) lies inside both lower and upper, and the later upper wins.
    for (const auto &c : cases) {
        EXPECT_EQ(snapshot.windowAt(c.point), c.window) << c.point.x() << "," << c.point.y();
        // The live query on the tree must agree with the snapshot.
        EXPECT_EQ(tree.windowAt(c.point), c.window) << c.point.x() << "," << c.point.y();
    }

    // A snapshot without the per-pixel map answers the same everywhere.
    const WindowSnapshot unmapped = tree.snapshot({}, false);
    EXPECT_FALSE(unmapped.hasPointMap());
    for (int y = 150; y < 650; y += 7) {
        for (int x = 150; x < 1150; x += 7)
            ASSERT_EQ(unmapped.windowAt(QPoint(x, y)), snapshot.windowAt(QPoint(x, y))) << x << "," << y;
    }

    // Leaving a window out leaves out what it holds; what lies beneath shows instead.
    const WindowSnapshot without = tree.snapshot({lower});
    EXPECT_EQ(without.find(lower), nullptr);
    EXPECT_EQ(without.find(control), nullptr);
    EXPECT_EQ(without.find(nested), nullptr);
    EXPECT_EQ(without.windowAt(QPoint(225, 225)), WindowId());
    EXPECT_EQ(without.windowAt(QPoint(550, 400)), upper);
}

TEST_P(DesktopContract, AProgramThatDescribesNoViewsHasNoScrollViewKnown)
{
    const WindowId framed = scene->addWindow(QRect(300, 200, 400, 250), Teal, true);
    const WindowId inner = scene->addChild(framed, QRect(10, 10, 50, 40), Plum);
    scene->settle({framed, inner});
    ScrollViewFinder &finder = scene->services().scrollViews;
    EXPECT_EQ(finder.scrollViewAt(framed, QPoint(500, 320)), nullptr);
    EXPECT_EQ(finder.scrollViewAt(inner, QPoint(330, 225)), nullptr);
    // A null WindowId must also yield no view rather than fail.
    EXPECT_EQ(finder.scrollViewAt(WindowId(), QPoint(10, 10)), nullptr);
}

TEST_P(DesktopContract, FramedWindowHoldsItsClientInsideTheDecorations)
{
    const QRect client(300, 200, 400, 250);
    const WindowId framed = scene->addWindow(client, Teal, true);
    const WindowId inner = scene->addChild(framed, QRect(10, 10, 50, 40), Plum);
    const WindowId plain = scene->addWindow(QRect(1000, 200, 200, 150), Sand, false);
    scene->settle({framed, inner, plain});

    const WindowSnapshot snapshot = scene->services().windows.snapshot();
    const WindowNode *frame = snapshot.find(framed);
    ASSERT_TRUE(frame && snapshot.find(inner) && snapshot.find(plain));
    EXPECT_TRUE(frame->isTopLevel());
    EXPECT_TRUE(frame->decorated());
    EXPECT_TRUE(frame->hasCaption());
    EXPECT_FALSE(frame->maximized);
    // The client area is the frame's bounds less the decorations; it must keep the size that was
    // asked for.
    const QRect clientArea = frame->bounds.marginsRemoved(frame->frameExtents);
    EXPECT_EQ(clientArea.size(), client.size());
    // A child's bounds are relative to the client area, not to the frame.
    EXPECT_EQ(snapshot.find(inner)->bounds, QRect(clientArea.topLeft() + QPoint(10, 10), QSize(50, 40)));
    // The title bar counts as the window.
    EXPECT_EQ(snapshot.windowAt(
                  QPoint(clientArea.center().x(), frame->bounds.top() + frame->frameExtents.top() / 2)),
        framed);
    // bottomRight() is the client area's last pixel, which must still be inside.
    EXPECT_EQ(snapshot.windowAt(clientArea.bottomRight()), framed);
    EXPECT_FALSE(snapshot.find(plain)->decorated());
}

TEST_P(DesktopContract, MinimisedWindowIsLeftOutUntilRestored)
{
    const WindowId window = scene->addWindow(QRect(300, 200, 300, 200), Teal, true);
    scene->settle({window});
    WindowTree &tree = scene->services().windows;
    EXPECT_TRUE(tree.isWindow(window));
    // A null WindowId is never a window.
    EXPECT_FALSE(tree.isWindow(WindowId()));
    EXPECT_FALSE(tree.isMinimized(window));

    scene->minimize(window);
    // Minimising is carried out by the window manager later; the window must drop out of snapshots
    // while staying a window.
    ASSERT_TRUE(
        DesktopScene::eventually([&] { return tree.isMinimized(window) && !tree.snapshot().find(window); }));
    EXPECT_TRUE(tree.isWindow(window));

    // restore reports the request at once; the window's return is polled.
    ASSERT_TRUE(tree.restore(window));
    EXPECT_TRUE(
        DesktopScene::eventually([&] { return !tree.isMinimized(window) && tree.snapshot().find(window); }));
}

TEST_P(DesktopContract, RequestsAboutAWindowThatIsGoneFail)
{
    const WindowId window = scene->addWindow(QRect(300, 200, 300, 200), Teal, true);
    const WindowId own = scene->addOwnWindow(QRect(700, 200, 100, 100));
    scene->settle({window, own});
    // destroy returns only once the window is gone, so the checks below need no polling.
    scene->destroy(window);
    WindowTree &tree = scene->services().windows;
    EXPECT_FALSE(tree.isWindow(window));
    EXPECT_FALSE(tree.isMinimized(window));
    EXPECT_EQ(tree.snapshot().find(window), nullptr);
    EXPECT_FALSE(tree.restore(window));
    EXPECT_FALSE(tree.requestActivation(window));
    EXPECT_FALSE(tree.raiseAndFocus(window));
    // Stacking our window below a window that is gone must fail too.
    EXPECT_FALSE(tree.stackBelow(own, window));
}

TEST_P(DesktopContract, ActivationRaisesTheWindowAndGivesItTheFocus)
{
    const WindowId first = scene->addWindow(QRect(100, 150, 400, 300), Teal, true);
    const WindowId second = scene->addWindow(QRect(300, 250, 400, 300), Sand, true);
    scene->settle({first, second});
    WindowTree &tree = scene->services().windows;
    // Inside both client areas, wherever the window manager's frames put them.
    const QPoint overlap(450, 420);
    // The second window, added later, starts on top.
    ASSERT_TRUE(DesktopScene::eventually([&] { return tree.windowAt(overlap) == second; }));

    // Both requestActivation and raiseAndFocus must raise the window and move the focus, checked
    // here in turn.
    ASSERT_TRUE(tree.requestActivation(first));
    EXPECT_TRUE(DesktopScene::eventually(
        [&] { return tree.foregroundWindow() == first && tree.windowAt(overlap) == first; }));
    ASSERT_TRUE(tree.raiseAndFocus(second));
    EXPECT_TRUE(DesktopScene::eventually(
        [&] { return tree.foregroundWindow() == second && tree.windowAt(overlap) == second; }));
}

TEST_P(DesktopContract, StackBelowPutsOurWindowDirectlyBeneathTheOther)
{
    // Both stacked by the window manager, the dialog above.
    const WindowId bottom = scene->addWindow(QRect(100, 100, 300, 200), Teal, true);
    const WindowId dialog = scene->addWindow(QRect(500, 300, 300, 200), Sand, true);
    scene->settle({bottom, dialog});
    // The overlay covers x 50 to 1049 and y 50 to 649, over both managed windows.
    const WindowId overlay = scene->addOwnWindow(QRect(50, 50, 1000, 600));
    scene->settle({overlay});
    WindowTree &tree = scene->services().windows;
    ASSERT_EQ(paintingOrder(tree.snapshot(), {bottom, dialog, overlay}),
        (std::vector<WindowId> {bottom, dialog, overlay}));
    const QPoint inDialog = tree.snapshot().find(dialog)->bounds.center();
    const QPoint inBottom(200, 200);
    ASSERT_EQ(tree.windowAt(inDialog), overlay);
    ASSERT_EQ(tree.windowAt(inBottom), overlay);

    // Directly beneath the dialog means the dialog now shows through while the overlay stays above
    // the bottom window.
    ASSERT_TRUE(tree.stackBelow(overlay, dialog));
    EXPECT_TRUE(DesktopScene::eventually([&] { return tree.windowAt(inDialog) == dialog; }));
    EXPECT_EQ(tree.windowAt(inBottom), overlay);
}

TEST_P(DesktopContract, PointerMovesAndStaysConfinedUntilReleased)
{
    const WindowId owner = scene->addOwnWindow(QRect(0, 0, 100, 100));
    scene->settle({owner});
    InputService &input = scene->services().input;
    ASSERT_TRUE(input.warpPointer(QPoint(50, 50)));
    EXPECT_EQ(input.pointerPosition(), QPoint(50, 50));
    ASSERT_TRUE(input.movePointer(QPoint(320, 310)));
    // A move is read back only after sync; a warp is read back at once.
    input.sync();
    EXPECT_EQ(input.pointerPosition(), QPoint(320, 310));

    // An empty area is refused and leaves the pointer free.
    EXPECT_FALSE(input.confinePointer(QRect(), owner));
    EXPECT_FALSE(input.pointerConfined());
    ASSERT_TRUE(input.confinePointer(QRect(100, 100, 200, 200), owner));
    EXPECT_TRUE(input.pointerConfined());
    ASSERT_TRUE(input.movePointer(QPoint(1000, 800)));
    input.sync();
    // The area (100, 100, 200, 200) ends at pixel 299, so (1000, 800) is clamped to (299, 299); a
    // warp to (10, 10) is clamped to (100, 100).
    EXPECT_EQ(input.pointerPosition(), QPoint(299, 299));
    ASSERT_TRUE(input.warpPointer(QPoint(10, 10)));
    EXPECT_EQ(input.pointerPosition(), QPoint(100, 100));

    input.releasePointer();
    EXPECT_FALSE(input.pointerConfined());
    ASSERT_TRUE(input.movePointer(QPoint(1000, 800)));
    input.sync();
    EXPECT_EQ(input.pointerPosition(), QPoint(1000, 800));
}

} // namespace
