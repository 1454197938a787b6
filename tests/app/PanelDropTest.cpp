// Files dropped on the panel and the panel's "在编辑器中打开文件" command, on the in-memory desktop.
#include "PanelFixture.h"

#include "editor/TMainWin.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"
#include "viewer/TFullScreenPreview.h"
#include "viewer/ViewerInfoPanel.h"

#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTest>

namespace {

class PanelDrop : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The default locale is fixed before the app is created, so any text the app formats
        // through QLocale does not depend on the machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        app = std::make_unique<QuorbelApp>(startup(), services());
        // Messages are collected here instead of being shown in a box, so the tests can count them
        // and compare their text.
        panel().informationMessage = [this](QWidget *, const QString &text) { messages.append(text); };
        // Replaces the modal viewer with a recorder. Info-panel fields 0, 3 and 4 are the name,
        // size and date that the first test compares. Panel visibility and the busy flag are taken
        // while the viewer is "open".
        panel().showViewerModal = [this](TFullScreenPreview &viewer) {
            shown.append(
                {viewer.picture().size(), viewer.infoPanel().fileValue(0), viewer.infoPanel().fileValue(3),
                    viewer.infoPanel().fileValue(4), panel().isVisible(), app->busy().isBusy()});
        };
        app->controller().showEditorModal = [this](TMainWin &editor) {
            // An editor entry fills only the picture and the file name. Size and date stay empty.
            shown.append(
                {editor.document().picture().size(), QFileInfo(editor.document().FileName).fileName(), {}, {},
                    panel().isVisible(), app->busy().isBusy()});
            // A hotkey while the editor is open brings it forward with the refusal.
            app->controller().hotkeyPressed(1);
            // Running the capture timer at once makes the refused hotkey be handled while the
            // editor is still open. This gives the single refusal that the editor test expects.
            app->controller().CaptureTimerTimer();
        };
        app->controller().showRefusal = [this](QWidget *editor, const QString &text) {
            refusals.append({editor, text});
        };
        ASSERT_TRUE(panel().isVisible());
    }

    TMainPanel &panel() { return app->panel(); }

    // Writes a PNG test pattern of the given size under the temporary root. A nonzero age moves
    // the file's modification time back by that many seconds. With 3600, for example, the file is
    // an hour old, and it then opens from disk without a copy.
    QString picture(const char *name, int width, int height, qint64 ageSeconds = 0)
    {
        const QString file = path(QString::fromLatin1(name));
        FormatParams params;
        params.fileType = FileType::Png;
        EXPECT_TRUE(Codecs::writeFile(file, TestSupport::patternPicture(width, height), params).ok());
        if (ageSeconds) {
            QFile handle(file);
            EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
            EXPECT_TRUE(handle.setFileTime(
                QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        return file;
    }

    // Drops the files and waits until the opened window has closed again.
    void drop(const QStringList &files)
    {
        panel().DropFileTargetDrop(files);
        // The wait ends only when the app is no longer busy and the pending drop name is cleared,
        // that is, once the queued open has run and the window has closed. The timeout is 10 s.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !app->busy().isBusy() && panel().DroppedFile().DroppedFileName.isEmpty(); }, 10000));
    }

    // One entry is recorded for each viewer or editor shown, in the order they appeared.
    struct Shown {
        QSize picture;
        QString name;
        QString size;
        QString date;
        bool panelVisible;
        bool busy;
    };
    std::unique_ptr<QuorbelApp> app;
    QList<Shown> shown;
    QStringList messages;
    QList<std::pair<QWidget *, QString>> refusals;
};

TEST_F(PanelDrop, RecentFileOpensInTheViewerFromItsCopyWithTheCopysSizeAndDate)
{
    app->settings().DropToFullScreenViewer = true;
    const QString first = picture("first.png", 320, 240);
    const QString second = picture("second.png", 50, 50);
    const QFileInfo info(first);
    // Only the first of the three files is acted on. The third file does not even exist.
    panel().DropFileTargetDrop({first, second, path(QStringLiteral("third.png"))});
    // The snapshot is taken at the drop, before the 50 ms timer opens it.
    ASSERT_TRUE(panel().DroppedFile().DroppedFileCopy.has_value());
    EXPECT_EQ(panel().DroppedFile().DroppedFileSize, info.size());
    // The file goes away: the viewer still shows it, from the copy.
    QFile::remove(first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->busy().isBusy(); }, 10000));
    // The busy check waits for the viewer hook to return and the app to go idle, so a second open
    // would have been recorded before this check.
    ASSERT_EQ(shown.size(), 1) << "only the first file opens";
    EXPECT_EQ(shown[0].picture, QSize(320, 240));
    EXPECT_EQ(shown[0].name, QStringLiteral("first.png"));
    // The viewer rounds the size up to whole KB. For example, 1500 bytes gives (1500 + 1023) /
    // 1024 = 2, which is "2KB".
    EXPECT_EQ(shown[0].size, QStringLiteral("%1KB").arg((info.size() + 1023) / 1024));
    EXPECT_EQ(shown[0].date, info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The panel is hidden while the viewer is up and shows again afterwards.
    EXPECT_FALSE(shown[0].panelVisible);
    EXPECT_TRUE(shown[0].busy);
    EXPECT_TRUE(panel().isVisible());
    // The copy made at the drop is released once the viewer has closed.
    EXPECT_FALSE(panel().DroppedFile().DroppedFileCopy.has_value());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PanelDrop, OlderFileOpensFromDiskWithoutACopy)
{
    app->settings().DropToFullScreenViewer = true;
    const QString old = picture("old.png", 64, 48, 3600);
    panel().DropFileTargetDrop({old});
    EXPECT_FALSE(panel().DroppedFile().DroppedFileCopy.has_value());
    EXPECT_EQ(panel().DroppedFile().DroppedFileName, old);
    // An empty drop is used here only for its wait. The file queued by the drop above is the one
    // the viewer is expected to show.
    drop({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(shown[0].picture, QSize(64, 48));
    EXPECT_EQ(shown[0].date, QFileInfo(old).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

TEST_F(PanelDrop, EditorSettingOpensTheEditorAndRefusesHotkeysMeanwhile)
{
    app->settings().DropToFullScreenViewer = false;
    drop({picture("edit-me.png", 90, 70)});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].picture, QSize(90, 70));
    EXPECT_EQ(shown[0].name, QStringLiteral("edit-me.png"));
    EXPECT_TRUE(shown[0].busy);
    // The only refusal comes from the hotkey pressed inside the editor hook. It is addressed to
    // the editor window, which is therefore not null.
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_NE(refusals[0].first, nullptr);
    EXPECT_EQ(refusals[0].second, CaptureController::refusalMessage());
    // No editor is left registered once its modal call has returned.
    EXPECT_EQ(app->controller().CaptureEditor(), nullptr);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(PanelDrop, TextFileGivesTheMessageOfTheViewerOrTheEditor)
{
    const QString text = path(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    file.close();
    // The same unreadable file is dropped under both settings, and each gives its own single
    // message and opens nothing.
    for (const bool viewer : {true, false}) {
        messages.clear();
        app->settings().DropToFullScreenViewer = viewer;
        drop({text});
        ASSERT_EQ(messages.size(), 1) << viewer;
        EXPECT_EQ(messages[0],
            viewer ? TMainPanel::viewerUnrecognisedMessage() : TMainPanel::editorUnrecognisedMessage());
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_TRUE(panel().isVisible());
        EXPECT_FALSE(app->busy().isBusy());
    }
    EXPECT_EQ(TMainPanel::viewerUnrecognisedMessage(),
        QStringLiteral("无法识别的格式!\n如果此图象是从  Web 浏览器中拖入的，请确定下载进程是已完成的。"));
}

TEST_F(PanelDrop, DragFeedbackLooksAtTheFirstFileOnly)
{
    const QString present = picture("here.png", 8, 8);
    const QString missing = path(QStringLiteral("missing.png"));
    EXPECT_TRUE(panel().DropFileTargetEnter({present, missing}));
    EXPECT_TRUE(panel().DropFileTargetDragOver({present, missing}));
    // Drag feedback depends on whether the first file exists, whatever the later files are.
    EXPECT_FALSE(panel().DropFileTargetEnter({missing, present}));
    EXPECT_FALSE(panel().DropFileTargetDragOver({missing, present}));
    panel().DropFileTargetDrop({missing, present});
    EXPECT_TRUE(panel().DroppedFile().DroppedFileName.isEmpty());
    // The 100 ms wait is longer than the 50 ms open timer, so any open that had been queued would
    // have started by now.
    QTest::qWait(100);
    EXPECT_FALSE(app->busy().isBusy());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PanelDrop, OpenFileCommandOpensTheChosenFileInTheEditor)
{
    EXPECT_TRUE(panel().Menus().OpenFileMenu->isEnabled());
    EXPECT_TRUE(panel().Menus().OpenFile1->isEnabled());
    const QString chosen = picture("chosen.png", 120, 30);
    const QString text = path(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    file.close();
    // The cases are a picture, a cancelled dialog (empty answer) and a file that is not a picture.
    const struct {
        QString answer;
        int shownCount;
        QStringList messages;
    } cases[] = {
        {chosen, 1, {}},
        {QString(), 0, {}},
        {text, 0, {TMainPanel::editorUnrecognisedMessage()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        shown.clear();
        messages.clear();
        bool busyInDialog = false;
        // Replaces the file dialog. It returns the case's answer and records whether the app was
        // already busy while the dialog was up.
        panel().runOpenDialog = [&](QFileDialog &) {
            busyInDialog = app->busy().isBusy();
            return c.answer;
        };
        // The checks follow straight after trigger with no wait, so the dialog, any editor and any
        // message are all done before it returns.
        panel().Menus().OpenFileMenu->trigger();
        EXPECT_TRUE(busyInDialog);
        ASSERT_EQ(shown.size(), c.shownCount);
        if (c.shownCount) {
            EXPECT_EQ(shown[0].picture, QSize(120, 30));
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_FALSE(app->busy().isBusy());
        EXPECT_TRUE(panel().isVisible());
        EXPECT_EQ(app->controller().CaptureEditor(), nullptr);
    }
}

} // namespace
