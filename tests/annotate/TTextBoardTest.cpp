/*
 * Drives a real TTextBoard widget with QTest mouse and key events sent to its view's viewport,
 * then checks the vector layer's objects and mode, the visible option page and the settings the
 * board hands back. The BoardRules tests call the board's pure rules directly: fit zoom, tool
 * templates and shadow records. The last test checks that the shadow dialog's slider and spin box
 * stay in step.
 */
#include "annotate/TShadowSettings.h"
#include "annotate/TTextBoard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Each test gets a fresh, shown board on a flat light grey 600 × 400 picture. The wait for
// exposure lets the view get its geometry before any events are sent.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = std::make_unique<TTextBoard>(Picture(600, 400, false, qRgb(230, 230, 230)), TTextBoardSettings(),
                                             nullptr);
        board->zoomTo(100);
        board->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    }

    QWidget *viewport() const { return board->view()->viewport(); }
    // View points equal picture points: 100 %, scrolled to the top-left corner.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // The press, the midpoint move, the end move and the release give the layer at least one
        // move between press and release. processEvents lets any queued work finish before the
        // test looks at the layer.
        QTest::mousePress(viewport(), button, {}, from);
        QTest::mouseMove(viewport(), (from + to) / 2);
        QTest::mouseMove(viewport(), to);
        QTest::mouseRelease(viewport(), button, {}, to);
        QCoreApplication::processEvents();
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(viewport(), button, {}, at);
        QTest::mouseRelease(viewport(), button, {}, at);
        QCoreApplication::processEvents();
    }
    // The newest object. This needs at least one object on the layer, or the index is -1.
    const DrawingObject &last() { return board->layer().objectAt(board->layer().objectCount() - 1)->object(); }

    std::unique_ptr<TTextBoard> board;
};

// With nothing drawn, OK still accepts the board but yields no picture.
TEST_F(Board, OkWithoutObjectsClosesWithoutAPicture)
{
    board->okClicked();
    EXPECT_EQ(board->result(), QDialog::Accepted);
    EXPECT_FALSE(board->renderedPicture().has_value());
}

// Anti-aliasing is off so the pixels are exact. (101, 101) lies on the red outline of the
// rectangle drawn from 100,100 to 200,160, and (150, 130) lies in its white fill. OK then empties
// the layer.
TEST_F(Board, OkRendersTheObjectsAndClearsTheLayer)
{
    board->antiAliasBox()->setChecked(false);
    board->chooseTool(TTextBoard::Tool::Rectangle2);
    drag({100, 100}, {200, 160});
    board->okClicked();
    ASSERT_TRUE(board->renderedPicture().has_value());
    EXPECT_EQ(board->renderedPicture()->constRow(101)[101], qRgb(255, 0, 0));
    EXPECT_EQ(board->renderedPicture()->constRow(130)[150], qRgb(255, 255, 255));
    EXPECT_EQ(board->layer().objectCount(), 0);
}

// With no objects, Escape hides the board without asking. With one line drawn it asks, and the
// answer false keeps both the board and the line.
TEST_F(Board, EscapeAnsweredNoKeepsTheBoardAndItsObjects)
{
    int asked = 0;
    board->askDiscard = [&asked] {
        ++asked;
        return false;
    };
    board->escapePressed();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(board->isVisible());

    board->show();
    board->chooseTool(TTextBoard::Tool::Line);
    drag({10, 10}, {100, 80});
    QTest::keyClick(board.get(), Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(board->layer().objectCount(), 1);
}

// The pen tool stays in PutPolyline mode, so three drags make three objects. The rectangle tool
// drops back to Select after one drag, and the drag from 200 to 260 gives a 60 × 60 box.
TEST_F(Board, PenStaysForMoreStrokesWhileOtherToolsReturnToSelect)
{
    board->chooseTool(TTextBoard::Tool::Polyline);
    for (int stroke = 0; stroke < 3; ++stroke)
        drag({20, 20 + 30 * stroke}, {120, 40 + 30 * stroke});
    EXPECT_EQ(board->layer().objectCount(), 3);
    EXPECT_EQ(board->layer().mode(), VectorLayer::Mode::PutPolyline);
    EXPECT_EQ(last().Kind, ObjectKind::Polyline);
    EXPECT_GE(last().Points.size(), 2);

    board->chooseTool(TTextBoard::Tool::Rectangle1);
    drag({200, 200}, {260, 260});
    EXPECT_EQ(board->layer().mode(), VectorLayer::Mode::Select);
    EXPECT_TRUE(board->toolButton(TTextBoard::Tool::Select)->isChecked());
    EXPECT_EQ(last().bounds(), QRect(200, 200, 60, 60));
}

// Clicking inside the filled rectangle selects it, unlike the empty inside tested below. Setting
// the weight to 0 turns off the outline and is also written to Rect2Weight.
TEST_F(Board, SelectedFilledRectangleShowsPageFiveAndWidthZeroDropsItsOutline)
{
    board->chooseTool(TTextBoard::Tool::Rectangle2);
    drag({100, 100}, {200, 160});
    click({150, 130});
    board->syncPage();
    EXPECT_EQ(board->currentPage(), 5);
    EXPECT_TRUE(board->pagePanel()->isTabVisible(5));
    EXPECT_FALSE(board->pagePanel()->isTabVisible(0));
    board->page(5).weight->setValue(0);
    EXPECT_FALSE(last().PenSolid);
    EXPECT_EQ(last().PenWidth, 0);
    EXPECT_EQ(board->editedSettings().Rect2Weight, 0);
}

// A click without a drag places the text template at the click point, at its 200 × 80 size.
TEST_F(Board, ClickPlacesTheTemplateSize)
{
    board->chooseTool(TTextBoard::Tool::Text);
    click({30, 40});
    ASSERT_EQ(board->layer().objectCount(), 1);
    EXPECT_EQ(last().Kind, ObjectKind::TextBox);
    EXPECT_EQ(last().bounds(), QRect(30, 40, 200, 80));
}

// The chooseWatermarkFile hook stands in for the file dialog. The 2 × 2 picture is placed at 50 ×
// 50, and the 8 × 8 BMP keeps its size. In the BMP, the white corner pixel comes out transparent
// and the blue pixel at 3,3 stays opaque. The PNG with an alpha channel keeps its white corner
// opaque. An empty file name leaves the layer in Select mode.
TEST_F(Board, WatermarkPictures)
{
    QTemporaryDir folder;
    const QString tiny = folder.filePath(QStringLiteral("tiny.png"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(tiny));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.setPixel(3, 3, qRgb(0, 0, 200));
    const QString opaque = folder.filePath(QStringLiteral("logo.bmp"));
    ASSERT_TRUE(logo.save(opaque));
    QImage logoWithAlpha = logo.convertToFormat(QImage::Format_ARGB32);
    const QString withAlpha = folder.filePath(QStringLiteral("logo-alpha.png"));
    ASSERT_TRUE(logoWithAlpha.save(withAlpha));

    QString next;
    board->chooseWatermarkFile = [&next] { return next; };
    next = tiny;
    board->chooseTool(TTextBoard::Tool::Watermark);
    EXPECT_EQ(board->currentPage(), 9);
    click({10, 10});
    EXPECT_EQ(last().bounds(), QRect(10, 10, 50, 50));

    next = opaque;
    board->chooseTool(TTextBoard::Tool::Watermark);
    click({100, 100});
    EXPECT_EQ(last().bounds(), QRect(100, 100, 8, 8));
    EXPECT_EQ(qAlpha(last().Picture.constRow(0)[0]), 0);
    EXPECT_EQ(qAlpha(last().Picture.constRow(3)[3]), 255);

    next = withAlpha;
    board->chooseTool(TTextBoard::Tool::Watermark);
    click({200, 100});
    EXPECT_EQ(qAlpha(last().Picture.constRow(0)[0]), 255);

    next.clear();
    board->chooseTool(TTextBoard::Tool::Watermark);
    EXPECT_EQ(board->layer().mode(), VectorLayer::Mode::Select);
}

// Unchecking the shadow replaces the template's shadow values, not only its switch. Checking it
// again keeps the replaced values and turns the switch back on.
TEST_F(Board, ShadowBoxResetsTheTemplateShadow)
{
    board->chooseTool(TTextBoard::Tool::Rectangle1);
    EXPECT_EQ(board->layer().nextObject().Shadow, (ObjectShadow{true, 3, 2, 2, 100}));
    board->page(4).shadow->setChecked(false);
    EXPECT_EQ(board->layer().nextObject().Shadow, (ObjectShadow{false, 4, 3, 3, 100}));
    board->page(4).shadow->setChecked(true);
    EXPECT_EQ(board->layer().nextObject().Shadow, (ObjectShadow{true, 4, 3, 3, 100}));
}

// The ellipse spans 100..160 × 100..140, so x = 100 is on its outline. Right and Ctrl+Down each
// move it by one pixel, to 101,101. Shift+Up and Shift+Right then change its size by one, giving
// 61 × 39. Key 1 sets the zoom back to 100 from 50, and Delete removes the selected ellipse.
TEST_F(Board, KeysDeleteMoveResizeAndZoom)
{
    board->chooseTool(TTextBoard::Tool::Ellipse1);
    drag({100, 100}, {160, 140});
    click({100, 120});
    ASSERT_EQ(board->layer().selectedObjects().size(), 1u);
    board->view()->setFocus();
    QTest::keyClick(board->view(), Qt::Key_Right);
    QTest::keyClick(board->view(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(last().bounds(), QRect(101, 101, 60, 40));
    QTest::keyClick(board->view(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(board->view(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(last().bounds(), QRect(101, 101, 61, 39));
    board->zoomTo(50);
    QTest::keyClick(board->view(), Qt::Key_1);
    EXPECT_DOUBLE_EQ(board->zoom(), 100);
    QTest::keyClick(board->view(), Qt::Key_Delete);
    EXPECT_EQ(board->layer().objectCount(), 0);
}

// The outline lies on x = 100. A click at 101 is close enough to select it, while the centre of
// the unfilled rectangle selects nothing.
TEST_F(Board, ClickOnAnOutlineSelectsButItsEmptyInsideDoesNot)
{
    board->chooseTool(TTextBoard::Tool::Rectangle1);
    drag({100, 100}, {300, 300});
    click({200, 200});
    EXPECT_TRUE(board->layer().selectedObjects().empty());
    click({101, 200});
    EXPECT_EQ(board->layer().selectedObjects().size(), 1u);
}

// A transparency of 40 gives an opacity of 255 × 40 / 100 = 102. Even reject() hands the changed
// controls back through editedSettings. The untouched shadow value keeps its default.
TEST_F(Board, ClosingHandsBackTheControls)
{
    board->chooseTool(TTextBoard::Tool::Line);
    board->page(3).weight->setValue(7);
    board->page(3).arrow->setChecked(false);
    board->page(3).trans->setValue(40);
    EXPECT_EQ(board->layer().nextObject().Opacity, 102);
    board->reject();
    const TTextBoardSettings settings = board->editedSettings();
    EXPECT_EQ(settings.SLineWeight, 7);
    EXPECT_FALSE(settings.SLineArrow);
    EXPECT_EQ(settings.SLineTrans, 40);
    EXPECT_EQ(settings.SlineShadowValue, QStringLiteral("2,2,3,100"));
}

// Without a background, the frame's weight and colour controls are hidden, spacing stays visible,
// and the template has no solid brush.
TEST_F(Board, TextBackgroundShowsTheFrameControls)
{
    board->chooseTool(TTextBoard::Tool::Text);
    const TTextBoard::PageControls &text = board->page(1);
    EXPECT_TRUE(text.weight->isVisible());
    text.background->setChecked(false);
    EXPECT_FALSE(text.weight->isVisible());
    EXPECT_FALSE(text.borderColour->isVisible());
    EXPECT_TRUE(text.spacing->isVisible());
    EXPECT_FALSE(board->layer().nextObject().BrushSolid);
}

// Both zoom buttons are 31 × 26, share one font, and have captions no wider than their contents
// rectangle.
TEST_F(Board, ZoomButtonCaptionsFitInsideTheirNarrowButtons)
{
    const QFont first = board->findChild<QPushButton *>(QStringLiteral("Bnt100"))->font();
    for (const char *name : {"Bnt100", "BntFit"}) {
        const auto *button = board->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->size(), QSize(31, 26)) << name;
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), inside.width()) << name;
        EXPECT_EQ(button->font(), first) << name;
    }
}

// The 3000 × 2000 picture is larger than the view, so both scroll bars have range. Moving the
// pointer by -100, -40 with nothing selected scrolls by +100, +40. One wheel notch down (-120)
// then moves the vertical bar from 40 to 140.
TEST(BoardView, DraggingWithNothingSelectedPansAndWheelScrolls)
{
    TTextBoard board(Picture(3000, 2000), TTextBoardSettings(), nullptr);
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    board.zoomTo(100);
    QScrollBar *horizontal = board.view()->horizontalScrollBar();
    QScrollBar *vertical = board.view()->verticalScrollBar();
    horizontal->setValue(0);
    vertical->setValue(0);
    QWidget *viewport = board.view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(300, 300));
    QCoreApplication::processEvents();
    QTest::mouseMove(viewport, QPoint(250, 280));
    QTest::mouseMove(viewport, QPoint(200, 260));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 260));
    EXPECT_EQ(horizontal->value(), 100);
    EXPECT_EQ(vertical->value(), 40);

    QWheelEvent down(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &down);
    EXPECT_EQ(vertical->value(), 140);
}

// For a 4000 × 3000 picture in 1000 × 600, the widths give 25 % and the heights 20 %, and the
// smaller one wins. A picture that already fits stays at 100 % and is not enlarged.
TEST(BoardRules, FitZoom)
{
    EXPECT_DOUBLE_EQ(BoardRules::fitZoom({4000, 3000}, {1000, 600}), 20);
    EXPECT_DOUBLE_EQ(BoardRules::fitZoom({800, 500}, {1000, 600}), 100);
    EXPECT_DOUBLE_EQ(BoardRules::fitZoom({2000, 600}, {1000, 600}), 50);
}

// The shadow record {-5, 4, 6, 70} appears in the line's template as {true, 6, -5, 4, 70}: its
// third value moves ahead of the first two. The line takes SLineColor as its brush colour and 102
// as its opacity from a transparency of 40.
TEST(BoardRules, EachToolFillsTheTemplateFromItsPage)
{
    TTextBoardSettings settings;
    settings.Rect2Weight = 0;
    settings.SLineColor = makeTColor(0, 128, 0);
    settings.SLineTrans = 40;
    settings.TextChkBackground = false;
    const ShadowParams shadow{-5, 4, 6, 70};
    using BoardRules::Tool;
    const auto make = [&](Tool tool) { return BoardRules::toolTemplate(tool, DrawingObject(), settings, shadow); };

    const DrawingObject text = make(Tool::Text);
    EXPECT_EQ(text.bounds().size(), QSize(200, 80));
    EXPECT_FALSE(text.BrushSolid);
    EXPECT_TRUE(text.BorderSolid);
    EXPECT_EQ(text.Font, (ObjectFont{QStringLiteral("Arial"), 14, true, false, false, makeTColor(0, 0, 0)}));
    const DrawingObject line = make(Tool::Line);
    EXPECT_EQ(line.BrushColor, makeTColor(0, 128, 0));
    EXPECT_EQ(line.End, LineEnd::Arrow);
    EXPECT_EQ(line.Opacity, 102);
    EXPECT_EQ(line.Shadow, (ObjectShadow{true, 6, -5, 4, 70}));
    EXPECT_FALSE(make(Tool::Rectangle2).PenSolid);
    EXPECT_EQ(pageOfObject(make(Tool::Rectangle2)), 5);
    const DrawingObject marker = make(Tool::Marker);
    EXPECT_TRUE(marker.Highlight);
    EXPECT_EQ(marker.PenWidth, 3);
    EXPECT_EQ(pageOfObject(marker), 8);
    EXPECT_EQ(pageOfObject(make(Tool::Ellipse1)), 6);
    EXPECT_EQ(pageOfObject(make(Tool::Polyline)), 2);
}

// MarkerShadowValue "1,2" is read as {1, 3, 4, 80}, as in the parse cases. Writing the shadows
// back stores it in that full form, and page 4's record goes to RectShadowValue.
TEST(BoardRules, ShadowRecordsRoundTripThroughTheSettings)
{
    TTextBoardSettings settings;
    settings.MarkerShadowValue = QStringLiteral("1,2");
    std::array<ShadowParams, BoardRules::PageCount> shadows = BoardRules::shadowsFromSettings(settings);
    EXPECT_EQ(shadows[1], (ShadowParams{2, 2, 3, 80}));
    EXPECT_EQ(shadows[8], (ShadowParams{1, 3, 4, 80}));
    shadows[4] = {-3, 0, 9, 55};
    BoardRules::writeShadows(settings, shadows);
    EXPECT_EQ(settings.RectShadowValue, QStringLiteral("-3,0,9,55"));
    EXPECT_EQ(settings.MarkerShadowValue, QStringLiteral("1,3,4,80"));
}

// Moving either the slider or the spin box moves the other. HDValue sets the first field of the
// record, and the dialog keeps a 254 × 200 size.
TEST(TShadowSettings, SliderAndBoxStayInStep)
{
    TShadowSettings dialog({-5, 4, 0, 100}, nullptr);
    EXPECT_EQ(dialog.IntensityEdit->value(), 100);
    dialog.IntensitySlider->setValue(35);
    EXPECT_EQ(dialog.IntensityEdit->value(), 35);
    dialog.IntensityEdit->setValue(60);
    EXPECT_EQ(dialog.IntensitySlider->value(), 60);
    dialog.HDValue->setValue(7);
    EXPECT_EQ(dialog.shadow(), (ShadowParams{7, 4, 0, 60}));
    EXPECT_EQ(dialog.size(), QSize(254, 200));
}

} // namespace
