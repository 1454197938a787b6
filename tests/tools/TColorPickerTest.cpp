/*
 * Exercises the colour picker overlay through OverlayFixture and its result dialog on their own.
 * open builds a picker on the fake desktop, choosing whether a result dialog follows a pick and
 * counting capture sounds. It then writes two known pixels into the frozen desktop and waits until
 * the zoom box shows. The picker tests drive input with moveTo, key, press and release, then check
 * the zoom box fields and placement, the picked colour and the accepted or rejected counts.
 * PickScreenColor is checked by answering its picker from whenShown. TColorPickerShowTest calls
 * TimerTimer directly instead of waiting out the 50 ms update timer.
 */
#include "tools/TColorPicker.h"

#include "common/NumberEdit.h"
#include "tools/HsvColorBox.h"
#include "tools/TColorPickerShow.h"

#include "OverlayFixture.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TColorPickerTest : public OverlayFixture<TColorPicker> {
protected:
    // The default pointer for tests that do not set their own; tests that need a seeded pixel
    // under the pointer set it before open.
    TColorPickerTest() { fake.setPointer(QPoint(600, 100)); }

    void open(bool showResult = true)
    {
        show([&] {
            auto picker = std::make_unique<TColorPicker>(desktop, Monitor);
            picker->setShowResult(showResult);
            picker->setPlayCaptureSound([this] { ++sounds; });
            // Two known pixels in the frozen desktop.
            return picker;
        });
        // The zoom box fields and the picks below read these pixels: white at (500,200) and
        // (1,2,3) at (500,201).
        Picture &frozen = overlay->frozenDesktop();
        frozen.row(200)[500] = qRgb(255, 255, 255);
        frozen.row(201)[500] = qRgb(1, 2, 3);
        // The activation moves the box to the pointer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->zoomBox().isVisible(); }));
    }

    // The five zoom box fields in order: red, green, blue, decimal, hex.
    QStringList fields()
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << overlay->zoomBox().field(i).text();
        return texts;
    }

    int sounds = 0;
};

TEST_F(TColorPickerTest, FieldsShowTheColourUnderThePointer)
{
    open(false);
    struct Case {
        QPoint pointer;
        QStringList texts;
    };
    const Case cases[] = {
        {{500, 200}, {"255", "255", "255", "16777215", "FFFFFF"}},
        {{500, 201}, {"1", "2", "3", "197121", "010203"}},
    };
    for (const Case &c : cases) {
        moveTo(c.pointer);
        EXPECT_EQ(fields(), c.texts);
        EXPECT_EQ(overlay->zoomBox().positionLabel().text(),
            QStringLiteral("X,Y=(%1,%2)").arg(c.pointer.x()).arg(c.pointer.y()));
        // The zoom view centres on the pointer, and LastMouse records the same point.
        EXPECT_EQ(overlay->zoomBox().zoomView().centre(), c.pointer);
        EXPECT_EQ(overlay->LastMouse(), c.pointer);
    }
}

TEST_F(TColorPickerTest, ZoomBoxJumpsToTheOtherCornerWhenThePointerComesNear)
{
    open(false);
    ColorPickerZoomBox &box = overlay->zoomBox();
    // The box starts at the top-left corner.
    EXPECT_EQ(box.geometry(), QRect(QPoint(0, 0), ZoomBoxSize));
    moveTo(QPoint(300, 200));
    // With the pointer near the top-left box, the box moves to its bottom-right place on the 800 ×
    // 600 monitor.
    EXPECT_EQ(box.geometry(), QRect(QPoint(800 - 284, 600 - 314), ZoomBoxSize));
    EXPECT_TRUE(box.isVisible());
    moveTo(QPoint(600, 400));
    // Coming near the bottom-right box sends it back to the top-left.
    EXPECT_EQ(box.geometry().topLeft(), QPoint(0, 0));
}

TEST_F(TColorPickerTest, EnterWithoutMovingPicksTheColourUnderThePointer)
{
    fake.setPointer(QPoint(500, 201));
    open(false);
    // Return picks the pixel under the pointer without any move having happened.
    key(Qt::Key_Return);
    EXPECT_EQ(accepted->count(), 1);
    EXPECT_TRUE(overlay->Picked());
    EXPECT_EQ(overlay->pickedColor(), makeTColor(1, 2, 3));
    EXPECT_FALSE(overlay->zoomBox().isVisible());
    // Opened for the colour only: no result dialog, no sound.
    EXPECT_EQ(sounds, 0);
}

TEST_F(TColorPickerTest, ArrowKeysMoveThePointerOnePixel)
{
    fake.setPointer(QPoint(500, 200));
    open(false);
    key(Qt::Key_Down);
    // Down moves the fake pointer itself by one pixel, and the hex field follows to row 201.
    EXPECT_EQ(fake.pointerPosition(), QPoint(500, 201));
    EXPECT_EQ(overlay->zoomBox().field(4).text(), QStringLiteral("010203"));
    // Space picks just as Return does.
    key(Qt::Key_Space);
    EXPECT_EQ(overlay->pickedColor(), makeTColor(1, 2, 3));
}

TEST_F(TColorPickerTest, OtherButtonsAndEscapeCloseWithoutAColour)
{
    // Each input runs on a freshly opened picker and must reject it once without a pick.
    const std::pair<const char *, std::function<void()>> inputs[] = {
        {"right release", [this] { release(QPoint(300, 300), Qt::RightButton); }},
        {"middle release", [this] { release(QPoint(300, 300), Qt::MiddleButton); }},
        {"Escape", [this] { key(Qt::Key_Escape); }},
    };
    for (const auto &[name, input] : inputs) {
        open(false);
        input();
        EXPECT_EQ(rejected->count(), 1) << name;
        EXPECT_FALSE(overlay->Picked()) << name;
    }
    open(false);
    // A left release with no press, and a wheel turn, leave the picker open.
    release(QPoint(300, 300));
    QWheelEvent wheel(QPointF(300, 300), QPointF(300, 300), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(overlay.get(), &wheel);
    EXPECT_TRUE(stillOpen());
}

TEST_F(TColorPickerTest, ClickOpensTheResultDialogWhoseHexButtonCopiesTheColour)
{
    open(true);
    QString shownHex;
    TColor original = 0;
    // Runs once the dialog appears: the overlay is already hidden and the close button has focus;
    // then it clicks the hex copy button.
    whenShown<TColorPickerShow>([&](TColorPickerShow *dialog) {
        original = dialog->OriginalColor();
        shownHex = dialog->hexField().text();
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(dialog->focusWidget(), &dialog->closeButton());
        dialog->copyHexButton().click();
    });
    // A left press alone picks; with showResult true it opens the dialog and plays one capture
    // sound.
    press(QPoint(500, 201));
    EXPECT_EQ(accepted->count(), 1);
    EXPECT_EQ(original, makeTColor(1, 2, 3));
    EXPECT_EQ(shownHex, QStringLiteral("010203"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("010203"));
    EXPECT_EQ(sounds, 1);
}

TEST(PickScreenColor, GivesTheColourUnderThePointerOrNoneWithoutAPick)
{
    FakeDesktop fake;
    // A uniform screen with a single distinct pixel under the pointer.
    Picture screen(1920, 1080, false, qRgb(90, 80, 70));
    screen.row(300)[400] = qRgb(1, 2, 3);
    fake.setScreen(screen, QPoint(0, 0));
    fake.setPointer(QPoint(400, 300));
    DesktopServices desktop = fake.services();
    const std::pair<Qt::Key, std::optional<TColor>> cases[] = {
        {Qt::Key_Return, makeTColor(1, 2, 3)}, {Qt::Key_Escape, std::nullopt}};
    for (const auto &[key, expected] : cases) {
        // The handler waits for the zoom box, so the activation has read the pointer, before
        // sending the key.
        whenShown<TColorPicker>([key](TColorPicker *picker) {
            // Once the activation has read the pointer.
            EXPECT_TRUE(QTest::qWaitFor([picker] { return picker->zoomBox().isVisible(); }));
            QTest::keyClick(picker, key);
        });
        // Return gives the colour and Escape gives no value; neither leaves a result dialog open.
        EXPECT_EQ(PickScreenColor(desktop, QRect(0, 0, 1920, 1080)), expected) << key;
        EXPECT_FALSE(QApplication::activeModalWidget()) << "a result dialog opened";
    }
}

class TColorPickerShowTest : public ::testing::Test {
protected:
    // The dialog opens with original colour (10,20,30) within an 800 × 600 area.
    TColorPickerShowTest() : dialog(makeTColor(10, 20, 30), QRect(0, 0, 800, 600))
    {
        dialog.show();
    }
    // A change the user typed, and the update 50 ms later.
    void type(NumberEdit &field, const QString &text)
    {
        // Selecting all first makes the typed text replace the field.
        field.editor()->selectAll();
        QTest::keyClicks(field.editor(), text);
        EXPECT_EQ(dialog.ChangeSource(), QStringLiteral("TEXT"));
        EXPECT_TRUE(dialog.updateTimer().isActive());
        EXPECT_EQ(dialog.updateTimer().interval(), 50);
        // Calling the timer's handler applies the pending change and clears ChangeSource.
        dialog.TimerTimer();
        EXPECT_TRUE(dialog.ChangeSource().isEmpty());
    }
    TColorPickerShow dialog;
};

TEST_F(TColorPickerShowTest, OpensWithTheOriginalColourEverywhere)
{
    EXPECT_EQ(dialog.size(), QSize(397, 341));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("屏幕取色器"));
    EXPECT_EQ(dialog.originalSwatch().color(), makeTColor(10, 20, 30));
    EXPECT_EQ(dialog.newSwatch().color(), makeTColor(10, 20, 30));
    EXPECT_EQ(fromQColor(dialog.hsvBox().color()), makeTColor(10, 20, 30));
    EXPECT_EQ(dialog.redField().text(), QStringLiteral("10"));
    // 30·65536 + 20·256 + 10 = 1971210, the same blue-high order as the picker's field.
    EXPECT_EQ(dialog.decField().text(), QStringLiteral("1971210"));
    EXPECT_EQ(dialog.hexField().text(), QStringLiteral("0A141E"));
    EXPECT_TRUE(dialog.ChangeSource().isEmpty());
    EXPECT_FALSE(dialog.updateTimer().isActive());
}

TEST_F(TColorPickerShowTest, TypedFieldsWrapToTheirLowByteOrFallBackTo255)
{
    type(dialog.redField(), QStringLiteral("300"));
    // 300 keeps only its low byte: 300 − 256 = 44, which is 2C in the hex field.
    EXPECT_EQ(dialog.redField().text(), QStringLiteral("44"));
    EXPECT_EQ(dialog.NewColor(), makeTColor(44, 20, 30));
    EXPECT_EQ(dialog.newSwatch().color(), makeTColor(44, 20, 30));
    EXPECT_EQ(fromQColor(dialog.hsvBox().color()), makeTColor(44, 20, 30));
    EXPECT_EQ(dialog.hexField().text(), QStringLiteral("2C141E"));

    type(dialog.greenField(), QStringLiteral("x"));
    // Text that is not a number becomes 255.
    EXPECT_EQ(dialog.greenField().text(), QStringLiteral("255"));
    EXPECT_EQ(dialog.NewColor(), makeTColor(44, 255, 30));
    // The original stays, and a click on it brings it back.
    EXPECT_EQ(dialog.originalSwatch().color(), makeTColor(10, 20, 30));
    // A click on the original swatch puts the original back into the fields and the new colour.
    QTest::mouseClick(&dialog.originalSwatch(), Qt::LeftButton);
    EXPECT_EQ(dialog.NewColor(), makeTColor(10, 20, 30));
    EXPECT_EQ(dialog.greenField().text(), QStringLiteral("20"));
}

TEST_F(TColorPickerShowTest, TheHsvBoxSetsTheColourAfterItsChange)
{
    HsvColorBox &box = dialog.hsvBox();
    // Full saturation and value at the top-right corner of the square.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, box.squareRect().topRight());
    // A change in the HSV box marks ChangeSource as "HSV"; the handler below then applies it.
    EXPECT_EQ(dialog.ChangeSource(), QStringLiteral("HSV"));
    dialog.TimerTimer();
    // The expected colour uses whatever hue the box holds, at full saturation and value.
    const QColor chosen = QColor::fromHsv(box.hue(), 255, 255);
    EXPECT_EQ(dialog.NewColor(), fromQColor(chosen));
    EXPECT_EQ(dialog.hexField().text(), ColorToHexText(fromQColor(chosen)));
    EXPECT_EQ(dialog.redField().text(), QString::number(chosen.red()));
}

TEST_F(TColorPickerShowTest, DecButtonCopiesTheDecimalTextAndCloses)
{
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // The button copies the decimal text and also accepts the dialog.
    dialog.copyDecButton().click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1971210"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.copyDecButton().toolTip(), QStringLiteral("复制到剪贴板"));
}

} // namespace
