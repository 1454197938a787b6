/*
 * Drives the magnifier overlay on the fake desktop. Its settings start at size 2, ratio 1,
 * rectangle and no smoothing, which give a 200-pixel lens at 2×. A left press shows the lens
 * centred on the pointer, blanks the cursor and confines the pointer to the monitor. Moves repaint
 * the lens, and a left release hides it and lifts the confinement. lensShows compares the lens
 * widget's image with an expected mapping to the fixture's screen through screenAt. Other tests
 * cover the whole-monitor lens, shape masks, smoothing, closing inputs, a second monitor, an
 * enlargement blocked by the pixel limit, and closing while preparation runs.
 */
#include "tools/TScreenMagnifier.h"

#include "OverlayFixture.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TScreenMagnifierTest : public OverlayFixture<TScreenMagnifier> {
protected:
    TScreenMagnifierTest()
    {
        // Size 2 gives a 200-pixel side, ratio 1 a factor of 2.0, and shape 0 a rectangle.
        settings.MagnifierSize = 2;
        settings.MagnifierRatio = 1;
        settings.MagnifierShape = 0;
        settings.SmoothMagnifier = false;
    }

    void open()
    {
        show([&] { return std::make_unique<TScreenMagnifier>(desktop, settings); });
    }

    // Compares the lens's picture with what `expected` says each pixel should show.
    ::testing::AssertionResult lensShows(const std::function<QRgb(int x, int y)> &expected)
    {
        const QImage &image = overlay->lens().image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != expected(x, y))
                    return ::testing::AssertionFailure() << "lens pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
    // Reads the fixture's screen picture, the one the lens enlarges.
    QRgb screenAt(int x, int y) const { return screen.constRow(y)[x]; }
};

TEST_F(TScreenMagnifierTest, LeftButtonShowsTheLensWithTheBlockUnderThePointerDoubled)
{
    open();
    // The preparation has begun before the press; the press still finds the zoom ready.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->preparationStarted(); }));
    press(QPoint(500, 400));
    ASSERT_TRUE(overlay->ZoomReady());
    ASSERT_TRUE(overlay->LensActive());
    EXPECT_TRUE(overlay->lens().isVisible());
    // Centred on the pointer: 500 − 100 = 400 and 400 − 100 = 300.
    EXPECT_EQ(overlay->lens().geometry(), QRect(400, 300, 200, 200));
    // A rectangle lens has no mask, so every pixel shows.
    EXPECT_TRUE(overlay->lens().mask().isEmpty());
    EXPECT_EQ(overlay->cursor().shape(), Qt::BlankCursor);
    // While the lens shows, the pointer is confined to its monitor.
    EXPECT_EQ(fake.confinement(), Monitor);
    // Blocky: every pixel of the screen becomes a hard-edged 2 × 2 block.
    EXPECT_TRUE(lensShows([&](int x, int y) { return screenAt(450 + x / 2, 350 + y / 2); }));

    // The lens follows the pointer, its centre on it.
    moveTo(QPoint(300, 250));
    EXPECT_EQ(overlay->lens().geometry(), QRect(200, 150, 200, 200));
    // The source is (600 − 100, 500 − 100) = (500, 400) in the enlargement, which is screen (250 +
    // x/2, 200 + y/2).
    EXPECT_TRUE(lensShows([&](int x, int y) { return screenAt(250 + x / 2, 200 + y / 2); }));

    release(QPoint(300, 250));
    EXPECT_FALSE(overlay->LensActive());
    EXPECT_FALSE(overlay->lens().isVisible());
    // The release lifts the confinement.
    EXPECT_FALSE(fake.confinement());
    EXPECT_NE(overlay->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(stillOpen());
}

TEST_F(TScreenMagnifierTest, NearTheCornerTheLensShowsGreyMarginsBeforeTheScreen)
{
    open();
    press(QPoint(10, 10));
    EXPECT_EQ(overlay->lens().geometry(), QRect(-90, -90, 200, 200));
    EXPECT_TRUE(lensShows([&](int x, int y) {
        // As in the lens helper tests, the source starts at −80, so 80 grey columns and rows come
        // first.
        return x < 80 || y < 80 ? MagnifierLens::Grey : screenAt((x - 80) / 2, (y - 80) / 2);
    }));
}

TEST_F(TScreenMagnifierTest, WholeMonitorLensShowsTheEdgeThePointerIsAt)
{
    // Size 9 means the whole monitor, and a whole-monitor lens is a rectangle even with shape 2
    // set.
    settings.MagnifierSize = 9;
    settings.MagnifierShape = 2;
    open();
    press(QPoint(0, 300));
    // Always a rectangle, over the whole monitor.
    EXPECT_EQ(overlay->lens().geometry(), Monitor);
    EXPECT_TRUE(overlay->lens().mask().isEmpty());
    // The pointer on the left edge puts column 0 at the lens's left; row 300, the middle of 600,
    // puts screen row 150 at the top.
    EXPECT_TRUE(lensShows([&](int x, int y) { return screenAt(x / 2, 150 + y / 2); }));
    moveTo(QPoint(799, 300));
    EXPECT_EQ(overlay->lens().geometry(), Monitor);
    // At the right edge the source column is 799, and the pointer's pixel (799,300) shows itself
    // under it.
    EXPECT_TRUE(lensShows([&](int x, int y) { return screenAt((799 + x) / 2, 150 + y / 2); }));
    EXPECT_EQ(overlay->lens().image().pixel(799, 300), screenAt(799, 300));
}

TEST_F(TScreenMagnifierTest, RoundAndRoundedLensesHaveTheirOutlines)
{
    const std::pair<int, MagnifierLens::Shape> shapes[] = {
        {1, MagnifierLens::Shape::RoundedRectangle}, {2, MagnifierLens::Shape::Ellipse}};
    for (const auto &[setting, shape] : shapes) {
        settings.MagnifierShape = setting;
        open();
        press(QPoint(400, 300));
        // The mask is exactly the outline for a 200 × 200 lens.
        EXPECT_EQ(overlay->lens().mask(), MagnifierLens::outline(shape, QSize(200, 200))) << setting;
        EXPECT_FALSE(overlay->lens().mask().contains(QPoint(0, 0))) << setting;
        EXPECT_TRUE(overlay->lens().mask().contains(QPoint(100, 100))) << setting;
        release(QPoint(400, 300));
    }
}

TEST_F(TScreenMagnifierTest, SmoothMagnifierBlendsBetweenPixels)
{
    settings.SmoothMagnifier = true;
    open();
    press(QPoint(500, 400));
    // Some 2 × 2 block of the lens is no longer one colour.
    const QImage &image = overlay->lens().image();
    bool blended = false;
    // Steps over 2 × 2 blocks at even coordinates; the source (900, 700) is even, so without
    // smoothing each block would be one colour.
    for (int y = 0; y + 1 < image.height() && !blended; y += 2)
        for (int x = 0; x + 1 < image.width() && !blended; x += 2)
            blended = image.pixel(x, y) != image.pixel(x + 1, y) || image.pixel(x, y) != image.pixel(x, y + 1);
    EXPECT_TRUE(blended);
}

TEST_F(TScreenMagnifierTest, RightReleaseMiddlePressAndAnyKeyClose)
{
    // Each input opens a fresh magnifier and must reject and hide it.
    const std::pair<const char *, std::function<void()>> inputs[] = {
        {"right release", [this] { release(QPoint(300, 300), Qt::RightButton); }},
        {"middle press", [this] { press(QPoint(300, 300), Qt::MiddleButton); }},
        {"key A", [this] { key(Qt::Key_A); }},
        {"Escape", [this] { key(Qt::Key_Escape); }},
        {"Space while the lens shows", [this] {
             press(QPoint(300, 300));
             key(Qt::Key_Space);
         }},
    };
    for (const auto &[name, input] : inputs) {
        open();
        input();
        EXPECT_EQ(rejected->count(), 1) << name;
        EXPECT_FALSE(overlay->isVisible()) << name;
    }
    // The right button's press and the middle button's release do not close it.
    open();
    // A right press and a middle release leave it open.
    press(QPoint(300, 300), Qt::RightButton);
    release(QPoint(300, 300), Qt::MiddleButton);
    EXPECT_TRUE(stillOpen());
}

TEST_F(TScreenMagnifierTest, PressOnTheSecondMonitorZoomsItAndHoldsThePointerThere)
{
    // The second monitor lies just right of the first.
    const QRect second(800, 0, 800, 600);
    fake.setMonitors({Monitor, second});
    open();
    // The frozen desktop spans both monitors: the pattern on the left, turned round on the
    // right. It is in place before the overlay's first activation starts the preparation.
    Picture both(1600, 600, false, qRgb(0, 0, 0));
    // Left half copies the pattern; right half is the pattern turned 180 degrees, so the two
    // monitors differ.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            both.row(y)[x] = screenAt(x, y);
            both.row(y)[800 + x] = screenAt(799 - x, 599 - y);
        }
    overlay->frozenDesktop() = both;
    press(QPoint(1000, 300));
    // x 1000 is on the second monitor, index 1, which also becomes the confinement.
    EXPECT_EQ(overlay->LensMonitor(), 1);
    EXPECT_EQ(fake.confinement(), second);
    // Column 950 of the combined picture is 150 px into the second monitor, centred on the pointer
    // at 2×.
    EXPECT_TRUE(lensShows([&](int x, int y) { return both.constRow(250 + y / 2)[950 + x / 2]; }));
    // Moving towards the first monitor, the pointer stays on the second; the lens shows grey
    // where it reaches past the second monitor's left edge.
    moveTo(QPoint(810, 300));
    EXPECT_TRUE(lensShows([&](int x, int y) {
        // Only 10 px into the second monitor, the first 80 lens columns are grey, not the first
        // monitor's pixels, so the lens draws only from its own monitor.
        return x < 80 ? MagnifierLens::Grey : both.constRow(250 + y / 2)[800 + (x - 80) / 2];
    }));
    release(QPoint(810, 300));
    EXPECT_FALSE(fake.confinement());
}

TEST_F(TScreenMagnifierTest, APreparationThatCannotEnlargeStillEndsAndTheLensShowsUnzoomed)
{
    const std::int64_t limit = Picture::pixelLimit();
    // Room for the monitor's picture, none for its enlargement.
    Picture::setPixelLimit(800 * 600 + 1);
    open();
    press(QPoint(500, 400));
    // Restored before the assertions, so an early return cannot leave the limit lowered for later
    // tests.
    Picture::setPixelLimit(limit);
    ASSERT_TRUE(overlay->ZoomReady());
    ASSERT_TRUE(overlay->LensActive());
    // Without an enlargement the lens shows the screen at 1:1 from its own top-left, (400, 300).
    EXPECT_TRUE(lensShows([&](int x, int y) { return screenAt(400 + x, 300 + y); }));
}

TEST_F(TScreenMagnifierTest, ClosingWhilePreparingWaitsForThePreparation)
{
    // Ratio 3 over three monitors gives the preparation more to enlarge.
    settings.MagnifierRatio = 3;
    fake.setMonitors({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600), QRect(1600, 0, 800, 600)});
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->preparationStarted(); }));
    key(Qt::Key_Escape);
    EXPECT_EQ(rejected->count(), 1);
    // Freeing it waits for the thread; nothing is left running.
    overlay.reset();
}

} // namespace
