#include "capture/FreeHandPath.h"
#include "capture/TCaptureFreeHand.h"
#include "common/CursorTable.h"
#include "effects/TMyMultilineInput.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"

#include "OverlayFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Path = std::vector<QPoint>;

class TCaptureFreeHandTest : public OverlayFixture<TCaptureFreeHand> {
protected:
    // The cross and size-all shapes let PointerShowsWhenAClickWouldClose tell the free-hand cursor
    // from the zoom cursor. With the watermark off, the result can match screen pixels exactly.
    TCaptureFreeHandTest()
    {
        fake.setPointer(QPoint(400, 300));
        // Stand-ins for the program's cursors, which the panel installs.
        CursorTable::set(CursorTable::FreeHand, QCursor(Qt::CrossCursor));
        CursorTable::set(CursorTable::Zoom, QCursor(Qt::SizeAllCursor));
        settings.UseWatermark = false;
    }
    ~TCaptureFreeHandTest() override
    {
        CursorTable::set(CursorTable::FreeHand, std::nullopt);
        CursorTable::set(CursorTable::Zoom, std::nullopt);
    }

    void open()
    {
        // Each call builds a fresh overlay, so a test can open it again after one closes.
        show([&] { return std::make_unique<TCaptureFreeHand>(desktop, settings, Monitor); });
    }

    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    void doubleClick(QPoint p)
    {
        // A full click comes first, then the double-click event. The first click therefore already
        // adds the point, as the two-point test shows.
        click(p);
        QTest::mouseDClick(overlay.get(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // Drags through `points`: pressed at the first, released at the last.
    void drag(const Path &points)
    {
        // Needs at least one point, since front and back are read unchecked.
        press(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            moveTo(points[i]);
        release(points.back());
    }

    // The result closes the overlay 100 ms after the capture completes.
    bool closedWithResult() const
    {
        (void)QTest::qWaitFor([&] { return !accepted->isEmpty() || !rejected->isEmpty(); }, 2000);
        // The wait's own outcome is ignored and the counts decide. The check passes only for
        // exactly one accepted signal with a result set.
        return accepted->count() == 1 && overlay->result().has_value();
    }
    bool closedWithoutResult() const
    {
        (void)QTest::qWaitFor([&] { return !accepted->isEmpty() || !rejected->isEmpty(); }, 2000);
        return rejected->count() == 1 && !overlay->result();
    }

    // What the capture of `path` must hold: the screen inside the region of the corrected path,
    // `outside` elsewhere in its bounding box.
    Picture expectedCapture(Path path, QRgb outside = qRgb(255, 255, 255)) const
    {
        // `path` is a copy and is corrected in place. The region's bounding rectangle sets the
        // size. Pixel (x, y) copies the screen at box.topLeft() + (x, y) when the region holds
        // that point, and keeps `outside` otherwise.
        correctFreeHandPath(path);
        const QRegion region = freeHandRegion(path);
        const QRect box = region.boundingRect();
        Picture expected(box.width(), box.height(), false, outside);
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                if (region.contains(box.topLeft() + QPoint(x, y)))
                    expected.row(y)[x] = screen.constRow(box.top() + y)[box.left() + x];
            }
        }
        return expected;
    }
};

TEST_F(TCaptureFreeHandTest, DraggedLoopFinishesOnReleaseNearTheStart)
{
    open();
    EXPECT_EQ(overlay->windowTitle(), QStringLiteral("捕捉手绘"));
    // The loop ends at (102, 102), a few pixels from the start, so releasing there closes it with
    // no further input.
    const Path loop = {{100, 100}, {200, 90}, {260, 180}, {180, 260}, {90, 200}, {102, 102}};
    drag(loop);
    ASSERT_TRUE(closedWithResult());
    // The trace left the picture before the cut: only screen pixels and white.
    EXPECT_TRUE(TestSupport::picturesMatch(expectedCapture(loop), overlay->result()->picture));
    EXPECT_TRUE(overlay->result()->shape.outlineValid);
    EXPECT_EQ(overlay->result()->shape.keyColor, qRgb(255, 255, 255));
}

TEST_F(TCaptureFreeHandTest, OpenLineWaitsAndTheBandFollowsThePointer)
{
    open();
    // The release at (300, 150) is far from the start, so the three points stay an open line and
    // drawing ends.
    drag({{100, 100}, {200, 100}, {300, 150}});
    EXPECT_TRUE(stillOpen());
    EXPECT_FALSE(overlay->drawing());
    EXPECT_EQ(overlay->pathPoints(), (Path {{100, 100}, {200, 100}, {300, 150}}));

    moveTo(QPoint(320, 300));
    ASSERT_TRUE(overlay->rubberBand());
    EXPECT_EQ(*overlay->rubberBand(), std::make_pair(QPoint(320, 300), QPoint(300, 150)));
    // The band is in the working picture: XOR-drawn from the pointer, the last point left out.
    const Picture &work = overlay->frozenDesktop();
    // XOR with 0x0000ffff flips green and blue. The pointer end is flipped by the band. (300, 150)
    // is flipped by the path's own line, because the band leaves that point out.
    EXPECT_EQ(work.constRow(300)[320], screen.constRow(300)[320] ^ 0x0000ffffu);
    EXPECT_EQ(work.constRow(150)[300], screen.constRow(150)[300] ^ 0x0000ffffu); // drawn by the path
    moveTo(QPoint(330, 400));
    // The old band is gone again.
    EXPECT_EQ(work.constRow(300)[320], screen.constRow(300)[320]);

    // Further clicks add points; a click near the start closes the path.
    click(QPoint(330, 400));
    // (330, 400) becomes the fourth point. Then (101, 99) is near the start and closes the path,
    // staying its last point.
    EXPECT_EQ(overlay->pathPoints().size(), 4u);
    EXPECT_TRUE(stillOpen());
    click(QPoint(101, 99));
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(TestSupport::picturesMatch(
        expectedCapture({{100, 100}, {200, 100}, {300, 150}, {330, 400}, {101, 99}}), overlay->result()->picture));
}

TEST_F(TCaptureFreeHandTest, ThreeClicksAndADoubleClickCaptureTheTriangle)
{
    open();
    click(QPoint(100, 100));
    // The double-click's own click adds (200, 250). The expected path repeats the start to close
    // the triangle.
    click(QPoint(300, 100));
    doubleClick(QPoint(200, 250));
    ASSERT_TRUE(closedWithResult());
    const Path closed = {{100, 100}, {300, 100}, {200, 250}, {100, 100}};
    EXPECT_TRUE(TestSupport::picturesMatch(expectedCapture(closed), overlay->result()->picture));
    const Picture &result = overlay->result()->picture;
    // Outside the triangle, in its bounding box's top corners... the bottom corners.
    EXPECT_EQ(result.constRow(result.height() - 1)[0], qRgb(255, 255, 255));
    // The apex sits at the bottom middle of the box, so both bottom corners are outside the
    // triangle and must be white.
    EXPECT_EQ(result.constRow(result.height() - 1)[result.width() - 1], qRgb(255, 255, 255));
}

TEST_F(TCaptureFreeHandTest, DoubleClickOrEnterWithTwoPointsDoesNothing)
{
    open();
    click(QPoint(100, 100));
    // With two points, neither the double click nor Enter closes, and (300, 100) is not added
    // twice.
    doubleClick(QPoint(300, 100));
    EXPECT_TRUE(stillOpen());
    EXPECT_EQ(overlay->pathPoints(), (Path {{100, 100}, {300, 100}}));
    key(Qt::Key_Return);
    EXPECT_TRUE(stillOpen());
    // A third point, then Enter closes.
    click(QPoint(200, 200));
    key(Qt::Key_Return);
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(TestSupport::picturesMatch(
        expectedCapture({{100, 100}, {300, 100}, {200, 200}, {100, 100}}), overlay->result()->picture));
}

TEST_F(TCaptureFreeHandTest, FigureEightCapturesBothLobes)
{
    open();
    const Path eight = {{100, 100}, {150, 150}, {200, 200}, {200, 100}, {150, 150}, {100, 200}, {101, 101}};
    drag(eight);
    ASSERT_TRUE(closedWithResult());
    const Picture &result = overlay->result()->picture;
    EXPECT_TRUE(TestSupport::picturesMatch(expectedCapture(eight), result));
    // Inside the left and right lobes, outside above and below the crossing.
    Path corrected = eight;
    // The result starts at the corrected region's top-left. The arms cross at (150, 150): (110,
    // 150) lies in the left lobe and (190, 150) in the right. (150, 110) and (150, 190) lie
    // between the arms and stay white.
    correctFreeHandPath(corrected);
    const QPoint origin = freeHandRegion(corrected).boundingRect().topLeft();
    EXPECT_EQ(result.image().pixel(QPoint(110, 150) - origin), screen.image().pixel(110, 150));
    EXPECT_EQ(result.image().pixel(QPoint(190, 150) - origin), screen.image().pixel(190, 150));
    EXPECT_EQ(result.image().pixel(QPoint(150, 110) - origin), qRgb(255, 255, 255));
    EXPECT_EQ(result.image().pixel(QPoint(150, 190) - origin), qRgb(255, 255, 255));
}

TEST_F(TCaptureFreeHandTest, SpaceAddsPointsAndClosesKeepingTheButtonState)
{
    open();
    for (QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200), QPoint(100, 200)}) {
        moveTo(p);
        key(Qt::Key_Space);
        EXPECT_FALSE(overlay->drawing());
    }
    EXPECT_EQ(overlay->pathPoints().size(), 4u);
    EXPECT_TRUE(stillOpen());
    // The arrow keys move the pointer a pixel at a time, and Space near the start closes.
    moveTo(QPoint(103, 98));
    key(Qt::Key_Left);
    key(Qt::Key_Down);
    EXPECT_EQ(fake.pointerPosition(), QPoint(102, 99));
    EXPECT_EQ(overlay->lastMouse(), QPoint(102, 99));
    key(Qt::Key_Space);
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(TestSupport::picturesMatch(
        expectedCapture({{100, 100}, {200, 100}, {200, 200}, {100, 200}, {102, 99}}), overlay->result()->picture));
}

TEST_F(TCaptureFreeHandTest, EscapeOrRightReleaseCancelAtAnyTime)
{
    open();
    // Three separate overlays: cancelled before any point, during a drag, and by a right release
    // after two clicks.
    key(Qt::Key_Escape);
    EXPECT_TRUE(closedWithoutResult());

    open();
    press(QPoint(100, 100));
    moveTo(QPoint(200, 150));
    key(Qt::Key_Escape);
    EXPECT_TRUE(closedWithoutResult());

    open();
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    press(QPoint(200, 200), Qt::RightButton);
    release(QPoint(200, 200), Qt::RightButton);
    EXPECT_TRUE(closedWithoutResult());
}

TEST_F(TCaptureFreeHandTest, StartMarkerShowsInTheMagnifierNotOnTheOverlay)
{
    open();
    moveTo(QPoint(300, 200));
    ASSERT_TRUE(overlay->startMarker());
    EXPECT_EQ(*overlay->startMarker(), QPoint(300, 200));
    const Picture &work = overlay->frozenDesktop();
    // The cross: x − 4 .. x + 4 and y − 4 .. y + 4, its centre XORed twice.
    EXPECT_EQ(work.constRow(200)[296], screen.constRow(200)[296] ^ 0x0000ffffu);
    // (296, 200) ends the left arm and (300, 204) the bottom arm. (305, 200) is one past the right
    // arm, so it is unchanged.
    EXPECT_EQ(work.constRow(204)[300], screen.constRow(204)[300] ^ 0x0000ffffu);
    EXPECT_EQ(work.constRow(200)[305], screen.constRow(200)[305]);
    EXPECT_EQ(work.constRow(200)[300], screen.constRow(200)[300]);
    // The grabbed overlay shows the plain screen at the arm, so the cross exists only in the
    // working picture.
    const QImage shown = overlay->grab().toImage();
    EXPECT_EQ(shown.pixel(296, 200), screen.image().pixel(296, 200));
    EXPECT_EQ(overlay->magnifiers().box(0).readout(), QStringLiteral("X , Y = 300 , 200"));

    // It follows the pointer until the first point and then goes.
    moveTo(QPoint(310, 210));
    // The old cross is undrawn. After the first point, (306, 210) on the new cross's left arm is
    // restored as well.
    EXPECT_EQ(work.constRow(200)[296], screen.constRow(200)[296]);
    click(QPoint(310, 210));
    moveTo(QPoint(350, 250));
    EXPECT_FALSE(overlay->startMarker());
    EXPECT_EQ(work.constRow(210)[306], screen.constRow(210)[306]);
}

TEST_F(TCaptureFreeHandTest, PointerShowsWhenAClickWouldClose)
{
    open();
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    moveTo(QPoint(101, 101));
    // Two points: not yet near the start.
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    // With three points, (102, 98) is close enough to the start to show the zoom cursor. (110,
    // 98), 10 pixels off, is not.
    click(QPoint(200, 200));
    moveTo(QPoint(102, 98));
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeAllCursor);
    moveTo(QPoint(110, 98));
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
}

TEST_F(TCaptureFreeHandTest, TornEdgeIsLeftOutAndStaysOn)
{
    // The shadow is off, so no tear is expected: the picture equals the plain capture with white
    // outside.
    settings.UseEffects = true;
    settings.UseTornEdge = true;
    settings.UseDropShadow = false;
    open();
    const Path square = {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}};
    drag(square);
    ASSERT_TRUE(closedWithResult());
    // No tear, and white outside: the key colour is for effects that do run.
    EXPECT_TRUE(TestSupport::picturesMatch(expectedCapture(square), overlay->result()->picture));
    EXPECT_TRUE(settings.UseTornEdge);

    // With a shadow, the outside is keyed out and the shadow grows the picture.
    settings.UseDropShadow = true;
    // The square spans 201 columns, so a wider picture shows the shadow's pixels.
    open();
    drag(square);
    ASSERT_TRUE(closedWithResult());
    EXPECT_EQ(overlay->result()->shape.keyColor, qRgb(17, 77, 177));
    EXPECT_GT(overlay->result()->picture.width(), 201);
    EXPECT_TRUE(settings.UseTornEdge);
}

TEST_F(TCaptureFreeHandTest, InputIsIgnoredDuringTheCloseDelay)
{
    open();
    click(QPoint(100, 100));
    click(QPoint(300, 100));
    QElapsedTimer timer;
    timer.start();
    doubleClick(QPoint(200, 250));
    // Right after the double click the result is set, but the accepted signal is held back.
    EXPECT_TRUE(overlay->finishing());
    EXPECT_TRUE(overlay->result().has_value());
    // Still up, and deaf: Esc and a right release change nothing.
    EXPECT_TRUE(accepted->isEmpty());
    key(Qt::Key_Escape);
    press(QPoint(10, 10), Qt::RightButton);
    release(QPoint(10, 10), Qt::RightButton);
    ASSERT_TRUE(closedWithResult());
    // 5 ms of slack allows for timer rounding.
    EXPECT_GE(timer.elapsed(), TCaptureFreeHand::CloseDelayMs - 5);
    EXPECT_TRUE(rejected->isEmpty());
}

TEST_F(TCaptureFreeHandTest, PathEnclosingNothingCapturesNothing)
{
    open();
    // The path runs out and back along y = 100 and encloses no area.
    drag({{100, 100}, {200, 100}, {300, 100}, {200, 100}, {101, 100}});
    EXPECT_TRUE(closedWithoutResult());
}

TEST_F(TCaptureFreeHandTest, CaptionIsAskedWithTheBoxesAway)
{
    settings.UseCaption = true;
    open();
    moveTo(QPoint(100, 100));
    bool boxesHidden = false;
    // Runs when the caption dialog appears: it notes whether both magnifier boxes are hidden, then
    // types the caption and presses add.
    whenShown<TMyMultilineInput>([&](TMyMultilineInput *dialog) {
        boxesHidden = !overlay->magnifiers().visible(0) && !overlay->magnifiers().visible(1);
        dialog->memo()->setPlainText(QStringLiteral("手绘"));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    });
    drag({{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}});
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(boxesHidden);
    EXPECT_EQ(overlay->result()->caption, QStringLiteral("手绘"));
    // The square covers 101 rows, so the expected height is above that.
    EXPECT_GT(overlay->result()->picture.height(), 102);
}

} // namespace
