/*
 * Tests TEmailWindow by driving its widgets directly and then reading back captions, visible
 * controls, the built attachment, the settings it hands back, and what it saves under the Email
 * folder. The fixture builds every dialog over a fresh temporary settings folder. It swaps
 * showMessage for a recorder, so messages collect in a vector instead of opening modal boxes. The
 * attachment is only built once the dialog is shown, so tests that read it or check visibility
 * call show() first. The last test works on EmailPreview alone and checks its cursor shapes, wheel
 * scrolling and drag scrolling.
 */
#include "output/EmailPreview.h"
#include "output/TEmailWindow.h"
#include "settings/TProgramSettings.h"

#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace EmailAttachment;

namespace {

class EmailWindowTest : public ::testing::Test {
protected:
    // Stops the test at once when the temporary folder could not be made, because every dialog and
    // emailFolderPath() build on its path.
    void SetUp() override { ASSERT_TRUE(settingsFolder.isValid()); }

    // A dialog that records its messages instead of showing them.
    std::unique_ptr<TEmailWindow> dialog(const Picture &picture = TestSupport::patternPicture(300, 200))
    {
        // The folder is passed with a trailing slash, and the tests expect the dialog to create
        // its Email folder directly inside it, at emailFolderPath().
        auto result = std::make_unique<TEmailWindow>(settings, picture, settingsFolder.path() + "/");
        // The lambda captures the fixture, so a dialog must not outlive the test that made it.
        result->showMessage = [this](QMessageBox::Icon icon, const QString &text) {
            messages.push_back({icon, text});
        };
        return result;
    }

    // Ends in a slash so file names can be appended as they are; chopped(1) removes it when the
    // folder itself has to be named.
    QString emailFolderPath() const { return settingsFolder.path() + "/Email/"; }

    // One record for each showMessage call, kept in call order so tests can check both the count
    // and the content.
    struct Message {
        QMessageBox::Icon icon;
        QString text;
    };
    TProgramSettings settings;
    QTemporaryDir settingsFolder;
    std::vector<Message> messages;
};

TEST_F(EmailWindowTest, HasItsCaptionSizeAndControls)
{
    auto window = dialog();
    EXPECT_EQ(window->windowTitle(), "Email");
    EXPECT_EQ(window->size(), QSize(740, 500));
    EXPECT_EQ(window->GroupPreview->title(), "预览");
    EXPECT_EQ(window->BntSend->text(), "发送");
    EXPECT_EQ(window->BntCancel->text(), "取消");
    EXPECT_TRUE(window->LabelSize->font().bold());
    // Six formats, matching the six rows of the table in the next test.
    EXPECT_EQ(window->ComboFormat->count(), 6);
    EXPECT_EQ(window->ComboFormat->currentText(), "PNG");
    EXPECT_EQ(window->ComboPngColours->currentText(), "16M");
}

TEST_F(EmailWindowTest, FormatShowsItsOwnQualityListAndExtension)
{
    settings.FilenameTemplate = QStringLiteral("pic");
    auto window = dialog();
    // Shown first, since isVisible() is only true for a window that is shown.
    window->show();
    const struct {
        int format;
        const char *caption; // empty: hidden
        // Pointer to the one quality combo that should be visible for this format; nullptr means
        // all three stay hidden.
        QComboBox *TEmailWindow::*list;
        const char *fileName;
    } cases[] = {
        {Bmp, "", nullptr, "pic.bmp"},
        {Gif, "颜色 :", &TEmailWindow::ComboGifColours, "pic.gif"},
        {Jpg, "品质 :", &TEmailWindow::ComboJpegQuality, "pic.jpg"},
        {Png, "颜色 :", &TEmailWindow::ComboPngColours, "pic.png"},
        {Tif, "", nullptr, "pic.tif"},
        {Pdf, "", nullptr, "pic.pdf"},
    };
    for (const auto &c : cases) {
        window->ComboFormat->setCurrentIndex(c.format);
        // Only the first character is tested, so an empty caption means the quality label must be
        // hidden.
        EXPECT_EQ(window->LabelQuality->isVisible(), *c.caption != 0) << c.format;
        if (*c.caption) {
            EXPECT_EQ(window->LabelQuality->text(), QString::fromUtf8(c.caption));
        }
        // Compares each of the three combos with the row's pointer, so at most one of them is
        // visible at a time.
        for (auto list : {&TEmailWindow::ComboGifColours, &TEmailWindow::ComboJpegQuality,
                          &TEmailWindow::ComboPngColours})
            EXPECT_EQ((window.get()->*list)->isVisible(), list == c.list) << c.format;
        // With FilenameTemplate set to "pic", only the extension changes as the format changes.
        EXPECT_EQ(window->EditFileName->text(), QString::fromUtf8(c.fileName));
        // The size label must follow the attachment that was rebuilt for the new format.
        EXPECT_EQ(window->LabelSize->text(), sizeLabel(window->attachment().size()));
        EXPECT_FALSE(window->Preview->picture().isEmpty());
    }
}

TEST_F(EmailWindowTest, JpegQualityChangesTheAttachmentAndItsSize)
{
    settings.EmailFormat = Jpg;
    settings.JPEGEmailQuality = 7;
    auto window = dialog(TestSupport::patternPicture(400, 300));
    EXPECT_TRUE(window->attachment().isEmpty()); // nothing is built before the dialog shows
    window->show();
    // Built at stored quality index 7; it serves as the reference that index 0 must undercut.
    const QByteArray best = window->attachment();
    const Picture bestPreview = window->Preview->picture();
    window->ComboJpegQuality->setCurrentIndex(0);
    EXPECT_LT(window->attachment().size(), best.size());
    // A PSNR below 40 shows that the preview displays the recompressed picture and not the
    // unchanged picture.
    EXPECT_LT(TestSupport::psnr(bestPreview, window->Preview->picture()), 40.0);
    EXPECT_EQ(window->LabelSize->text(), sizeLabel(window->attachment().size()));
}

TEST_F(EmailWindowTest, StoredIndicesAreValidatedAndChoicesStoredOnClose)
{
    settings.EmailFormat = 9;
    settings.JPEGEmailQuality = 8;
    settings.GIFEmailQuality = -2;
    auto window = dialog();
    // The stored format 9 lies past the six entries, so the combo falls back to index 3, PNG.
    EXPECT_EQ(window->ComboFormat->currentIndex(), 3);
    // Out-of-range quality indices, here 8 for JPEG and -2 for GIF, both fall back to index 6.
    EXPECT_EQ(window->ComboJpegQuality->currentIndex(), 6);
    EXPECT_EQ(window->ComboGifColours->currentIndex(), 6);

    window->show();
    window->ComboFormat->setCurrentIndex(Gif);
    window->ComboGifColours->setCurrentIndex(2);
    window->ComboJpegQuality->setCurrentIndex(1);
    window->ComboPngColours->setCurrentIndex(0);
    // Escape closes the dialog, yet every combo is still written back, including the JPEG and PNG
    // choices although GIF is the current format.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->editedSettings().EmailFormat, Gif);
    EXPECT_EQ(window->editedSettings().GIFEmailQuality, 2);
    EXPECT_EQ(window->editedSettings().JPEGEmailQuality, 1);
    // PNG colour index 0 is stored as PNGEmail16M being false.
    EXPECT_FALSE(window->editedSettings().PNGEmail16M);
}

TEST_F(EmailWindowTest, BlankOrFolderNamesAreRefused)
{
    auto window = dialog();
    window->show();
    // The window has to be active, otherwise the hasFocus check below could never pass.
    QApplication::setActiveWindow(window.get());
    // A name that is blank, empty, contains a folder part, or is ".." must each be refused.
    for (const char *typed : {"   ", "", "sub/pic.png", ".."}) {
        messages.clear();
        // Focus is moved onto Send first, so the hasFocus check proves the dialog moved it back to
        // the file name field.
        window->BntSend->setFocus();
        window->EditFileName->setText(QString::fromUtf8(typed));
        QTest::mouseClick(window->BntSend, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u) << typed;
        EXPECT_EQ(messages[0].icon, QMessageBox::Information);
        EXPECT_EQ(messages[0].text, "无效的文件名");
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->EditFileName->hasFocus()) << typed;
    }
    // Names are checked before the Email folder is made, so a refusal leaves no folder behind.
    EXPECT_FALSE(QDir(emailFolderPath()).exists());
}

TEST_F(EmailWindowTest, EmailFolderThatCannotBeMadeIsReported)
{
    // A file where the folder should be.
    QFile blocker(emailFolderPath().chopped(1));
    // An empty file with the folder's own name makes creating the Email folder fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto window = dialog();
    window->show();
    // The default file name is used, so the failure can only come from making the folder.
    QTest::mouseClick(window->BntSend, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "无法创建 Email 文件夹");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(EmailWindowTest, AttachmentThatCannotBeWrittenIsReported)
{
    // A directory named like the attachment exists, so the Email folder is there but the file
    // cannot be written.
    ASSERT_TRUE(QDir().mkpath(emailFolderPath() + "taken.png"));
    auto window = dialog();
    window->show();
    window->EditFileName->setText(QStringLiteral("taken.png"));
    QTest::mouseClick(window->BntSend, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "准备附件失败");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(EmailWindowTest, FailedHandOffReportsItsTextAndKeepsTheAttachment)
{
    auto window = dialog();
    // A launcher path that does not exist makes the hand-off fail after the attachment has already
    // been saved.
    window->mail.program = QStringLiteral("/nonexistent/xdg-email");
    window->show();
    // The padded name is saved as "shot.png", so surrounding spaces are trimmed.
    window->EditFileName->setText(QStringLiteral("  shot.png "));
    QTest::mouseClick(window->BntSend, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[0].text, "发送图象时发生错误: 不支持");
    // Unlike the earlier failures, a failed hand-off closes the dialog and leaves it rejected.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    QFile file(emailFolderPath() + "shot.png");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file holds exactly the bytes of the attachment the dialog built.
    EXPECT_EQ(file.readAll(), window->attachment());
}

TEST_F(EmailWindowTest, PreviewCursorScrollingAndWheel)
{
    auto window = dialog(TestSupport::patternPicture(60, 40));
    window->show();
    EmailPreview *preview = window->Preview;
    // A 60×40 picture fits, so there is nothing to drag and the cursor stays an arrow.
    EXPECT_TRUE(preview->pictureFits());
    EXPECT_EQ(preview->cursor().shape(), Qt::ArrowCursor);

    preview->setPicture(TestSupport::patternPicture(1500, 1200));
    EXPECT_FALSE(preview->pictureFits());
    EXPECT_EQ(preview->cursor().shape(), Qt::OpenHandCursor);

    // One notch down, an angle delta of -120, moves the view origin 100 pixels down.
    QWheelEvent down(QPointF(10, 10), preview->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &down);
    EXPECT_EQ(preview->viewOrigin(), QPoint(0, 100));
    QWheelEvent up(QPointF(10, 10), preview->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &up);
    // Two notches up from 100 would reach -100, but the origin stops at 0.
    QApplication::sendEvent(preview, &up);
    EXPECT_EQ(preview->viewOrigin(), QPoint(0, 0));

    // Pressing on a picture that does not fit turns the cursor into a closed hand.
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(preview->cursor().shape(), Qt::ClosedHandCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 170), preview->mapToGlobal(QPointF(150, 170)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &move);
    // The pointer moved by (-50, -30), so the origin moves by (50, 30), and the picture follows
    // the drag.
    EXPECT_EQ(preview->viewOrigin(), QPoint(50, 30));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(150, 170));
    EXPECT_EQ(preview->cursor().shape(), Qt::OpenHandCursor);
}

} // namespace
