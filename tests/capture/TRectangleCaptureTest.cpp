/*
 * Drives the rectangle-capture overlay over the fixture's frozen 800×600 desktop and checks the
 * band, its size label, the XOR crosshair, the magnifier boxes and the captured picture. A
 * selection is either a drag (press, moves, release) or two corners set one after the other, by
 * clicks or by Enter and Space with the arrow keys moving the pointer. Both corners are inclusive,
 * so (300,200) to (100,50) gives 201×151. Each test opens through the fixture's show(), and loops
 * reset the old overlay before reopening; an overlay never shown this way ignores input.
 */
#include "capture/RectangleGeometry.h"
#include "capture/TRectangleCapture.h"
#include "effects/TMyMultilineInput.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"

#include "OverlayFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TRectangleCaptureTest : public OverlayFixture<TRectangleCapture> {
protected:
    TRectangleCaptureTest()
    {
        // The middle of the 800×600 desktop, away from both magnifier boxes.
        fake.setPointer(QPoint(400, 300));
    }

    // panelMonitor is the monitor the magnifier boxes are laid out on, in desktop coordinates.
    void open(QRect panelMonitor = Monitor)
    {
        show([&] { return std::make_unique<TRectangleCapture>(desktop, settings, panelMonitor); });
    }

    void drag(QPoint from, QPoint to)
    {
        press(from);
        // One move halfway before the end corner, as a real drag sends several moves.
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }

    bool closedWithResult() const { return accepted->count() == 1 && overlay->result().has_value(); }
    bool closedWithoutResult() const { return rejected->count() == 1 && !overlay->result(); }

    // The size the overlay's label font gives a text.
    QSize textSize(const QString &text) const
    {
        // Uses the overlay's own font, the one the size label is drawn with, so expected label
        // rectangles match the overlay's.
        const QFontMetrics metrics(overlay->font());
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    }
};

TEST_F(TRectangleCaptureTest, DragUpAndLeftCapturesTheBandWithBothCorners)
{
    open();
    press(QPoint(300, 200));
    moveTo(QPoint(200, 120));
    moveTo(QPoint(100, 50));
    // While the band is up, its label tells the size and sits up and left of the end corner.
    const QSize text = textSize(QStringLiteral(" 201x151 "));
    // Both corners count: |300-100|+1 = 201 and |200-50|+1 = 151, padded with a space on each
    // side.
    EXPECT_EQ(overlay->sizeLabel(), QStringLiteral(" 201x151 "));
    ASSERT_TRUE(overlay->sizeLabelRect());
    // With the band running up and left, the label's bottom-right sits 15 pixels up and left of
    // the end corner (100,50).
    EXPECT_EQ(
        *overlay->sizeLabelRect(), QRect(QPoint(100 - text.width() - 15, 50 - text.height() - 15), text));
    // The first box's readout shows the pointer position and the band size.
    EXPECT_EQ(overlay->magnifiers().box(0).readout(), QStringLiteral("X , Y=100 , 50    W x H=201 x 151"));
    release(QPoint(100, 50));

    ASSERT_TRUE(closedWithResult());
    // The frozen pixels exactly, with none of the band's XOR marks.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(100, 50, 201, 151)), overlay->result()->picture));
    EXPECT_EQ(overlay->result()->shape.keyColor, qRgb(17, 77, 177));
    EXPECT_FALSE(overlay->armed());
}

TEST_F(TRectangleCaptureTest, DragUpAndRightPutsTheLabelBelowRight)
{
    open();
    press(QPoint(100, 200));
    moveTo(QPoint(300, 50));
    ASSERT_TRUE(overlay->sizeLabelRect());
    // Running up and right, the label's top-left sits 15 pixels below and right of the end corner:
    // (300+15, 50+15).
    EXPECT_EQ(overlay->sizeLabelRect()->topLeft(), QPoint(315, 65));
    release(QPoint(300, 50));
    ASSERT_TRUE(closedWithResult());
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(100, 50, 201, 151)), overlay->result()->picture));
}

TEST_F(TRectangleCaptureTest, ClickWithoutMovingStartsATwoPointSelection)
{
    open();
    press(QPoint(50, 60));
    release(QPoint(50, 60));
    ASSERT_TRUE(stillOpen());
    // A press and release on one spot sets the anchor but no end point, leaving the overlay open
    // for the second corner.
    EXPECT_EQ(overlay->anchor(), QPoint(50, 60));
    EXPECT_FALSE(overlay->endPoint());

    // The band follows the pointer with no button held.
    moveTo(QPoint(120, 90));
    ASSERT_TRUE(overlay->drawnRect());
    // Without a button held, moves still carry the band's second corner.
    EXPECT_EQ(overlay->drawnRect()->second, QPoint(120, 90));

    // A second click exactly on the anchor does nothing.
    press(QPoint(50, 60));
    release(QPoint(50, 60));
    ASSERT_TRUE(stillOpen());

    // A quick second click comes as a double click, and counts as the press it is.
    moveTo(QPoint(70, 40));
    // The second press arrives as a double-click event; it still sets the second corner, and the
    // release at (70,40) ends the selection.
    QTest::mouseDClick(overlay.get(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
    release(QPoint(70, 40));
    ASSERT_TRUE(closedWithResult());
    // Corners (50,60) and (70,40), both inclusive: x 50 to 70 and y 40 to 60, 21×21.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(50, 40, 21, 21)), overlay->result()->picture));
}

TEST_F(TRectangleCaptureTest, EnterTwiceWithoutMovingOnlySetsTheAnchor)
{
    open();
    moveTo(QPoint(10, 20));
    key(Qt::Key_Return);
    EXPECT_EQ(overlay->anchor(), QPoint(10, 20));
    // Enter at the anchor itself, like a click there, does not finish the selection.
    key(Qt::Key_Enter);
    ASSERT_TRUE(stillOpen());
    EXPECT_EQ(overlay->anchor(), QPoint(10, 20));

    // The arrow keys move the pointer; Space then confirms the second corner.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    // Three steps right and one down take (10,20) to (13,21), and the band's second corner follows
    // the moved pointer.
    key(Qt::Key_Down);
    EXPECT_EQ(fake.pointerPosition(), QPoint(13, 21));
    EXPECT_EQ(overlay->drawnRect()->second, QPoint(13, 21));
    key(Qt::Key_Space);
    ASSERT_TRUE(closedWithResult());
    // x 10 to 13 and y 20 to 21 inclusive give 4×2.
    EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(10, 20, 4, 2)), overlay->result()->picture));
}

TEST_F(TRectangleCaptureTest, ArrowKeysStopAtTheDesktopEdges)
{
    open();
    moveTo(QPoint(0, 0));
    key(Qt::Key_Left);
    key(Qt::Key_Up);
    // Already at (0,0), Left and Up leave pointer and crosshair where they are.
    EXPECT_EQ(fake.pointerPosition(), QPoint(0, 0));
    EXPECT_EQ(overlay->crossPos(), QPoint(0, 0));
    moveTo(QPoint(799, 599));
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    // At (799,599), the last pixel of the 800×600 desktop, Right and Down are stopped too; Up then
    // still works, to (799,598).
    EXPECT_EQ(fake.pointerPosition(), QPoint(799, 599));
    key(Qt::Key_Up);
    EXPECT_EQ(overlay->crossPos(), QPoint(799, 598));
    // With no anchor set the readout reports a 0×0 size.
    EXPECT_EQ(overlay->magnifiers().box(0).readout(), QStringLiteral("X , Y=799 , 598    W x H=0 x 0"));
}

TEST_F(TRectangleCaptureTest, OtherButtonsAndEscapeCancelAtAnyTime)
{
    enum class Stage { Crosshair, Dragging, TwoPoint };
    enum class Cancel { RightRelease, MiddleRelease, Escape };
    // Three stages times three ways to cancel, each on a new overlay: nine runs.
    for (const Stage stage : {Stage::Crosshair, Stage::Dragging, Stage::TwoPoint}) {
        for (const Cancel cancel : {Cancel::RightRelease, Cancel::MiddleRelease, Cancel::Escape}) {
            open();
            moveTo(QPoint(30, 30));
            if (stage == Stage::Dragging) {
                press(QPoint(30, 30));
                moveTo(QPoint(90, 80));
            } else if (stage == Stage::TwoPoint) {
                press(QPoint(30, 30));
                release(QPoint(30, 30));
                moveTo(QPoint(90, 80));
            }
            switch (cancel) {
            case Cancel::RightRelease:
                // A right press alone does nothing; its release closes.
                QTest::mousePress(overlay.get(), Qt::RightButton, Qt::NoModifier, QPoint(90, 80));
                EXPECT_TRUE(stillOpen());
                release(QPoint(90, 80), Qt::RightButton);
                break;
            case Cancel::MiddleRelease:
                // A middle release closes even without a middle press first.
                release(QPoint(90, 80), Qt::MiddleButton);
                break;
            case Cancel::Escape:
                key(Qt::Key_Escape);
                break;
            }
            // Stage and cancel index are printed so a failure names its combination.
            EXPECT_TRUE(closedWithoutResult()) << int(stage) << " " << int(cancel);
            EXPECT_FALSE(overlay->isVisible());
            // Reset so the next open() builds a new overlay.
            overlay.reset();
        }
    }
}

TEST_F(TRectangleCaptureTest, CrosshairAndBandAreXorMarksInTheWorkingPicture)
{
    open();
    moveTo(QPoint(40, 30));
    const Picture &working = overlay->frozenDesktop();
    // Marks XOR the low 16 bits of a pixel with 0xffff; column 40 and row 30 cross at the pointer,
    // yet (799,30) and (5,31) stay untouched.
    EXPECT_EQ(working.constRow(30)[0], screen.constRow(30)[0] ^ 0xffffu);
    EXPECT_EQ(working.constRow(0)[40], screen.constRow(0)[40] ^ 0xffffu);
    EXPECT_EQ(working.constRow(30)[799], screen.constRow(30)[799]);
    EXPECT_EQ(working.constRow(31)[5], screen.constRow(31)[5]);
    moveTo(QPoint(41, 30));
    // XOR is its own inverse, so moving to (41,30) brings column 40 back to the frozen value while
    // column 41 takes the mark.
    EXPECT_EQ(working.constRow(0)[40], screen.constRow(0)[40]);
    EXPECT_EQ(working.constRow(0)[41], screen.constRow(0)[41] ^ 0xffffu);

    // The press takes the crosshair away; the band appears with the next move.
    press(QPoint(41, 30));
    EXPECT_FALSE(overlay->crossPos());
    // Right after the press no mark is left anywhere in the working picture.
    EXPECT_TRUE(TestSupport::picturesMatch(screen, working));
    moveTo(QPoint(60, 50));
    // The band's corners are the anchor (41,30) and the pointer (60,50); only its outline is
    // marked, so (50,40) inside keeps its pixel.
    EXPECT_EQ(working.constRow(30)[41], screen.constRow(30)[41] ^ 0xffffu);
    EXPECT_EQ(working.constRow(50)[60], screen.constRow(50)[60] ^ 0xffffu);
    EXPECT_EQ(working.constRow(40)[50], screen.constRow(40)[50]);
    // A move back to the same spot changes nothing.
    const Picture marked = working;
    moveTo(QPoint(60, 50));
    EXPECT_TRUE(TestSupport::picturesMatch(marked, working));
}

TEST_F(TRectangleCaptureTest, OverlayShowsTheBandAndTheLabelOverTheFrozenDesktop)
{
    open();
    press(QPoint(300, 200));
    moveTo(QPoint(100, 50));
    const QRect label = *overlay->sizeLabelRect();
    QApplication::processEvents();
    // Converted to RGB32 so pixel values compare like the frozen screen's.
    const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The band's corner is inverted in green and blue, the label is white behind black text with
    // a grey shadow under it, and away from both the frozen desktop shows unchanged.
    EXPECT_EQ(shown.pixel(100, 120) & 0xffffff, (screen.constRow(120)[100] ^ 0xffffu) & 0xffffff);
    EXPECT_EQ(shown.pixel(300, 120) & 0xffffff, (screen.constRow(120)[300] ^ 0xffffu) & 0xffffff);
    EXPECT_EQ(shown.pixel(label.left(), label.top()), qRgb(255, 255, 255));
    // The grey shadow lies one pixel beyond the label's bottom and right edges, two pixels along
    // from the corner.
    EXPECT_EQ(shown.pixel(label.left() + 2, label.bottom() + 1), qRgb(150, 150, 150));
    EXPECT_EQ(shown.pixel(label.right() + 1, label.top() + 2), qRgb(150, 150, 150));
    bool hasText = false;
    // Any pixel darker than mid-grey inside the label counts as text.
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            hasText = hasText || qGray(shown.pixel(x, y)) < 128;
    EXPECT_TRUE(hasText);
    // (500,400) is outside the band's x 100 to 300 and y 50 to 200.
    EXPECT_EQ(shown.pixel(500, 400), screen.constRow(400)[500]);

    // When the band moves on, the old label is gone and the new one shows.
    moveTo(QPoint(350, 400));
    QApplication::processEvents();
    const QImage after = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(
        after.pixel(label.left() + 1, label.top() + 1), screen.constRow(label.top() + 1)[label.left() + 1]);
    // Now running down and right from (300,200) to (350,400), the label's top-left is (350+15,
    // 400+15).
    EXPECT_EQ(overlay->sizeLabelRect()->topLeft(), QPoint(365, 415));
}

TEST_F(TRectangleCaptureTest, MagnifierBoxGivesWayWhenThePointerComesNear)
{
    open(QRect(0, 0, 800, 600));
    moveTo(QPoint(400, 300));
    MagnifierBoxes &boxes = overlay->magnifiers();
    EXPECT_TRUE(boxes.visible(0));
    EXPECT_FALSE(boxes.visible(1));
    // Each box is 204×354: the first in the panel's top-left corner, the second in its
    // bottom-right; only one shows at a time.
    EXPECT_EQ(boxes.box(0).geometry(), QRect(0, 0, 204, 354));
    EXPECT_EQ(boxes.box(1).geometry(), QRect(800 - 204, 600 - 354, 204, 354));

    // (254,100) is 50 pixels right of the first box's right edge at 204, close enough for it to
    // give way to the second.
    moveTo(QPoint(254, 100));
    EXPECT_FALSE(boxes.visible(0));
    EXPECT_TRUE(boxes.visible(1));
    EXPECT_TRUE(boxes.box(1).isVisible());
    moveTo(QPoint(400, 300));
    // Back in the middle the second box stays; boxes swap only when the pointer nears the one
    // showing.
    EXPECT_TRUE(boxes.visible(1));
    // (546,196) is 50 pixels left of and above the second box's corner (596,246), so the first box
    // returns.
    moveTo(QPoint(800 - 204 - 50, 600 - 354 - 50));
    EXPECT_TRUE(boxes.visible(0));
    EXPECT_FALSE(boxes.visible(1));
    // The hidden second box still reads the last position.
    EXPECT_EQ(boxes.box(1).readout(), QStringLiteral("X , Y=546 , 196    W x H=0 x 0"));

    // A press over the box that shows goes to the overlay beneath it.
    QTest::mousePress(overlay->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(overlay->anchor(), QPoint(100, 100));
}

TEST_F(TRectangleCaptureTest, ZoomViewEnlargesTheBlockAroundThePointerFiveTimes)
{
    open();
    moveTo(QPoint(400, 300));
    QApplication::processEvents();
    MagnifierZoomView &view = overlay->magnifiers().box(0).zoomView();
    const QImage zoomed = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The 200×200 view shows a 40×40 block centred on the pointer, from (380,280), each source
    // pixel filling a 5×5 square.
    ASSERT_EQ(zoomed.size(), QSize(200, 200));
    const Picture &working = overlay->frozenDesktop();
    for (int by = 0; by < 40; by += 7) {
        for (int bx = 0; bx < 40; bx += 3) {
            const QRgb source = working.constRow(280 + by)[380 + bx];
            // Both the first and last pixel of each 5×5 square are checked.
            EXPECT_EQ(zoomed.pixel(bx * 5, by * 5), source);
            EXPECT_EQ(zoomed.pixel(bx * 5 + 4, by * 5 + 4), source);
        }
    }
    // The crosshair is in the working picture, so it shows in the zoom.
    EXPECT_EQ(zoomed.pixel(5, 100), screen.constRow(300)[381] ^ 0xffffu);

    // Near the corner the part beyond the picture is black.
    moveTo(QPoint(5, 3));
    // At (5,3) the first box gives way, so the second zooms; its block starts at (-15,-17), and
    // since 15×5 = 75 and 17×5 = 85, zoom (75,85) is desktop (0,0) with black above and left of
    // it.
    const QImage corner
        = overlay->magnifiers().box(1).zoomView().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(corner.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(corner.pixel(74, 84), qRgb(0, 0, 0));
    EXPECT_EQ(corner.pixel(75, 85), working.constRow(0)[0]);
}

TEST_F(TRectangleCaptureTest, BoxesSitOnThePanelMonitorOfAWiderDesktop)
{
    fake.setMonitors({QRect(0, 0, 800, 600), QRect(-640, 0, 640, 480)});
    // The screen picture starts at the left monitor's x -640, so picture coordinates are desktop
    // ones plus 640.
    fake.setScreen(TestSupport::patternPicture(1440, 600), QPoint(-640, 0));
    // Built without show(): only the box layout is checked.
    overlay = std::make_unique<TRectangleCapture>(desktop, settings, QRect(0, 0, 800, 600));
    const auto &rects = overlay->magnifiers().rects();
    // The panel monitor's (0,0) is x 640 in picture coordinates, so the first box lands there and
    // the second ends at 640+800.
    EXPECT_EQ(rects[0], QRect(640, 0, 204, 354));
    EXPECT_EQ(rects[1], QRect(640 + 800 - 204, 600 - 354, 204, 354));
}

TEST_F(TRectangleCaptureTest, CaptionIsAskedWithTheBoxesAwayAndDressesTheResult)
{
    settings.UseCaption = true;
    // Runs once adding the caption and once cancelling the dialog.
    for (const bool addCaption : {true, false}) {
        open();
        moveTo(QPoint(20, 20));
        press(QPoint(20, 20));
        // (20,20) to (219,119), both inclusive, is 200×100.
        moveTo(QPoint(219, 119));
        bool boxesHidden = false;
        whenShown<TMyMultilineInput>([&](TMyMultilineInput *dialog) {
            // Checked while the dialog is up: neither magnifier box may show.
            boxesHidden = !overlay->magnifiers().visible(0) && !overlay->magnifiers().visible(1);
            dialog->memo()->setPlainText(QStringLiteral("题注"));
            QTest::mouseClick(addCaption ? dialog->addButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        release(QPoint(219, 119));
        ASSERT_TRUE(closedWithResult());
        EXPECT_TRUE(boxesHidden);
        const Picture &result = overlay->result()->picture;
        EXPECT_EQ(result.width(), 200);
        if (addCaption) {
            // The caption bar adds height; the capture itself is unchanged inside.
            EXPECT_GT(result.height(), 100);
        } else {
            // Cancelling leaves the plain capture, equal to the frozen screen.
            EXPECT_TRUE(TestSupport::picturesMatch(screen.copy(QRect(20, 20, 200, 100)), result));
        }
        overlay.reset();
    }
}

TEST_F(TRectangleCaptureTest, EdgeEffectsLookForTheKeyColour)
{
    settings.UseEffects = true;
    settings.UseDropShadow = true;
    open();
    // (10,10) to (109,59) is a 100×50 band.
    drag(QPoint(10, 10), QPoint(109, 59));
    ASSERT_TRUE(closedWithResult());
    EXPECT_EQ(overlay->result()->shape.keyColor, qRgb(17, 77, 177));
    // The shadow makes the picture larger than the band.
    EXPECT_GT(overlay->result()->picture.width(), 100);
    EXPECT_GT(overlay->result()->picture.height(), 50);
}

TEST_F(TRectangleCaptureTest, NothingHappensBeforeArming)
{
    overlay = std::make_unique<TRectangleCapture>(desktop, settings, Monitor);
    // No grab happened, so the frozen desktop is filled by hand to compare against afterwards.
    overlay->frozenDesktop() = screen;
    QTest::mouseMove(overlay.get(), QPoint(10, 10));
    QTest::mousePress(overlay.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A right release cancels an armed overlay; here it too is ignored.
    QTest::mouseRelease(overlay.get(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClick(overlay.get(), Qt::Key_Return);
    // No anchor, no crosshair and an unmarked picture show that none of the events reached the
    // selection.
    EXPECT_FALSE(overlay->anchor());
    EXPECT_FALSE(overlay->crossPos());
    EXPECT_TRUE(TestSupport::picturesMatch(screen, overlay->frozenDesktop()));
    EXPECT_EQ(overlay->windowTitle(), QStringLiteral("Capture Rectangle"));
}

} // namespace
