// The editor's print command against the private CUPS server of scripts/with-cups.sh.

#include "PdfProbe.h"

#include "common/BusyFlag.h"
#include "editor/EditorPrint.h"
#include "editor/TMainWin.h"
#include "output/TPrintWindow.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Lists the job-*.pdf files in the output folder named by the environment variable, so a new job
// shows up as a name missing from an earlier listing.
QStringList finishedJobs()
{
    return QDir(qEnvironmentVariable("QUORBEL_PRINT_OUTPUT")).entryList({"job-*.pdf"}, QDir::Files);
}

class EditorPrintCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is only set under the script that starts the private print server, so the
        // test stops at once without it.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUORBEL_PRINT_OUTPUT")) << "run under scripts/with-cups.sh";
        settings.Maximized = false;
        settings.ShowPrintSetup = false;
        settings.Print_Size = 1;
        editor = std::make_unique<TMainWin>(settings);
        Picture picture(300, 200);
        picture.mutableImage().fill(qRgb(10, 120, 230));
        editor->loadPicture(picture);
    }

    TProgramSettings settings;
    BusyFlag busy;
    std::unique_ptr<TMainWin> editor;
};

} // namespace

// Cancelling makes the command return false; the busy flag is set while the dialog is open and
// cleared afterwards, the dialog's parent is the editor, and it is given the 100 × 60 selection.
TEST_F(EditorPrintCups, TheEditorsCommandOpensTheDialogOnTheSelection)
{
    wireEditorPrint(*editor, settings, busy, QRect());
    editor->document().setSelection(Selection::rectangle(QRect(50, 40, 100, 60)));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    bool busyWhileOpen = false;
    QWidget *dialogParent = editor.get();
    QSize dialogPicture;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TPrintWindow *>(modal);
        ASSERT_NE(nullptr, dialog);
        busyWhileOpen = busy.isBusy();
        dialogParent = dialog->parentWidget();
        dialogPicture = dialog->picture().size();
        dialog->BntCancel->click();
    }, editor.get());
    EXPECT_FALSE(editor->frame().runCommand(EditorCommand::Print));
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_EQ(editor.get(), dialogParent);
    EXPECT_EQ(QSize(100, 60), dialogPicture);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_FALSE(editor->DialogShowing);
}

// runEditorPrint is called on an editor that was never shown, with a busy flag the caller already
// set.
TEST_F(EditorPrintCups, ThePanelsPrinterDestinationPrintsFromTheHiddenEditor)
{
    busy.setBusy(true);
    const QStringList before = finishedJobs();
    const QRect panelMonitor(0, 0, 1000, 700);
    QWidget *dialogParent = editor.get();
    QPoint dialogPos;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TPrintWindow *>(modal);
        ASSERT_NE(nullptr, dialog);
        dialogParent = dialog->parentWidget();
        dialogPos = dialog->pos();
        dialog->BntPrint->click();
    });
    // The dialog is parented to nothing and placed from the panel's 1000 × 700 monitor rectangle
    // instead of the editor.
    EXPECT_TRUE(runEditorPrint(*editor, settings, busy, panelMonitor, true));
    // Its own window on the taskbar, centred on the panel's monitor.
    EXPECT_EQ(nullptr, dialogParent);
    EXPECT_EQ(QPoint(162, 186), dialogPos);
    // A busy flag the caller set before the call is still set after it.
    EXPECT_TRUE(busy.isBusy());

    QString pdf;
    // Polls every 50 ms for up to 30 s for a job file that was not listed before the print.
    for (QDeadlineTimer deadline(30000); pdf.isEmpty() && !deadline.hasExpired(); QTest::qWait(50)) {
        for (const QString &name : finishedJobs()) {
            if (!before.contains(name))
                pdf = QDir(qEnvironmentVariable("QUORBEL_PRINT_OUTPUT")).filePath(name);
        }
    }
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(1, pages->size());
    ASSERT_EQ(1, pages->at(0).images.size());
    // With no selection the page carries the whole 300 × 200 picture at its own pixel size.
    EXPECT_EQ(QSize(300, 200), pages->at(0).images[0].pixels);
}
