/*
 * Tests ViewRenderer by painting into a black RGB32 image through a ViewMapping built from zoom,
 * origin and viewport. The tests check exact pixels at 100%, blocky enlargement, averaged
 * reduction that gives the same pixels when only part of the view is redrawn, and that transparent
 * pixels show the background colour.
 */
#include "common/ViewRenderer.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A null exposed rectangle means the whole viewport. The grey 200, 200, 200 passed to paint is the
// background the tests expect wherever no picture pixel lands.
QImage render(ViewRenderer &renderer, const Picture &picture, double zoom, QPoint origin, QSize viewport,
              QRect exposed = QRect())
{
    ViewMapping m;
    m.viewport = viewport;
    m.picture = picture.size();
    m.zoom = zoom;
    m.origin = origin;
    // Filling with black keeps any pixel that paint did not reach distinct from the grey
    // background.
    QImage target(viewport, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    renderer.paint(painter, exposed.isNull() ? QRect(QPoint(0, 0), viewport) : exposed, m, QColor(200, 200, 200));
    return target;
}

} // namespace

TEST(ViewRenderer, AtFullSizeShowsExactPixelsAndTheBackgroundAround)
{
    const Picture picture = TestSupport::patternPicture(50, 40);
    ViewRenderer renderer;
    renderer.setPicture(picture);
    // A 50-wide picture in a 70-wide view leaves 20 spare pixels, split evenly on both sides.
    const QImage out = render(renderer, picture, 100, QPoint(0, 0), QSize(70, 40));
    // Centred: 10 pixels of background left and right.
    EXPECT_EQ(out.pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(out.pixel(10, 0), picture.constRow(0)[0]);
    EXPECT_EQ(out.pixel(59, 39), picture.constRow(39)[49]);
}

TEST(ViewRenderer, EnlargesWithoutSmoothing)
{
    const Picture picture = TestSupport::patternPicture(20, 20);
    ViewRenderer renderer;
    renderer.setPicture(picture);
    // The origin is given in view pixels, so at 400% an origin of (8, 12) shifts by 2 and 3
    // picture pixels.
    const QImage out = render(renderer, picture, 400, QPoint(8, 12), QSize(40, 40));
    // View pixel (x, y) shows picture pixel ((x + 8) / 4, (y + 12) / 4).
    for (QPoint v : {QPoint(0, 0), QPoint(3, 3), QPoint(4, 5), QPoint(39, 39)})
        EXPECT_EQ(out.pixel(v), picture.constRow((v.y() + 12) / 4)[(v.x() + 8) / 4]) << v.x() << "," << v.y();
}

TEST(ViewRenderer, ReducesSmoothlyAndConsistentlyAcrossBands)
{
    // A picture taller than several bands, reduced through the half-size levels: every view
    // pixel is close to the mean of the source block it covers.
    Picture picture(64, 1024);
    // The picture is a checkerboard of 4 × 4 blocks of 16 and 240. At 12.5%, each view pixel
    // covers an 8 × 8 block holding two dark and two light blocks, whose mean is 128.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 64; ++x)
            picture.row(y)[x] = ((x / 4 + y / 4) % 2) ? qRgb(240, 240, 240) : qRgb(16, 16, 16);
    ViewRenderer renderer;
    renderer.setPicture(picture);
    // 64 × 1024 at 12.5% becomes 8 × 128, which fills the viewport exactly.
    const QImage out = render(renderer, picture, 12.5, QPoint(0, 0), QSize(8, 128));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_NEAR(qRed(out.pixel(x, y)), 128, 3) << x << "," << y;
    // Drawing only part of the view gives the same pixels there.
    const QImage part = render(renderer, picture, 12.5, QPoint(0, 0), QSize(8, 128), QRect(0, 60, 8, 10));
    // Only rows 60 to 69 were exposed, so only those rows are compared with the full render.
    for (int y = 60; y < 70; ++y)
        EXPECT_EQ(part.pixel(3, y), out.pixel(3, y));
}

TEST(ViewRenderer, TransparentPixelsShowTheBackground)
{
    // The picture is fully transparent red except one opaque blue pixel, so neither red nor black
    // may show anywhere else.
    Picture picture(10, 10, true, qRgba(255, 0, 0, 0));
    picture.row(0)[0] = qRgba(0, 0, 255, 255);
    ViewRenderer renderer;
    renderer.setPicture(picture);
    QImage out = render(renderer, picture, 100, QPoint(0, 0), QSize(10, 10));
    EXPECT_EQ(out.pixel(5, 5), qRgb(200, 200, 200));
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 255));
    // At 50% view pixel (4, 4) covers transparent pixels only, so the reduced path must also let
    // the background through.
    out = render(renderer, picture, 50, QPoint(0, 0), QSize(5, 5));
    EXPECT_EQ(out.pixel(4, 4), qRgb(200, 200, 200));
}
