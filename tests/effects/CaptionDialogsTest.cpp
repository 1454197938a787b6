/*
 * Drives the caption dialogs with simulated clicks and keys. The tests cover the multi-line
 * caption input and its Ctrl+A and Ctrl+D keys, the answer AskCaptionText returns (text, empty
 * text or none), the input's Options button opening the caption settings, and TCommentSettings,
 * where every control must change a live preview and only OK stores the edits. whenShown hands
 * each dialog to a callback once it appears, and each callback closes it, directly or from a
 * timer, so the call that opened it gets its answer. The settings fixture replaces the colour and
 * font pickers with prepared answers.
 */
#include "common/NumberEdit.h"
#include "effects/CaptionSteps.h"
#include "effects/ColorSwatch.h"
#include "effects/TCommentSettings.h"
#include "effects/TMyMultilineInput.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Clicks a check box on its indicator, where a user clicks it.
void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

TEST(TMyMultilineInput, CtrlAAndCtrlDSelectAndRemove)
{
    TProgramSettings settings;
    // Shown without waiting on it, so keys can be sent straight to the memo.
    TMyMultilineInput dialog(settings, nullptr);
    dialog.show();
    QPlainTextEdit *memo = dialog.memo();
    QTest::keyClicks(memo, QStringLiteral("hello world"));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("hello world"));
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QString());

    // Only Ctrl alone: with Shift as well the keys do nothing of the sort.
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc"));
    // Ctrl+D removes just the selection; the caret stays where the selection began.
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a"));
    // The caret is at 1, after the "a" that is left, where the removed "bc" began.
    EXPECT_EQ(memo->textCursor().position(), 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("题注"));
    EXPECT_EQ(dialog.size(), QSize(550, 250));
}

TEST(AskCaptionText, KeepsTheAnswer)
{
    struct Case {
        const char *name;
        QString typed;
        bool add;
        std::optional<QString> expected;
    };
    // Typed newlines come back as \r\n. An empty confirmed text is an empty string, which differs
    // from the nullopt of a cancel.
    const Case cases[] = {
        {"text added", QStringLiteral("first\nsecond"), true, QStringLiteral("first\r\nsecond")},
        {"empty text added", QString(), true, QString()},
        {"cancelled", QStringLiteral("thrown away"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        TProgramSettings settings;
        settings.UseCaption = true;
        whenShown<TMyMultilineInput>([&c](TMyMultilineInput *dialog) {
            dialog->memo()->setPlainText(c.typed);
            QTest::mouseClick(c.add ? dialog->addButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(AskCaptionText(settings, false, false, nullptr), c.expected) << c.name;
    }

    // Escape closes without a caption.
    TProgramSettings settings;
    whenShown<TMyMultilineInput>([](TMyMultilineInput *dialog) {
        dialog->memo()->setPlainText(QStringLiteral("x"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskCaptionText(settings, true, true, nullptr).has_value());

    // Captions off and not forced: nobody is asked, and there is no answer.
    settings.UseCaption = false;
    EXPECT_FALSE(AskCaptionText(settings, false, false, nullptr).has_value());
}

TEST(AskCaptionText, ForcesTheDialogToTheFrontWhenAskedTo)
{
    TProgramSettings settings;
    settings.UseCaption = true;
    QWidget *broughtForward = nullptr;
    whenShown<TMyMultilineInput>([](TMyMultilineInput *dialog) {
        // Add is clicked from a timer instead of at once, so the dialog is still showing when the
        // call reaches the front-bringing callback.
        QTimer::singleShot(50, dialog, [dialog] { QTest::mouseClick(dialog->addButton(), Qt::LeftButton); });
    });
    const std::optional<QString> caption =
        AskCaptionText(settings, true, false, nullptr, [&](QWidget *dialog) { broughtForward = dialog; });
    // With its first flag set, AskCaptionText passed the dialog it showed to the callback given
    // last.
    EXPECT_NE(broughtForward, nullptr);
    // Add with an untouched memo gives an empty caption, not none.
    EXPECT_EQ(caption, QString());
}

TEST(TMyMultilineInput, OptionsOpenTheCaptionSettingsWithoutTheirCheckBox)
{
    TProgramSettings settings;
    settings.UseCaption = true;
    bool sawSettings = false;
    // Inside the input's callback a second watcher waits for the settings dialog that Options
    // opens. That dialog unticks date and time and presses OK, and then the input is cancelled.
    whenShown<TMyMultilineInput>([&](TMyMultilineInput *input) {
        whenShown<TCommentSettings>([&, input](TCommentSettings *options) {
            // Opened from the input, the settings hide their own use-caption box and are 474 high
            // rather than the 502 of the stand-alone dialog.
            sawSettings = options->useCaption()->isHidden() && options->size() == QSize(549, 474);
            options->dateTime()->setChecked(false);
            QTest::mouseClick(options->okButton(), Qt::LeftButton);
            QTest::mouseClick(input->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(input->optionsButton(), Qt::LeftButton);
    });
    (void)AskCaptionText(settings, false, false, nullptr);
    EXPECT_TRUE(sawSettings);
    // The OK in the nested dialog reached the caller's settings even though the caption input
    // itself was cancelled.
    EXPECT_FALSE(settings.CaptionDateTime);
    EXPECT_TRUE(settings.UseCaption);
}

// Opens TCommentSettings on settings with captions on. nextColor and nextFont are what the
// replaced pickers return, and an empty optional stands for a cancelled choice.
class CommentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.UseCaption = true;
        dialog = std::make_unique<TCommentSettings>(settings, false, nullptr);
        // The dialog edits a copy; like its callers, take it back after OK.
        QObject::connect(dialog.get(), &QDialog::accepted, [this] { settings = dialog->editedSettings(); });
        // Clicking a swatch or the font button then takes the prepared answer without opening any
        // picker.
        dialog->chooseColor = [this](const QColor &, const QString &) { return nextColor; };
        dialog->chooseFont = [this](const CaptionFontChoice &) { return nextFont; };
        dialog->show();
        // Runs the events queued by show() before a test starts reading the dialog.
        QApplication::processEvents();
    }

    // The preview must differ after `change`.
    void expectPreviewChanges(const char *what, const std::function<void()> &change)
    {
        const QImage before = dialog->previewPicture().image();
        change();
        QApplication::processEvents();
        // Events run first, so a preview updated through queued signals is seen.
        EXPECT_NE(dialog->previewPicture().image(), before) << what;
    }

    TProgramSettings settings;
    std::unique_ptr<TCommentSettings> dialog;
    std::optional<QColor> nextColor;
    std::optional<CaptionFontChoice> nextFont;
};

TEST_F(CommentSettingsTest, LoadsTheSettings)
{
    // Stand-alone the dialog is 28 pixels taller than when the caption input opens it.
    EXPECT_EQ(dialog->size(), QSize(549, 502));
    EXPECT_TRUE(dialog->useCaption()->isChecked());
    EXPECT_TRUE(dialog->dateTime()->isChecked());
    EXPECT_FALSE(dialog->computerName()->isChecked());
    EXPECT_EQ(dialog->borderSize()->number(), 3);
    EXPECT_EQ(dialog->borderColor()->color(), QColor(255, 0, 0));
    EXPECT_EQ(dialog->fontColor()->color(), QColor(0, 0, 255));
    EXPECT_TRUE(dialog->alignButton(0)->isChecked());
    EXPECT_EQ(dialog->fontLabel()->text(), QStringLiteral(" Arial , 16 , 粗体"));
    EXPECT_EQ(dialog->previewPicture().size(), QSize(504, 216));
}

TEST_F(CommentSettingsTest, PreviewFollowsEveryControl)
{
    // Each control is driven the way a user would: check boxes by clicking, the border both typed
    // and stepped, and colours and font through the replaced pickers.
    expectPreviewChanges("computer name", [&] { clickBox(dialog->computerName()); });
    expectPreviewChanges("user name", [&] { clickBox(dialog->userName()); });
    expectPreviewChanges("date and time", [&] { clickBox(dialog->dateTime()); });
    expectPreviewChanges("bottom", [&] { clickBox(dialog->bottom()); });
    expectPreviewChanges("border size typed", [&] {
        dialog->borderSize()->editor()->selectAll();
        QTest::keyClicks(dialog->borderSize()->editor(), QStringLiteral("7"));
    });
    // Stepping by -2 takes the typed 7 down to 5.
    expectPreviewChanges("border size arrow", [&] { dialog->borderSize()->stepBy(-2); });
    nextColor = QColor(0, 160, 0);
    expectPreviewChanges("border colour", [&] { QTest::mouseClick(dialog->borderColor(), Qt::LeftButton); });
    nextColor = QColor(255, 255, 180);
    expectPreviewChanges("background colour", [&] { QTest::mouseClick(dialog->backColor(), Qt::LeftButton); });
    nextColor = QColor(120, 0, 120);
    expectPreviewChanges("font colour", [&] { QTest::mouseClick(dialog->fontColor(), Qt::LeftButton); });
    nextFont = CaptionFontChoice{QStringLiteral("Liberation Serif"), 20, {fsItalic}};
    expectPreviewChanges("font", [&] { QTest::mouseClick(dialog->fontButton(), Qt::LeftButton); });
    EXPECT_EQ(dialog->fontLabel()->text(), QStringLiteral(" Liberation Serif , 20 , 斜体"));
    expectPreviewChanges("centre", [&] { QTest::mouseClick(dialog->alignButton(1), Qt::LeftButton); });
    // The alignment toggles are exclusive, so pressing one releases the one before.
    EXPECT_FALSE(dialog->alignButton(0)->isChecked());
    expectPreviewChanges("right", [&] { QTest::mouseClick(dialog->alignButton(2), Qt::LeftButton); });
    EXPECT_FALSE(dialog->alignButton(1)->isChecked());

    // A cancelled colour choice changes nothing.
    nextColor.reset();
    const QImage before = dialog->previewPicture().image();
    QTest::mouseClick(dialog->borderColor(), Qt::LeftButton);
    EXPECT_EQ(dialog->previewPicture().image(), before);
    // The swatch keeps the green chosen earlier.
    EXPECT_EQ(dialog->borderColor()->color(), QColor(0, 160, 0));
}

TEST_F(CommentSettingsTest, BarIsDrawnOverTheTopOrBottomEdge)
{
    // No events are run after this, so setNumber and the clicks below must redraw the preview at
    // once.
    dialog->borderSize()->setNumber(4);
    const QImage top = dialog->previewPicture().image();
    EXPECT_EQ(top.pixel(0, 0), qRgb(255, 0, 0));
    // The bar is drawn over the preview's grey 240 picture: the red border sits at the edge the
    // bar is on, and grey at the other.
    EXPECT_EQ(top.pixel(0, top.height() - 1), qRgb(240, 240, 240));
    clickBox(dialog->bottom());
    const QImage bottom = dialog->previewPicture().image();
    EXPECT_EQ(bottom.pixel(0, 0), qRgb(240, 240, 240));
    EXPECT_EQ(bottom.pixel(0, bottom.height() - 1), qRgb(255, 0, 0));
    // Text that is no number draws with the default border of 3.
    dialog->borderSize()->editor()->setText(QStringLiteral("abc"));
    const QImage fallback = dialog->previewPicture().image();
    // With a border of 3, x = 2 is still border, and (3, height - 4) is background.
    EXPECT_EQ(fallback.pixel(2, fallback.height() - 1), qRgb(255, 0, 0));
    EXPECT_EQ(fallback.pixel(3, fallback.height() - 4), qRgb(255, 255, 255));
}

TEST_F(CommentSettingsTest, UntickingHidesTheOptions)
{
    clickBox(dialog->useCaption());
    EXPECT_TRUE(dialog->optionsGroup()->isHidden());
    EXPECT_TRUE(dialog->previewGroup()->isHidden());
    EXPECT_TRUE(dialog->resetButton()->isHidden());
    clickBox(dialog->useCaption());
    EXPECT_FALSE(dialog->optionsGroup()->isHidden());
}

TEST_F(CommentSettingsTest, ResetThenOkStoresTheDefaultsOfTheDialog)
{
    clickBox(dialog->computerName());
    // Both edits are undone by Reset, back to the dialog's own defaults.
    dialog->borderSize()->setNumber(9);
    QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->computerName()->isChecked());
    EXPECT_TRUE(dialog->dateTime()->isChecked());
    EXPECT_EQ(dialog->borderSize()->number(), 3);
    EXPECT_EQ(dialog->fontColor()->color(), QColor(0, 0, 255));
    EXPECT_TRUE(dialog->alignButton(0)->isChecked());
    EXPECT_EQ(dialog->fontLabel()->text(), QStringLiteral(" Arial , 16 , 粗体"));

    // With no alignment toggle down, OK stores right alignment.
    QTest::mouseClick(dialog->alignButton(0), Qt::LeftButton);
    // 25 is stored as 10, the largest border that OK keeps.
    dialog->borderSize()->setNumber(25);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(settings.CaptionAlign, 2);
    EXPECT_EQ(settings.CaptionBorderSize, 10);
    EXPECT_TRUE(settings.CaptionDateTime);
    EXPECT_EQ(settings.CaptionFontName, QStringLiteral("Arial"));
    EXPECT_EQ(settings.CaptionFontStyle, TFontStyles{fsBold});
    EXPECT_EQ(settings.CaptionFontColor, makeTColor(0, 0, 255));
}

TEST_F(CommentSettingsTest, CancelStoresNothing)
{
    // A copy is taken first, since the fixture writes the settings back only on accept.
    const TProgramSettings before = settings;
    clickBox(dialog->computerName());
    dialog->borderSize()->setNumber(8);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(settings.CaptionComputerName, before.CaptionComputerName);
    EXPECT_EQ(settings.CaptionBorderSize, before.CaptionBorderSize);
}

TEST(TCommentSettings, ShowsAStoredBorderSizeAsItIs)
{
    TProgramSettings settings;
    settings.CaptionBorderSize = 15;
    // The box shows a stored 15 as it is, yet OK still stores at most 10.
    TCommentSettings dialog(settings, false, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.borderSize()->editor()->text(), QStringLiteral("15"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    settings = dialog.editedSettings();
    EXPECT_EQ(settings.CaptionBorderSize, 10);
}
