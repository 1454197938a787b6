/*
 * Checks the lens helpers without any widget: settings to zoom factor, lens side and shape,
 * outline regions, and the block of an enlarged picture that lands in the lens. paintLensAt builds
 * a 1920×1080 pattern and enlarges it by nearest-neighbour resampling to zoomedSize. It places the
 * lens with lensRect and paints it with block and anchor into an image filled red first. lensShows
 * then maps each lens pixel back to a screen pixel. A pixel that paint skips stays red, so it
 * shows up as a mismatch.
 */
#include "tools/MagnifierLens.h"

#include "platform/imaging/Resample.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace MagnifierLens;

TEST(MagnifierLens, SettingsGiveZoomSideAndShape)
{
    // Ratios 0 to 3 step the factor from 1.5 to 3.0 in halves; a negative ratio or one above 3
    // falls back to 3.0.
    const std::pair<int, double> factors[] = {{0, 1.5}, {1, 2.0}, {2, 2.5}, {3, 3.0}, {-1, 3.0}, {7, 3.0}};
    for (const auto &[ratio, factor] : factors)
        EXPECT_EQ(zoomFactor(ratio), factor) << ratio;
    // Size settings 0 to 8 give a side in pixels; 9, negative and 12 all give 0, which paintLensAt
    // and lensRect treat as the whole monitor.
    const std::pair<int, int> sides[] = {{0, 100}, {1, 150}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 550},
        {7, 600}, {8, 650}, {9, 0}, {-1, 0}, {12, 0}};
    for (const auto &[size, side] : sides)
        EXPECT_EQ(lensSide(size), side) << size;
    EXPECT_EQ(shape(0, false), Shape::Rectangle);
    EXPECT_EQ(shape(1, false), Shape::RoundedRectangle);
    EXPECT_EQ(shape(2, false), Shape::Ellipse);
    EXPECT_EQ(shape(5, false), Shape::Ellipse);
    // With the second argument true, every setting gives a rectangle, whatever the first argument
    // says.
    for (int setting : {0, 1, 2})
        EXPECT_EQ(shape(setting, true), Shape::Rectangle) << setting;
}

TEST(MagnifierLens, OutlinesCutTheCornersOfTheRoundShapesOnly)
{
    const QSize size(200, 200);
    // A rectangle has an empty region, which the magnifier tests read as no mask at all.
    EXPECT_TRUE(outline(Shape::Rectangle, size).isEmpty());
    const QRegion round = outline(Shape::Ellipse, size);
    EXPECT_TRUE(round.contains(QPoint(100, 100)));
    EXPECT_TRUE(round.contains(QPoint(1, 100)));
    // (20,20) is about 113 px from the centre (100,100), beyond the 100 px radius, so it is cut;
    // (1,100) lies on the horizontal diameter, so it stays.
    EXPECT_FALSE(round.contains(QPoint(20, 20)));
    EXPECT_FALSE(round.contains(QPoint(199, 199)));
    const QRegion rounded = outline(Shape::RoundedRectangle, size);
    // The rounded rectangle loses only its corner pixels; 20 px in along an edge is already
    // inside.
    EXPECT_FALSE(rounded.contains(QPoint(0, 0)));
    EXPECT_FALSE(rounded.contains(QPoint(199, 0)));
    EXPECT_FALSE(rounded.contains(QPoint(0, 199)));
    EXPECT_TRUE(rounded.contains(QPoint(20, 0)));
    EXPECT_TRUE(rounded.contains(QPoint(0, 20)));
    EXPECT_TRUE(rounded.contains(QPoint(20, 20)));
    EXPECT_TRUE(rounded.contains(QPoint(199, 100)));
}

// A monitor of 1920 × 1080 showing a pattern, enlarged by `factor` without smoothing, and the
// lens painted for a pointer at `pointer` with the lens of `side` (0: the whole monitor).
struct Painted {
    // The unenlarged pattern, from which expected pixels are read.
    Picture screen;
    // The pattern enlarged by the factor; block coordinates refer to this picture.
    Picture zoomed;
    // The lens in monitor coordinates, which may reach past the monitor.
    QRect lens;
    // The painted lens, one pixel per lens pixel.
    QImage image;
};
Painted paintLensAt(QPoint pointer, int side, double factor)
{
    const QRect monitor(0, 0, 1920, 1080);
    Painted p;
    p.screen = TestSupport::patternPicture(1920, 1080);
    // Nearest filtering turns each source pixel into a uniform factor × factor square, so expected
    // pixels follow by integer division.
    p.zoomed = Imaging::resample(p.screen, zoomedSize(p.screen.size(), factor), Imaging::ResampleFilter::Nearest);
    p.lens = lensRect(pointer, side, monitor);
    p.image = QImage(p.lens.size(), QImage::Format_RGB32);
    p.image.fill(Qt::red);
    // The anchor depends on whether the lens is the whole monitor; a square lens uses (0.5, 0.5),
    // as the next test spells out.
    paint(p.image, p.zoomed.image(), block(p.lens.size(), p.zoomed.size(), pointer, factor, anchor(side == 0, pointer, monitor)));
    return p;
}

// Compares every lens pixel with what `expected` says it should show.
::testing::AssertionResult lensShows(const Painted &p, const std::function<QRgb(int x, int y)> &expected)
{
    // Stops at the first mismatch and reports its position and both colours in hex.
    for (int y = 0; y < p.image.height(); ++y)
        for (int x = 0; x < p.image.width(); ++x)
            if (p.image.pixel(x, y) != expected(x, y))
                return ::testing::AssertionFailure() << "lens pixel " << x << "," << y << " is " << std::hex
                                                     << p.image.pixel(x, y) << ", expected " << expected(x, y);
    return ::testing::AssertionSuccess();
}

TEST(MagnifierLens, SquareLensShowsTheBlockAroundThePointerDoubled)
{
    const Painted p = paintLensAt(QPoint(500, 400), 200, 2.0);
    // lensRect centres the side on the pointer: 500 − 100 = 400 and 400 − 100 = 300.
    EXPECT_EQ(p.lens, QRect(400, 300, 200, 200));
    // Source is pointer × factor minus side × anchor: 1000 − 100 = 900 and 800 − 100 = 700.
    EXPECT_EQ(block(p.lens.size(), p.zoomed.size(), QPoint(500, 400), 2.0, QPointF(0.5, 0.5)).source, QPoint(900, 700));
    // Lens pixel (x,y) shows enlarged pixel (900+x, 700+y), which is screen pixel (450 + x/2, 350
    // + y/2).
    EXPECT_TRUE(lensShows(p, [&](int x, int y) { return p.screen.constRow(350 + y / 2)[450 + x / 2]; }));
}

TEST(MagnifierLens, NearTheCornerTheLensShowsGreyBeforeTheMonitor)
{
    const Painted p = paintLensAt(QPoint(10, 10), 200, 2.0);
    // The lens rectangle is not pulled back onto the monitor: 10 − 100 = −90.
    EXPECT_EQ(p.lens, QRect(-90, -90, 200, 200));
    EXPECT_TRUE(lensShows(p, [&](int x, int y) {
        // The source here is 20 − 100 = −80, so the first 80 lens columns and rows come before the
        // picture and are grey; from 80 on, lens x shows screen (x − 80)/2.
        if (x < 80 || y < 80)
            return Grey;
        return p.screen.constRow((y - 80) / 2)[(x - 80) / 2];
    }));
}

TEST(MagnifierLens, WholeMonitorLensPansFromEdgeToEdge)
{
    // Side 0 makes the lens the whole monitor whatever the pointer.
    const Painted left = paintLensAt(QPoint(0, 540), 0, 2.0);
    EXPECT_EQ(left.lens, QRect(0, 0, 1920, 1080));
    // The pointer's row sits at the lens's middle; its column at the lens's left edge.
    EXPECT_TRUE(lensShows(left, [&](int x, int y) { return left.screen.constRow(270 + y / 2)[x / 2]; }));

    // The expected pixels put the source column at 1919, so the lens covers columns 1919 to 3838
    // of the 3840-wide enlargement.
    const Painted right = paintLensAt(QPoint(1919, 540), 0, 2.0);
    // The last column of the lens shows the doubled monitor's last but one column, the right
    // half of the monitor's last pixel.
    EXPECT_TRUE(lensShows(right, [&](int x, int y) { return right.screen.constRow(270 + y / 2)[(1919 + x) / 2]; }));
    // Lens column 1919 maps to (1919 + 1919)/2 = 1919 and row 540 to 270 + 270 = 540, so the
    // pointer's own pixel sits under it.
    EXPECT_EQ(right.image.pixel(1919, 540), right.screen.constRow(540)[1919]);
}

TEST(MagnifierLens, BeyondTheMonitorsFarEdgeTheLensIsGrey)
{
    // 650 at 3 times, the pointer at the bottom-right corner: the lens reaches past the picture.
    const Painted p = paintLensAt(QPoint(1919, 1079), 650, 3.0);
    // Near the far corner of the 5760 × 3240 enlargement, the block keeps only what remains of the
    // picture past its source and starts at the lens's top-left.
    const MagnifierLens::Block b = block(QSize(650, 650), p.zoomed.size(), QPoint(1919, 1079), 3.0, QPointF(0.5, 0.5));
    EXPECT_EQ(b.target, QPoint(0, 0));
    EXPECT_EQ(b.size, QSize(p.zoomed.width() - b.source.x(), p.zoomed.height() - b.source.y()));
    EXPECT_EQ(p.image.pixel(0, 0), p.zoomed.constRow(b.source.y())[b.source.x()]);
    // The lens's bottom-right pixel falls past the enlargement, so it is grey.
    EXPECT_EQ(p.image.pixel(649, 649), Grey);
    EXPECT_EQ(p.image.pixel(b.size.width(), 0), Grey);
    // The block's last pixel is the enlargement's last pixel, (5759, 3239).
    EXPECT_EQ(p.image.pixel(b.size.width() - 1, b.size.height() - 1), p.zoomed.constRow(3239)[5759]);
}

} // namespace
