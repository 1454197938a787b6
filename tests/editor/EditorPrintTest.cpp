/*
 * Tests the picture the editor's print command sends and the command's behaviour when no print
 * server can be reached. The static initializer points the print system at a socket path that does
 * not exist before any test runs. The fixture loads a 40 × 30 blue picture with 200 × 100 dpi;
 * editorPrintPicture is checked directly, and the wired command is run with onNextModal answering
 * the message box it shows.
 */
#include "editor/EditorPrint.h"
#include "common/BusyFlag.h"
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// No print server: the print system is pointed at a socket that does not exist.
const bool noPrintServer = [] {
    // The process id puts the socket path in a folder of its own for each run.
    qputenv("CUPS_SERVER", QDir::temp().filePath(QStringLiteral("quorbel-no-cups-%1/cups.sock")
                                                     .arg(QCoreApplication::applicationPid()))
                               .toLocal8Bit());
    return true;
}();

class EditorPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Maximized = false;
        editor = std::make_unique<TMainWin>(settings);
        Picture picture(40, 30);
        picture.mutableImage().fill(qRgb(10, 120, 230));
        picture.setDpi(200, 100);
        editor->loadPicture(picture);
    }

    TProgramSettings settings;
    BusyFlag busy;
    std::unique_ptr<TMainWin> editor;
};

} // namespace

// Without a selection the whole picture is printed, with both resolutions kept.
TEST_F(EditorPrint, PrintsTheWholePictureWithBothResolutions)
{
    const Picture printed = editorPrintPicture(*editor);
    EXPECT_EQ(editor->document().picture(), printed);
    EXPECT_EQ(200, printed.dpiX());
    EXPECT_EQ(100, printed.dpiY());
}

// Outside the ellipse the printed picture is white, where the e-mail picture uses the view's
// background; the 20 × 20 box and both resolutions are kept.
TEST_F(EditorPrint, PrintsTheSelectionWhiteOutsideItsShape)
{
    editor->document().setSelection(Selection::ellipse(QRect(10, 5, 20, 20)));
    const Picture printed = editorPrintPicture(*editor);
    EXPECT_EQ(QSize(20, 20), printed.size());
    EXPECT_EQ(qRgb(255, 255, 255), printed.image().pixel(0, 0));
    EXPECT_EQ(qRgb(10, 120, 230), printed.image().pixel(10, 10));
    EXPECT_EQ(200, printed.dpiX());
    EXPECT_EQ(100, printed.dpiY());
}

// The command is enabled once wired, even with no printer; running it shows a critical message
// box, returns false, sets DialogShowing only while the box is open and never leaves the busy flag
// set.
TEST_F(EditorPrint, WithoutAPrinterTheCommandSaysSo)
{
    wireEditorPrint(*editor, settings, busy, QRect());
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    EXPECT_TRUE(editor->commandAction(EditorCommand::Print)->isEnabled());
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool dialogShowing = false;
    onNextModal([&](QWidget *modal) {
        dialogShowing = editor->DialogShowing;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    }, editor.get());
    EXPECT_FALSE(editor->frame().runCommand(EditorCommand::Print));
    EXPECT_EQ("未找到打印机 !", text);
    EXPECT_EQ(QMessageBox::Critical, icon);
    EXPECT_TRUE(dialogShowing);
    EXPECT_FALSE(editor->DialogShowing);
    EXPECT_FALSE(busy.isBusy());
}
