/*
 * Tests the picture the e-mail command attaches and the command wired by wireEditorEmail. The
 * fixture loads a 40 × 30 blue picture with 200 × 100 dpi into an editor whose view background is
 * set to (90, 80, 70). editorEmailPicture is checked directly, and the command is run with
 * onNextModal scripting the dialog that opens.
 */
#include "editor/EditorEmail.h"
#include "common/TColor.h"
#include "editor/TMainWin.h"
#include "output/EmailPreview.h"
#include "output/TEmailWindow.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr QRgb PictureColour = qRgb(10, 120, 230);

class EditorEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Maximized = false;
        settings.EditorBackgroundColor = makeTColor(90, 80, 70);
        editor = std::make_unique<TMainWin>(settings);
        Picture picture(40, 30);
        picture.mutableImage().fill(PictureColour);
        picture.setDpi(200, 100);
        editor->loadPicture(picture);
    }

    TProgramSettings settings;
    std::unique_ptr<TMainWin> editor;
};

// An ellipse selection gives a picture of its 20 × 20 box; the corner (0, 0) lies outside the
// ellipse and takes the view's background, the centre keeps the picture's colour, and both
// resolutions are kept.
TEST_F(EditorEmail, AttachesTheSelectionInTheViewsBackgroundOutsideItsShape)
{
    editor->document().setSelection(Selection::ellipse(QRect(10, 5, 20, 20)));
    const Picture attached = editorEmailPicture(*editor, settings);
    EXPECT_EQ(attached.size(), QSize(20, 20));
    EXPECT_EQ(attached.image().pixel(0, 0), qRgb(90, 80, 70));
    EXPECT_EQ(attached.image().pixel(10, 10), PictureColour);
    EXPECT_EQ(attached.dpiX(), 200);
    EXPECT_EQ(attached.dpiY(), 100);

    editor->document().deselect();
    // Without a selection the whole picture is attached unchanged.
    EXPECT_EQ(editorEmailPicture(*editor, settings), editor->document().picture());
}

TEST_F(EditorEmail, CommandOpensTheDialogOnTheSelectionAndKeepsItsChoices)
{
    QTemporaryDir settingsFolder;
    // The settings folder path is passed with its trailing separator.
    wireEditorEmail(*editor, settings, settingsFolder.path() + "/");
    QAction *command = editor->commandAction(EditorCommand::Email);
    ASSERT_TRUE(command->isEnabled());
    editor->document().setSelection(Selection::rectangle(QRect(4, 3, 16, 12)));

    QSize previewSize;
    bool dialogShowingWhileOpen = false;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TEmailWindow *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialogShowingWhileOpen = editor->DialogShowing;
        previewSize = dialog->Preview->picture().size();
        // The dialog's format and quality choices are made and then the dialog is cancelled; the
        // settings still keep both choices.
        dialog->ComboFormat->setCurrentIndex(EmailAttachment::Jpg);
        dialog->ComboJpegQuality->setCurrentIndex(2);
        QTest::mouseClick(dialog->BntCancel, Qt::LeftButton);
    });
    command->trigger();

    EXPECT_TRUE(dialogShowingWhileOpen);
    EXPECT_FALSE(editor->DialogShowing);
    // The preview shows only the 16 × 12 selection.
    EXPECT_EQ(previewSize, QSize(16, 12));
    EXPECT_EQ(settings.EmailFormat, EmailAttachment::Jpg);
    EXPECT_EQ(settings.JPEGEmailQuality, 2);
}

} // namespace
