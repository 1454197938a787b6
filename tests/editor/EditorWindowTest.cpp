/*
 * Drives a real editor window with simulated keys, mouse moves and wheel events and checks zoom,
 * scrolling, selection modes, crop, copy, paste, undo, menus, enabling, the toolbar and the close
 * question. The fixture clears the clipboard, turns on wheel zoom and selection mode 1, and opens
 * a 1600 × 1200 pattern in a 1000 × 700 window. The close question and information messages go to
 * lambdas that count questions, return the answer the test sets, and collect the texts, so no real
 * message box blocks a test. Helpers send drags and keys to the view; open() replaces the window,
 * so a test may start over with another picture.
 */
#include "editor/CurrentEditor.h"
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::patternPicture;

namespace {

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        settings.Maximized = false;
        settings.MouseWheelZoom = true;
        // Mode 1 makes left drags draw a selection; the tests switch to 0 to pan, 2 for an ellipse
        // and 3 for freehand.
        settings.SelectMode = 1;
        open(patternPicture(1600, 1200));
    }

    void open(const Picture &picture)
    {
        win = std::make_unique<TMainWin>(settings);
        win->setWindowState(Qt::WindowNoState);
        win->resize(1000, 700);
        // The hooks are installed before the picture is loaded and the window shown, so every
        // question and message of the new window is caught.
        win->askSaveBeforeClose = [this] {
            ++questions;
            return answer;
        };
        win->frame().informationMessage = [this](const QString &text) { messages << text; };
        win->loadPicture(picture);
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    }

    QWidget *viewport() { return win->view().viewport(); }
    TimgFrame &frame() { return win->frame(); }
    double zoom() { return win->view().zoom(); }
    QString status(int i) { return frame().statusText(i); }

    // A left drag over the view from a to b (view coordinates).
    void drag(Qt::MouseButton button, QPoint a, QPoint b, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(viewport(), button, mods, a);
        QTest::mouseMove(viewport(), (a + b) / 2);
        QTest::mouseMove(viewport(), b);
        QTest::mouseRelease(viewport(), button, mods, b);
    }

    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&win->view(), Qt::Key(k), mods); }

    TProgramSettings settings;
    std::unique_ptr<TMainWin> win;
    int questions = 0;
    int answer = QMessageBox::No;
    QStringList messages;
};

} // namespace

// Status panel 0 shows the size, 1 the zoom and 2 the selection, empty without one; after
// updateTitle the title starts with the file's name without its folder, and destroying the window
// clears CurrentEditor.
TEST_F(EditorWindow, OpensACaptureWithTitleStatusAndCurrentEditor)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Quorbel 编辑器"));
    EXPECT_EQ(CurrentEditor(), win.get());
    EXPECT_EQ(status(0), QStringLiteral("大小: 1600 x 1200"));
    EXPECT_EQ(status(1), QStringLiteral("缩放: 100%"));
    EXPECT_EQ(status(2), QString());
    win->document().FileName = QStringLiteral("/tmp/some folder/shot.png");
    win->updateTitle();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("shot.png - Quorbel 编辑器"));
    win.reset();
    EXPECT_EQ(CurrentEditor(), nullptr);
}

TEST_F(EditorWindow, ALongSizeWidensItsStatusPanelAndStaysOffTheFrame)
{
    open(Picture(1920, 20000));
    auto *label = win->findChild<QStatusBar *>()->findChildren<QLabel *>().at(0);
    ASSERT_EQ(label->text(), QStringLiteral("大小: 1920 x 20000"));
    // The panel must have at least 4 pixels to spare beyond the text inside its frame.
    const int spare = label->width() - 2 * label->frameWidth() - label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_GE(spare, 4);
    EXPECT_EQ(label->frameRect(), label->rect()) << "the frame stays at the panel's edges";
}

// A 1600 × 1200 picture fits the 1000 × 700 window only below 100 %.
TEST_F(EditorWindow, ZoomKeysFollowTheStops)
{
    win->view().setFocus();
    const double fit = frame().FitZoom();
    ASSERT_LT(fit, 100);
    key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(zoom(), fit);
    key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(zoom(), ZoomRules::NextZoomIn(fit, fit));
    // '/' goes to 100 % and '-' then steps down to the 80 % stop.
    key(Qt::Key_Slash);
    EXPECT_DOUBLE_EQ(zoom(), 100);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(zoom(), 80);
    // A digit key on the window sets that many hundreds of percent, A returns to 100 % and B to
    // the fill zoom.
    QTest::keyClick(win.get(), Qt::Key_3);
    EXPECT_DOUBLE_EQ(zoom(), 300);
    EXPECT_EQ(status(1), QStringLiteral("缩放: 300%"));
    QTest::keyClick(win.get(), Qt::Key_A);
    EXPECT_DOUBLE_EQ(zoom(), 100);
    QTest::keyClick(win.get(), Qt::Key_B);
    EXPECT_DOUBLE_EQ(zoom(), frame().FillZoom());
    // Scrolling keys move the origin by 60 and 500 view pixels.
    key(Qt::Key_Slash);
    win->view().setViewOrigin(QPoint(0, 0));
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    // At 100 %, Down moves 60 and PageDown 500, so the origin ends at 60 + 500 = 560.
    EXPECT_EQ(win->view().viewOrigin().y(), 560);
}

// Space gives 100 % when the picture already fits, while FitToWindow enlarges it to the fill zoom.
TEST_F(EditorWindow, SmallPictureFitsAt100AndFitToWindowEnlarges)
{
    open(patternPicture(100, 50));
    win->view().setFocus();
    win->view().setZoom(300);
    key(Qt::Key_Space);
    EXPECT_DOUBLE_EQ(zoom(), 100);
    frame().runCommand(EditorCommand::FitToWindow);
    EXPECT_GT(zoom(), 100);
    EXPECT_DOUBLE_EQ(zoom(), frame().FillZoom());
}

// One wheel notch of 120 zooms from 100 % to 125 %; once MouseWheelZoom is turned off, which the
// view reads without being told, a notch scrolls 100 view pixels and leaves the zoom alone.
TEST_F(EditorWindow, WheelZoomsOrScrolls)
{
    const QPoint centre = viewport()->rect().center();
    QWheelEvent up(centre, viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport(), &up);
    EXPECT_DOUBLE_EQ(zoom(), 125);
    settings.MouseWheelZoom = false;
    QWheelEvent down(centre, viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    const int y = win->view().viewOrigin().y();
    QCoreApplication::sendEvent(viewport(), &down);
    EXPECT_DOUBLE_EQ(zoom(), 125);
    EXPECT_EQ(win->view().viewOrigin().y(), y + 100);
}

TEST_F(EditorWindow, SelectCropCopyUndoAndTheCloseQuestion)
{
    win->view().setViewOrigin(QPoint(0, 0));
    // At 100 % from origin (0, 0) both end pixels are included, so 10 to 209 and 20 to 119 give a
    // 200 × 100 box.
    drag(Qt::LeftButton, QPoint(10, 20), QPoint(209, 119));
    ASSERT_TRUE(win->document().hasSelection());
    EXPECT_EQ(win->document().selectionBox(), QRect(10, 20, 200, 100));
    EXPECT_EQ(status(2), QStringLiteral("选择: 200 x 100"));

    QTest::keyClick(win.get(), Qt::Key_X); // crop
    EXPECT_EQ(win->document().picture().size(), QSize(200, 100));
    EXPECT_EQ(status(0), QStringLiteral("大小: 200 x 100"));

    QTest::keyClick(win.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_TRUE(TestSupport::picturesMatch(win->document().picture(), Picture(copied)));

    // Undo after a crop at another zoom returns to 100 %.
    win->view().setZoom(300);
    // Undoing the crop brings back 1600 × 1200, an area change, which resets the 300 % zoom to 100
    // %.
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(win->document().picture().size(), QSize(1600, 1200));
    EXPECT_DOUBLE_EQ(zoom(), 100);

    // Redo, then close: the question comes; Cancel keeps the window.
    QTest::keyClick(win.get(), Qt::Key_Y, Qt::ControlModifier);
    answer = QMessageBox::Cancel;
    // Cancel makes close() return false after one question and keeps the window open.
    EXPECT_FALSE(win->close());
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(win->isVisible());
    // Yes with no save command wired does not throw the picture away.
    answer = QMessageBox::Yes;
    EXPECT_FALSE(win->close());
    // Yes with a save that writes closes.
    bool saved = false;
    // Once SaveAs is wired with a run that reports success, answering Yes saves and the window
    // closes.
    win->wireCommand(EditorCommand::SaveAs, {.run = [&] { return saved = true; }});
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(saved);
}

// A right-angle turn keeps the area, so undoing it leaves the 50 % zoom; with the only edit undone
// the document is unmodified, so Escape closes without asking and the window's state and width are
// written back to the settings.
TEST_F(EditorWindow, EscapeClosesAndUndoingEverythingSkipsTheQuestion)
{
    QTest::keyClick(win.get(), Qt::Key_R); // rotate right
    win->view().setZoom(50);
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom(), 50); // same area after a right-angle turn
    EXPECT_FALSE(win->document().isModified());
    QTest::keyClick(win.get(), Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(settings.Maximized);
    EXPECT_EQ(settings.lastWidth, win->width());
}

// A right drag of 2 pixels on each axis still counts as a click and opens the general menu.
TEST_F(EditorWindow, RightDragOfTwoPixelsOpensTheMenuThreePans)
{
    win->view().setViewOrigin(QPoint(100, 100));
    drag(Qt::RightButton, QPoint(300, 200), QPoint(302, 202));
    EXPECT_TRUE(frame().generalMenu()->isVisible());
    frame().generalMenu()->hide();

    win->view().setViewOrigin(QPoint(100, 100));
    // A 3-pixel right drag pans, and the origin moves opposite to the pointer: 100 − 3 = 97.
    drag(Qt::RightButton, QPoint(300, 200), QPoint(303, 200));
    EXPECT_FALSE(frame().generalMenu()->isVisible());
    EXPECT_FALSE(frame().selectionMenu()->isVisible());
    EXPECT_EQ(win->view().viewOrigin(), QPoint(97, 100));
}

TEST_F(EditorWindow, RightClickInAnEllipsesBoxOpensTheSelectionMenu)
{
    win->view().setViewOrigin(QPoint(0, 0));
    win->document().setSelection(Selection::ellipse(QRect(100, 100, 200, 100)));
    // The right click lands in the box's corner, outside the ellipse, and the selection menu still
    // opens, so the box decides.
    drag(Qt::RightButton, QPoint(102, 102), QPoint(102, 102)); // corner: outside the ellipse, inside its box
    EXPECT_TRUE(frame().selectionMenu()->isVisible());
    frame().selectionMenu()->hide();
}

TEST_F(EditorWindow, DoubleClickInsideTheSelectionCrops)
{
    win->view().setViewOrigin(QPoint(0, 0));
    win->document().setSelection(Selection::rectangle(QRect(50, 50, 100, 80)));
    // A double click inside a rectangle selection crops to its 100 × 80.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(win->document().picture().size(), QSize(100, 80));
}

TEST_F(EditorWindow, SelectionMovesWithTheMouseAndPanModeDrags)
{
    win->view().setViewOrigin(QPoint(0, 0));
    win->document().setSelection(Selection::rectangle(QRect(100, 100, 50, 50)));
    // Pressing inside the selection moves it by the drag's (30, 10), taking (100, 100) to (130,
    // 110).
    drag(Qt::LeftButton, QPoint(120, 120), QPoint(150, 130));
    EXPECT_EQ(win->document().selectionBox(), QRect(130, 110, 50, 50));
    // Pulling the bottom-right grip resizes.
    drag(Qt::LeftButton, QPoint(180, 160), QPoint(200, 170));
    // The bottom-right corner moves to the release pixel inclusive: 200 − 130 + 1 = 71 wide and
    // 170 − 110 + 1 = 61 high.
    EXPECT_EQ(win->document().selectionBox(), QRect(130, 110, 71, 61));

    settings.SelectMode = 0;
    frame().ApplySelectMode();
    win->view().setViewOrigin(QPoint(200, 200));
    // In pan mode a drag of (−50, −20) moves the origin by (+50, +20), from (200, 200) to (250,
    // 220).
    drag(Qt::LeftButton, QPoint(300, 300), QPoint(250, 280));
    EXPECT_EQ(win->view().viewOrigin(), QPoint(250, 220));
}

TEST_F(EditorWindow, CtrlInPanModeZoomsIntoADraggedBox)
{
    settings.SelectMode = 0;
    frame().ApplySelectMode();
    win->view().setViewOrigin(QPoint(0, 0));
    win->view().setFocus();
    // Holding Ctrl in pan mode switches to box zoom, and releasing it returns to panning; the 100
    // × 50 box is enlarged past 400 % and no selection is made.
    QTest::keyPress(&win->view(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(win->view().mouseMode(), ImageView::MouseMode::SelectZoom);
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(199, 149), Qt::ControlModifier);
    QTest::keyRelease(&win->view(), Qt::Key_Control);
    EXPECT_EQ(win->view().mouseMode(), ImageView::MouseMode::Pan);
    EXPECT_GT(zoom(), 400);
    EXPECT_FALSE(win->document().hasSelection());
}

TEST_F(EditorWindow, FreehandClickClearsAnExistingShape)
{
    settings.SelectMode = 3;
    frame().ApplySelectMode();
    win->view().setViewOrigin(QPoint(0, 0));
    // The press, three moves and the release give the freehand shape at least four points.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    for (QPoint p : {QPoint(150, 60), QPoint(160, 160), QPoint(60, 150)})
        QTest::mouseMove(viewport(), p);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(60, 150));
    ASSERT_TRUE(win->document().hasSelection());
    EXPECT_GE(win->document().selection()->pointCount(), 4);
    // A single click elsewhere in freehand mode clears the shape.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(win->document().hasSelection());
}

TEST_F(EditorWindow, ItemsOfOtherPartsStayDisabledUntilWired)
{
    // Print stays disabled until wired, but its text already carries the Ctrl+P shortcut after a
    // tab.
    QAction *print = win->commandAction(EditorCommand::Print);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(print->text().endsWith(QStringLiteral("\tCtrl+P")));
    bool sawDialogFlag = false;
    win->wireCommand(EditorCommand::Print, {.run = [&] {
                                                sawDialogFlag = win->DialogShowing;
                                                return true;
                                            }});
    EXPECT_TRUE(print->isEnabled());
    // The shortcut runs the wired command with DialogShowing set, and the flag is cleared when the
    // run returns.
    QTest::keyClick(win.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(sawDialogFlag);
    EXPECT_FALSE(win->DialogShowing);
}

TEST_F(EditorWindow, EnablingFollowsSelectionUndoAndClipboard)
{
    // With no selection, nothing to undo and an empty clipboard, these commands start disabled.
    frame().checkerTick();
    EXPECT_FALSE(frame().action(EditorCommand::Crop)->isEnabled());
    EXPECT_FALSE(frame().action(EditorCommand::Undo)->isEnabled());
    EXPECT_FALSE(frame().toolbarPaste()->isEnabled());
    EXPECT_FALSE(frame().action(EditorCommand::BackgroundTransparency)->isEnabled());
    win->document().setSelection(Selection::rectangle(QRect(0, 0, 10, 10)));
    // Copying a selection enables Crop and puts an image on the clipboard, which enables the
    // toolbar paste; Delete then makes an undo entry.
    frame().runCommand(EditorCommand::Copy);
    EXPECT_TRUE(frame().action(EditorCommand::Crop)->isEnabled());
    EXPECT_TRUE(frame().toolbarPaste()->isEnabled());
    QTest::keyClick(win.get(), Qt::Key_Delete);
    EXPECT_TRUE(frame().action(EditorCommand::Undo)->isEnabled());
}

TEST_F(EditorWindow, PasteMessagesAndZoomRule)
{
    // The toolbar paste is enabled by hand so it runs on an empty clipboard and reports the
    // message.
    frame().toolbarPaste()->setEnabled(true);
    frame().toolbarPaste()->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("剪贴板中没有图象可粘贴")});
    QTest::keyClick(win.get(), Qt::Key_V, Qt::ControlModifier); // the menu-bar paste says nothing
    EXPECT_EQ(messages.size(), 1);
    QTest::keyClick(win.get(), Qt::Key_X); // crop without a selection asks for one
    EXPECT_EQ(messages.last(), QStringLiteral("请首先进行选择!"));

    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    win->view().setZoom(50);
    // Pasting a 300 × 200 image replaces the picture, and the area change resets the 50 % zoom to
    // 100 %.
    QTest::keyClick(win.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(win->document().picture().size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(zoom(), 100);
}

TEST_F(EditorWindow, ToolbarHoldsItsButtonsAndTheModeButtonFollowsTheMode)
{
    const QStringList names = {"BntOpen", "BntSave", "BntZoomIn", "BntZoomOut", "BntCrop", "BntCut", "BntCopy",
                               "BntPaste", "BntDraw", "BntEdge", "BntEmail", "BntPrint", "BntClose"};
    for (const QString &name : names)
        EXPECT_TRUE(frame().toolBar()->actions().contains(frame().findChild<QAction *>(name))) << name.toStdString();
    auto *modeButton = frame().toolBar()->findChild<QToolButton *>(QStringLiteral("BntSelectMode"));
    ASSERT_NE(modeButton, nullptr);
    EXPECT_EQ(modeButton->text(), QStringLiteral("矩形"));
    // The mode button's third entry selects mode 2, which updates the settings, the button's label
    // and the view's mouse mode together.
    modeButton->menu()->actions().at(2)->trigger();
    EXPECT_EQ(settings.SelectMode, 2);
    EXPECT_EQ(modeButton->text(), QStringLiteral("圆形"));
    EXPECT_EQ(win->view().mouseMode(), ImageView::MouseMode::Ellipse);
}

TEST_F(EditorWindow, DraggingPastTheEdgeScrollsTheView)
{
    win->view().setViewOrigin(QPoint(0, 0));
    const int bottom = viewport()->height();
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(viewport(), QPoint(100, bottom - 5));
    QTest::mouseMove(viewport(), QPoint(100, bottom + 40));
    // The pause gives the view time to scroll while the pointer stays below its bottom edge.
    QTest::qWait(200);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(100, bottom + 40));
    EXPECT_GT(win->view().viewOrigin().y(), 0);
    // The selection followed the pointer into the newly shown rows.
    EXPECT_GT(win->document().selectionBox().bottom(), bottom);
}

TEST_F(EditorWindow, NarrowScreensLoseToolbarButtonsAndDialogsComeBackToFront)
{
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    auto visible = [this](const char *name) {
        QAction *a = frame().findChild<QAction *>(QString::fromLatin1(name));
        return a && a->isVisible();
    };
    // Resize needs a primary screen at least 1280 wide and Caption at least 1024, while Draw is
    // always shown.
    EXPECT_EQ(visible("BntResize"), width >= 1280);
    EXPECT_EQ(visible("BntCaption"), width >= 1024);
    EXPECT_TRUE(visible("BntDraw"));

    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(win.get(), &activate);
    // Activating the window arms the foreground timer only while DialogShowing is set.
    EXPECT_FALSE(win->setForegroundTimerArmed());
    win->DialogShowing = true;
    QCoreApplication::sendEvent(win.get(), &activate);
    EXPECT_TRUE(win->setForegroundTimerArmed());
    win->DialogShowing = false;
}
