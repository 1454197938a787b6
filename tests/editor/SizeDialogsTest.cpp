/*
 * Qt widget tests for the resize, canvas-size/expand-canvas and selection-size dialogs, plus the
 * editor commands that open them. Each dialog test builds an ImageDocument from a position-coded
 * gradient, drives the NumberEdit boxes and combo lists as a user would, and presses the button
 * named BntOK. It then checks the document's picture, selection and undo count, and the settings
 * the dialog returns from editedSettings. The last two tests build a TMainWin and trigger its
 * command actions; a zero-delay timer inspects and rejects whichever modal dialog each action
 * opens.
 */
#include "common/NumberEdit.h"
#include "editor/EditorDialogCommands.h"
#include "editor/TExpandCanvas.h"
#include "editor/TMainWin.h"
#include "editor/TResizeImage.h"
#include "editor/TSelectionSize.h"
#include "effects/ColorSwatch.h"
#include "settings/TProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel tells where it came from.
Picture gradient(int width, int height)
{
    // Pixel (x, y) becomes (x mod 256, y mod 256, 77); for example, (25, 50) is (25, 50, 77), so a
    // result pixel can be traced back to its source position.
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = qRgb(x % 256, y % 256, 77);
    return picture;
}

void typeInto(NumberEdit *box, const QString &text)
{
    // Selecting all first makes the typed text replace the box's content. Typing key by key drives
    // the box through the same edits a user makes.
    box->editor()->selectAll();
    QTest::keyClicks(box->editor(), text);
}

void clickOk(QDialog &dialog)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BntOK")), Qt::LeftButton);
}

void choose(QComboBox *list, const QString &entry)
{
    // Index 0 is excluded because the lists return to entry 0 after a choice, as the resize test
    // checks.
    const int index = list->findText(entry);
    ASSERT_GT(index, 0) << qPrintable(entry);
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, so it is emitted here to run the dialog's
    // handler for a user choice.
    emit list->activated(index);
}

} // namespace

// On a 2:1 picture: width 400 gives height 200, and height 260 gives width 520. Choosing 640 x 480
// keeps the ratio, giving 640 x 320, not 480. OK must leave exactly one undo step.
TEST(ResizeDialog, BoxesKeepTheProportionsAndOkResamplesOnce)
{
    ImageDocument document;
    document.setPicture(gradient(1000, 500));
    TResizeImage dialog(document);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("调整大小"));
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("1000"));
    typeInto(dialog.widthBox(), QStringLiteral("400"));
    EXPECT_EQ(dialog.heightBox()->text(), QStringLiteral("200"));
    typeInto(dialog.heightBox(), QStringLiteral("260"));
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("520"));
    choose(dialog.standardSizes(), QStringLiteral("640 x 480"));
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("640"));
    EXPECT_EQ(dialog.heightBox()->text(), QStringLiteral("320"));
    EXPECT_EQ(dialog.standardSizes()->currentIndex(), 0);
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(document.picture().size(), QSize(640, 320));
    EXPECT_EQ(document.undoCount(), 1);
}

// 10000 x 10 scaled to width 120 would give 0.12 pixels in height; the dialog raises that to 5.
TEST(ResizeDialog, FlatPictureGetsAtLeastFivePixels)
{
    ImageDocument document;
    document.setPicture(gradient(10000, 10));
    TResizeImage dialog(document);
    choose(dialog.standardSizes(), QStringLiteral("120 x 90"));
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("120"));
    EXPECT_EQ(dialog.heightBox()->text(), QStringLiteral("5"));
}

TEST(ResizeDialog, InvalidWidthKeepsTheDialogOpen)
{
    // The height box follows the width, so a bad width is what OK meets first.
    for (const char *width : {"0", "abc", "", "-4"}) {
        ImageDocument document;
        document.setPicture(gradient(100, 50));
        TResizeImage dialog(document);
        QString said;
        dialog.informationMessage = [&](const QString &text) { said = text; };
        // setText bypasses typing, so empty, negative and non-numeric text all reach OK.
        // informationMessage captures the message that would otherwise be shown.
        dialog.widthBox()->editor()->setText(QString::fromUtf8(width));
        clickOk(dialog);
        EXPECT_EQ(said, QStringLiteral("无效的宽度!")) << width;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(document.undoCount(), 0);
    }
}

TEST(CanvasDialog, ExpandModeAddsAroundTheCentre)
{
    ImageDocument document;
    const Picture original = gradient(100, 100);
    document.setPicture(original);
    TProgramSettings settings;
    settings.ExpandCanvasColor = makeTColor(0, 0, 255);
    // true selects expand mode, as the title shows. The last argument is the screen-pick function,
    // left empty here.
    TExpandCanvas dialog(document, settings, true, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("扩大画布"));
    EXPECT_TRUE(dialog.anchorButton(5)->isChecked());
    // Expanding by 51 splits as 25 columns on the left and 26 on the right. So column 24 is fill,
    // column 25 is source column 0, and column 124 (25 + 99) is source column 99.
    typeInto(dialog.widthBox(), QStringLiteral("51"));
    EXPECT_EQ(dialog.sizeLabelText(), QStringLiteral("151 x 100"));
    clickOk(dialog);
    const Picture &result = document.picture();
    ASSERT_EQ(result.size(), QSize(151, 100));
    EXPECT_EQ(result.image().pixel(24, 50), qRgb(0, 0, 255));
    EXPECT_EQ(result.image().pixel(25, 50), original.image().pixel(0, 50));
    EXPECT_EQ(result.image().pixel(124, 50), original.image().pixel(99, 50));
    EXPECT_EQ(document.undoCount(), 1);
    EXPECT_EQ(dialog.editedSettings().ExpandCanvasW, 51);
    EXPECT_EQ(dialog.editedSettings().ExpandCanvasH, 0);
}

TEST(CanvasDialog, SizeModeKeepsTheBottomRightQuarter)
{
    ImageDocument document;
    const Picture original = gradient(100, 100);
    document.setPicture(original);
    TProgramSettings settings;
    // false selects size mode. Shrinking to 50 x 50 with anchor 9 must keep exactly the source's
    // bottom-right 50 x 50 block.
    TExpandCanvas dialog(document, settings, false, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("画布大小"));
    EXPECT_EQ(dialog.sizeLabelText(), QStringLiteral("100 x 100"));
    typeInto(dialog.widthBox(), QStringLiteral("50"));
    typeInto(dialog.heightBox(), QStringLiteral("50"));
    QTest::mouseClick(dialog.anchorButton(9), Qt::LeftButton);
    clickOk(dialog);
    EXPECT_EQ(document.picture(), original.copy(QRect(50, 50, 50, 50)));
    EXPECT_EQ(dialog.editedSettings().ExpandCanvasPos, 9);
    // Size mode leaves the stored expansion alone.
    EXPECT_EQ(dialog.editedSettings().ExpandCanvasW, 0);
}

TEST(CanvasDialog, NothingToDoStillStoresTheChoices)
{
    // Runs once per mode with stored expansion 30 x 40. Expand mode shows 130 x 140; size mode
    // shows the picture's own 100 x 100.
    for (const bool expand : {false, true}) {
        ImageDocument document;
        document.setPicture(gradient(100, 100));
        TProgramSettings settings;
        settings.ExpandCanvasW = 30;
        settings.ExpandCanvasH = 40;
        settings.ExpandCanvasPos = 12; // not a button: the centre one is pressed
        TExpandCanvas dialog(document, settings, expand, {});
        EXPECT_TRUE(dialog.anchorButton(5)->isChecked());
        EXPECT_EQ(dialog.sizeLabelText(), expand ? QStringLiteral("130 x 140") : QStringLiteral("100 x 100"));
        dialog.widthBox()->editor()->setText(QStringLiteral("0"));
        // A blank height in expand mode is stored as 0. In size mode, the stored 30 and 40 stay
        // untouched.
        dialog.heightBox()->editor()->setText(expand ? QStringLiteral("  ") : QStringLiteral("70"));
        QTest::mouseClick(dialog.anchorButton(1), Qt::LeftButton);
        dialog.colourPanel()->setColor(QColor(10, 20, 30));
        // OK accepts and stores anchor and colour even though the picture stays 100 x 100 and no
        // undo step is added.
        clickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(document.picture().size(), QSize(100, 100));
        EXPECT_EQ(document.undoCount(), 0);
        const TProgramSettings &edited = dialog.editedSettings();
        EXPECT_EQ(edited.ExpandCanvasPos, 1);
        EXPECT_EQ(edited.ExpandCanvasColor, makeTColor(10, 20, 30));
        EXPECT_EQ(edited.ExpandCanvasW, expand ? 0 : 30);
        EXPECT_EQ(edited.ExpandCanvasH, expand ? 0 : 40);
    }
}

TEST(CanvasDialog, ScreenPickTakesThePickedColour)
{
    ImageDocument document;
    document.setPicture(gradient(20, 20));
    TProgramSettings settings;
    int picks = 0;
    // The pick function returns a colour on the first call and nothing on the second, to show that
    // an empty result leaves the panel's colour alone.
    TExpandCanvas dialog(document, settings, true, [&]() -> std::optional<TColor> {
        return ++picks == 1 ? std::optional<TColor>(makeTColor(1, 2, 3)) : std::nullopt;
    });
    auto *pick = dialog.findChild<QToolButton *>(QStringLiteral("BntPick"));
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(dialog.colourPanel()->color(), QColor(1, 2, 3));
    QTest::mouseClick(pick, Qt::LeftButton); // closed without a pick: the colour stays
    EXPECT_EQ(dialog.colourPanel()->color(), QColor(1, 2, 3));
}

TEST(SelectionSizeDialog, CentresOrKeepsTheCorner)
{
    ImageDocument document;
    document.setPicture(gradient(200, 200));
    TProgramSettings settings;
    {
        // With no selection the width box shows 0 and the list holds 11 entries. A 300 x 300 frame
        // on a 200 x 200 picture is centred at (200 − 300) / 2 = −50.
        TSelectionSize dialog(document, settings);
        EXPECT_EQ(dialog.standardSizes()->count(), 11); // no " (Last Use)" yet
        EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("0"));
        typeInto(dialog.widthBox(), QStringLiteral("300"));
        typeInto(dialog.heightBox(), QStringLiteral("300"));
        clickOk(dialog);
        ASSERT_TRUE(document.hasSelection());
        EXPECT_EQ(document.selection()->frame(), QRect(-50, -50, 300, 300));
        // Carrying the edited settings into the second dialog makes the "300 x 300 (Last Use)"
        // entry appear at index 1.
        settings = dialog.editedSettings();
    }
    document.setSelection(Selection::ellipse(QRect(150, 10, 20, 30)));
    // The boxes start from the existing ellipse's 20 x 30 frame.
    TSelectionSize dialog(document, settings);
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.heightBox()->text(), QStringLiteral("30"));
    EXPECT_EQ(dialog.standardSizes()->itemText(1), QStringLiteral("300 x 300 (Last Use)"));
    choose(dialog.standardSizes(), QStringLiteral("300 x 300 (Last Use)"));
    EXPECT_EQ(dialog.widthBox()->text(), QStringLiteral("300"));
    typeInto(dialog.widthBox(), QStringLiteral("100"));
    typeInto(dialog.heightBox(), QStringLiteral("50"));
    // 100 x 50 from x 150 would run past the 200-wide picture; the expected frame starts at x 100,
    // so its right edge meets 200, while the top stays at 10. The ellipse becomes a rectangle, and
    // no undo step is added.
    clickOk(dialog);
    EXPECT_EQ(document.selection()->shape(), Selection::Shape::Rectangle);
    EXPECT_EQ(document.selection()->frame(), QRect(100, 10, 100, 50));
    EXPECT_EQ(dialog.editedSettings().LastSelectionW, 100);
    EXPECT_EQ(dialog.editedSettings().LastSelectionH, 50);
    EXPECT_EQ(document.undoCount(), 0);
}

TEST(EditorDialogCommands, CommandsOpenTheDialogsOnANonEmptyPicture)
{
    TProgramSettings settings;
    settings.Maximized = false;
    TMainWin editor(settings);
    // Connects the dialog commands to the editor's actions; without it, triggering an action opens
    // nothing.
    wireEditorDialogs(editor, settings, {});
    editor.loadPicture(gradient(100, 100));
    const struct {
        EditorCommand id;
        const char *key;
        const char *dialog;
        bool dialogShowing;
    } cases[] = {{EditorCommand::Resize, "Ctrl+R", "TResizeImage", true},
        {EditorCommand::CanvasSize, "Ctrl+U", "TExpandCanvas", false},
        {EditorCommand::ExpandCanvas, "Ctrl+E", "TExpandCanvas", false},
        {EditorCommand::SelectionSize, "Ctrl+K", "TSelectionSize", false},
        {EditorCommand::BrightnessContrastGamma, "Ctrl+B", "TAdjustColorBCG", true},
        {EditorCommand::HueSaturationLightness, "", "TAdjustColorHSL", true},
        {EditorCommand::RgbLevels, "Ctrl+L", "TAdjustColorRGB", true},
        {EditorCommand::SharpenBlur, "Ctrl+Shift+S", "TSharpenBlur", true}};
    // The key strings serve only as labels in failure messages.
    for (const auto &c : cases) {
        QAction *action = editor.commandAction(c.id);
        EXPECT_TRUE(action->isEnabled()) << c.key;
        QString opened;
        bool showing = false;
        // The zero-delay timer fires inside the modal dialog's own event loop. It records the
        // dialog's object name and the editor's DialogShowing flag, then rejects the dialog so
        // trigger returns.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            opened = dialog ? dialog->objectName() : QString();
            showing = editor.DialogShowing;
            if (dialog)
                static_cast<QDialog *>(dialog)->reject();
        });
        action->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(c.dialog)) << c.key;
        EXPECT_EQ(showing, c.dialogShowing) << c.key;
    }
    // Every dialog was rejected, so nothing reached the undo history.
    EXPECT_EQ(editor.document().undoCount(), 0);
}

TEST(EditorDialogCommands, RedactionIsOfferedForASelection)
{
    TProgramSettings settings;
    settings.Maximized = false;
    TMainWin editor(settings);
    editor.loadPicture(gradient(100, 100));
    const EditorCommand redactions[] = {EditorCommand::Pixelate, EditorCommand::BlurOut, EditorCommand::BlackOut};
    // refreshEnabling must run after the selection changes; the actions' enabled states are only
    // checked after it.
    editor.frame().refreshEnabling();
    for (const EditorCommand id : redactions) {
        EXPECT_FALSE(editor.commandAction(id)->isEnabled());
        EXPECT_TRUE(editor.frame().selectionMenu()->actions().contains(editor.commandAction(id)));
    }
    editor.document().setSelection(Selection::ellipse(QRect(10, 10, 50, 30)));
    editor.frame().refreshEnabling();
    for (const EditorCommand id : redactions) {
        // The three redactions each add one undo step. (35, 25) lies at the middle of the
        // ellipse's frame, and black-out runs last, so that pixel ends black.
        ASSERT_TRUE(editor.commandAction(id)->isEnabled());
        editor.commandAction(id)->trigger();
    }
    EXPECT_EQ(editor.document().undoCount(), 3);
    EXPECT_EQ(editor.document().picture().image().pixel(35, 25), qRgb(0, 0, 0));
}
