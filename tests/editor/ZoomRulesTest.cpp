/*
 * Tests the zoom rules: stepping in and out through a ladder of percentage stops limited to 2 to
 * 5000, where the fit zoom takes the place of its nearest stop. The tests also cover fit and fill
 * zoom for a picture in a view less its scroll bars, and the ViewMapping that converts between
 * view and picture coordinates, centres small pictures and clamps the origin.
 */
#include "common/ZoomRules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ZoomRules;

namespace {

// Feeds each NextZoomIn result back in and records every step, so a whole run up the ladder is
// compared at once.
std::vector<double> zoomInChain(double from, double fit, int steps)
{
    std::vector<double> chain;
    double z = from;
    for (int i = 0; i < steps; ++i) {
        z = NextZoomIn(z, fit);
        chain.push_back(z);
    }
    return chain;
}

} // namespace

TEST(ZoomSteps, FitZoomReplacesNearestStop)
{
    // 63.5 lies nearer 60: 60 gives way.
    EXPECT_EQ(zoomInChain(10, 63.5, 8), (std::vector<double>{15, 20, 30, 40, 50, 63.5, 80, 100}));
    // 70 lies halfway between 60 and 80: the larger stop gives way.
    EXPECT_EQ(zoomInChain(50, 70, 3), (std::vector<double>{60, 70, 100}));
    // From 100 the way down lands on the fit zoom 70, because 80 gave way to it. From 70 itself
    // the next stop down is 60.
    EXPECT_EQ(NextZoomOut(100, 70), 70);
    EXPECT_EQ(NextZoomOut(70, 70), 60);
}

TEST(ZoomSteps, EndsOfTheRangeStay)
{
    EXPECT_EQ(NextZoomIn(5000, 100), 5000);
    EXPECT_EQ(NextZoomOut(2, 100), 2);
    // A fit zoom outside 2..5000 replaces nothing.
    EXPECT_EQ(NextZoomOut(5, 1.5), 2);
    // Sitting on a stop moves to the next one, even when that stop is also the fit zoom.
    EXPECT_EQ(NextZoomIn(100, 100), 125);
    // Between stops the next one up or down is taken.
    EXPECT_EQ(NextZoomIn(33, 100), 40);
    EXPECT_EQ(NextZoomOut(33, 100), 30);
}

TEST(FitZoom, ShrinksLargePicturesNeverEnlargesSmallOnes)
{
    const QSize bars(17, 17);
    struct Case {
        QSize view, picture;
        double fit, fill;
    };
    // The view less the 17-pixel bars leaves 1000 × 600. Fit is the smaller of 100 and the room's
    // ratio, so 2000 wide gives 1000 / 2000 = 50%. Fill takes the smaller ratio without the 100
    // limit, so 500 × 300 gives min(200, 200) = 200, and 1 × 1 gives 5000 at the upper limit.
    const Case cases[] = {
        {{1017, 617}, {500, 300}, 100, 200},       // fits: fit 100, fill enlarges
        {{1017, 617}, {2000, 300}, 50, 50},         // too wide
        {{1017, 617}, {500, 1200}, 50, 50},         // too tall
        {{1017, 617}, {0, 0}, 100, 100},            // no pixels
        {{1017, 617}, {1, 1}, 100, 5000},           // fill capped at 5000
        {{1017, 617}, {1000, 600}, 100, 100},       // exactly the room left by the bars
    };
    for (const Case &c : cases) {
        const FitInput in{c.view, bars, c.picture};
        EXPECT_DOUBLE_EQ(FitZoom(in), c.fit) << c.picture.width() << "x" << c.picture.height();
        EXPECT_DOUBLE_EQ(FillZoom(in), c.fill) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(ViewMapping, ZoomAboutCentreKeepsTheCentrePoint)
{
    ViewMapping m;
    m.viewport = QSize(800, 600);
    m.picture = QSize(4000, 3000);
    m.zoom = 100;
    m.origin = QPoint(1000, 700);
    const QPointF before = m.viewToPicture(QPointF(400, 300));
    for (double z : {200.0, 50.0, 33.0, 1000.0}) {
        ViewMapping next = m;
        next.zoom = z;
        next.origin = m.originForZoomAboutCentre(z);
        const QPointF after = next.viewToPicture(QPointF(400, 300));
        // The origin is a whole view pixel, so the centre may drift by one view pixel, which is
        // 100 / z picture pixels.
        EXPECT_NEAR(after.x(), before.x(), 100.0 / z) << z;
        EXPECT_NEAR(after.y(), before.y(), 100.0 / z) << z;
    }
}

TEST(ViewMapping, SmallPicturesAreCentredAndOriginsClamped)
{
    ViewMapping m;
    m.viewport = QSize(800, 600);
    m.picture = QSize(200, 100);
    // A picture smaller than the view is centred at ((800 - 200) / 2, (600 - 100) / 2), and with
    // nothing to scroll the origin clamps to 0.
    EXPECT_EQ(m.centringOffset(), QPoint(300, 250));
    EXPECT_EQ(m.pictureToView(QPointF(0, 0)), QPointF(300, 250));
    EXPECT_EQ(m.clampOrigin(QPoint(50, 50)), QPoint(0, 0));
    m.zoom = 1000; // 2000 × 1000 view pixels
    // At 1000% the picture spans 2000 × 1000 view pixels. The origin stops where the far edge
    // meets the viewport: 2000 - 800 and 1000 - 600.
    EXPECT_EQ(m.maxOrigin(), QPoint(1200, 400));
    EXPECT_EQ(m.clampOrigin(QPoint(-5, 9999)), QPoint(0, 400));
}

TEST(ViewMapping, ZoomToABoxCentresIt)
{
    const ViewMapping m = ViewMapping::zoomedTo(QRectF(100, 100, 200, 100), QSize(800, 600), QSize(1000, 1000));
    EXPECT_DOUBLE_EQ(m.zoom, 400); // min(600 / 1, 800 / 2) = 400
    const QPointF centre = m.viewToPicture(QPointF(400, 300));
    // The box centre (200, 150) ends at the view centre, within half a pixel.
    EXPECT_NEAR(centre.x(), 200, 0.5);
    EXPECT_NEAR(centre.y(), 150, 0.5);
}
