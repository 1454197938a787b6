// The editor's open and save commands, driven through the editor window and the real save
// dialog (the dialog is not run modally: the test types a name and accepts it).
#include "common/BusyFlag.h"
#include "editor/EditorFileCommands.h"
#include "editor/SaveRules.h"
#include "editor/TMainWin.h"
#include "editor/TSaveImageDialog.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using TestSupport::patternPicture;

// Readable QStrings in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `ASSERT_TRUE` in a void helper only leaves this helper; the calling test keeps running after a
// failed open.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts distinct opaque colours: alpha is forced to full, so pixels that differ only in alpha
// count once.
int distinctColours(const Picture &picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *row = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(row[x] | 0xff000000u);
    }
    return int(colours.size());
}

// What the save dialog showed when it ran.
struct DialogSeen {
    bool ran = false;
    QString title;
    QString proposedName; // the name box
    QString folder;
    QStringList filters;
    // A copy of the format parameters attached to the dialog when it opened, before any option
    // change.
    FormatParams params;
    // Whether the `BusyFlag` was set while the dialog was showing.
    bool busy = false;
    // The editor's `DialogShowing` flag as seen from inside the dialog.
    bool dialogShowing = false;
};

// Each test gets a fresh temporary folder, settings whose last save folder is that folder, the
// template `Shot###` with serial 1 and automatic closing off. It also gets an editor on a 64x48
// pattern. The dialog and message hooks record into the fields below, so no window blocks.
class SaveCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters: tests compare `lastSaveAsPath` against the folder path plus
        // `/`.
        settings.lastSaveAsPath = dir.path() + QLatin1Char('/');
        settings.AutoCloseEditor = false;
        settings.FilenameTemplate = QStringLiteral("Shot###");
        settings.AutoSerial = 1;
        makeEditor(patternPicture(64, 48));
    }

    // Replaces any earlier editor with a new `TMainWin` and wires a new set of file commands to
    // it, so tests call this again to start over. The recorded fields (`seen`, `typed`, `infos`
    // and the rest) are not reset here.
    void makeEditor(const Picture &picture)
    {
        win = std::make_unique<TMainWin>(settings);
        win->loadPicture(picture);
        files = &wireEditorFiles(*win, settings, busy);
        files->informationMessage = [this](const QString &text) { infos << text; };
        files->errorMessage = [this](const QString &text) { errors << text; };
        files->openSettingsDialog = [this] { ++settingsDialogs; };
        files->openFolder = [this](const QString &folder) { openedFolders << folder; };
        files->loadCustomCursors = [this] { ++cursorLoads; };
        // Records what the dialog shows, then installs a `confirmOverwrite` that fails the test.
        // Only after that does it run `inDialog`, so a test can replace that answer. The order
        // matters: installing it after `inDialog` would override the test's choice.
        files->runSaveDialog = [this](TSaveImageDialog &dialog) {
            seen.ran = true;
            seen.title = dialog.windowTitle();
            seen.proposedName = dialog.fileNameEdit()->text();
            seen.folder = dialog.directory().absolutePath();
            seen.filters = dialog.nameFilters();
            seen.params = *dialog.attachedParams();
            seen.busy = busy.isBusy();
            seen.dialogShowing = win->DialogShowing;
            // No test may block on a real message box.
            dialog.confirmOverwrite = [](const QString &path) {
                ADD_FAILURE() << "unexpected overwrite question for " << path.toStdString();
                return false;
            };
            if (inDialog)
                inDialog(dialog);
            // `typed` set by `clear()` is null, so clearing it is how a test cancels the next
            // dialog.
            if (typed.isNull())
                return false; // Cancel
            dialog.fileNameEdit()->setText(typed);
            dialog.accept();
            // `accept()` does not always accept. When `confirmOverwrite` answers no, the result
            // stays rejected and the save command sees a cancel.
            return dialog.result() == QDialog::Accepted;
        };
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Makes one edit so the document has an undo step.
    void edit()
    {
        // Changes pixel (0, 0) and reports that 1x1 area as edited, which leaves exactly one undo
        // step.
        win->document().edit([](Picture &p) { p.row(0)[0] = qRgb(1, 2, 3); }, QRegion(0, 0, 1, 1));
        ASSERT_TRUE(win->document().canUndo());
    }

    QTemporaryDir dir;
    TProgramSettings settings;
    BusyFlag busy;
    std::unique_ptr<TMainWin> win;
    EditorFileCommands *files = nullptr;
    DialogSeen seen;
    QString typed; // the name the dialog accepts; null: the dialog is cancelled
    // Runs inside the dialog before the name is typed; it can pick a filter, replace
    // `confirmOverwrite` or open the options.
    std::function<void(TSaveImageDialog &)> inDialog;
    QStringList infos;
    QStringList errors;
    QStringList openedFolders;
    int settingsDialogs = 0;
    int cursorLoads = 0;
};

// Collects the messages of one log category while it lives.
class LogCapture {
public:
    // Qt takes a plain function pointer as message handler, so the category and messages live in
    // static members. That means only one capture can be active at a time, and constructing one
    // clears what an earlier one collected.
    explicit LogCapture(const char *category)
    {
        s_category = category;
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Restores whatever handler was installed before, so output outside the capture's lifetime
    // goes back to normal.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories are dropped, not passed on to the previous handler, while a
        // capture is alive.
        if (context.category && std::strcmp(context.category, s_category) == 0)
            s_messages << message;
    }

    static inline const char *s_category = nullptr;
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// The save list has eleven entries in a fixed order: the tests below pick filters by index in this
// list, e.g. 2 is JPEG and 6 is PNG. The open list has thirteen entries, the first of which
// gathers all sixteen patterns.
TEST(SaveFilters, ElevenSaveEntriesAndTheOpenList)
{
    const QStringList save = SaveRules::dialogFilters(SaveRules::saveFilter());
    const QStringList expected {
        QStringLiteral("BMP 格式 (*.bmp)"),
        QStringLiteral("GIF 格式 (*.gif)"),
        QStringLiteral("JPEG 格式 (*.jpg)"),
        QStringLiteral("JPEG2000 (*.jp2)"),
        QStringLiteral("JPEG2000 编码流 (*.j2k)"),
        QStringLiteral("PCX 格式 (*.pcx)"),
        QStringLiteral("PNG 格式 (*.png)"),
        QStringLiteral("PPM 格式 (*.ppm)"),
        QStringLiteral("TGA 格式 (*.tga)"),
        QStringLiteral("TIFF 格式 (*.tif *.tiff)"),
        QStringLiteral("Adobe PDF 格式 (*.pdf)"),
    };
    EXPECT_EQ(save, expected);

    const QList<SaveRules::NameFilter> open = SaveRules::parseFilter(SaveRules::openFilter());
    ASSERT_EQ(open.size(), 13);
    EXPECT_EQ(open[0].description, QStringLiteral("所有格式"));
    EXPECT_EQ(open[0].patterns.size(), 16);
    EXPECT_TRUE(open[0].dialogFilter().startsWith(QStringLiteral("所有格式 (*.jpg *.jpe *.jpeg *.bmp")));
    EXPECT_EQ(open[5].dialogFilter(), QStringLiteral("JPEG 格式 (*.jpg *.jpeg *.jpe)"));
    EXPECT_EQ(open.last().dialogFilter(), QStringLiteral("WMF 格式 (*.wmf)"));
}

// A remembered extension is proposed with its case kept, while an unknown one such as `.xyz` is
// replaced by `.jpg` and stored back. `AutoSerial` 7 fills `###` as `007`.
TEST_F(SaveCommands, CaptureProposesTheTemplateNameWithTheRemembeRedExtension)
{
    const struct {
        const char *newImageSaveFormat;
        const char *proposedEnd;
        const char *stored;
    } cases[] = {
        {".png", ".png", ".png"},
        {".PNG", ".PNG", ".PNG"},
        {".xyz", ".jpg", ".jpg"},
        {".JPEG", ".JPEG", ".JPEG"},
    };
    for (const auto &c : cases) {
        seen = {};
        settings.NewImageSaveFormat = QString::fromUtf8(c.newImageSaveFormat);
        settings.AutoSerial = 7;
        // `typed` is still null here, so every dialog in this loop is cancelled.
        EXPECT_FALSE(files->SaveAs(SaveSender::Editor)); // cancelled
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.title, QStringLiteral("另存为"));
        EXPECT_EQ(seen.proposedName, QStringLiteral("Shot007") + QString::fromUtf8(c.proposedEnd));
        EXPECT_EQ(QDir(seen.folder), QDir(dir.path()));
        EXPECT_EQ(settings.NewImageSaveFormat, QString::fromUtf8(c.stored));
        EXPECT_EQ(seen.filters.size(), 11);
    }
    // A cancelled dialog saves and remembers nothing.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(settings.lastSaveAsPath, dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(errors.isEmpty());

    // Without a usable last folder the home folder is proposed.
    settings.lastSaveAsPath = dir.filePath(QStringLiteral("gone"));
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(QDir(seen.folder), QDir::home());
}

TEST_F(SaveCommands, TemplateNameSkipsExistingFilesInTheDialogButNotForASelection)
{
    // With `Shot001.png` and `Shot002.png` present, the dialog proposes `Shot003.png` and moves
    // `AutoSerial` past it to 4. For a selection, existing files are not skipped: serial 1 gives
    // `Shot001.png` and becomes 2.
    writeBytes(path(QStringLiteral("Shot001.png")), "x");
    writeBytes(path(QStringLiteral("Shot002.png")), "x");
    settings.NewImageSaveFormat = QStringLiteral(".png");
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(seen.proposedName, QStringLiteral("Shot003.png"));
    EXPECT_EQ(settings.AutoSerial, 4);

    settings.AutoSerial = 1;
    win->document().setSelection(Selection::rectangle(QRect(2, 2, 10, 10)));
    files->SaveSelectionAs();
    EXPECT_EQ(seen.title, QStringLiteral("选定另存为"));
    EXPECT_EQ(seen.proposedName, QStringLiteral("Shot001.png"));
    EXPECT_EQ(settings.AutoSerial, 2);
}

// With `PNG16M` off, the PNG preset is 8 bits in one sample per pixel. Choosing the first colour
// entry in the options switches to true colour, so the written file has three samples per pixel
// and `PNG16M` is turned on.
TEST_F(SaveCommands, PngPresetFollowsPNG16MAndIsStoredAfterASave)
{
    settings.NewImageSaveFormat = QStringLiteral(".png");
    settings.PNG16M = false;
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(seen.params.bitsPerSample, 8);
    EXPECT_EQ(seen.params.samplesPerPixel, 1);

    // The user picks true colour in the options: the next capture starts from it.
    inDialog = [](TSaveImageDialog &dialog) {
        dialog.runOptions = [](TSaveOptionsDialog &options) {
            EXPECT_EQ(options.type(), FileType::Png);
            options.coloursBox()->setCurrentIndex(0);
            return true;
        };
        dialog.openOptions();
    };
    typed = path(QStringLiteral("true.png"));
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_TRUE(settings.PNG16M);
    const Result<LoadedPicture> stored = Codecs::readFile(typed);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->params.samplesPerPixel, 3);
}

// Three stages: a stored quality of 5 is reset to 90 when the dialog is prepared. A JPEG's own
// estimated quality (75) is preset when it is saved again, without touching `JPEGQuality`. A
// quality changed in the options (80) is both stored and written.
TEST_F(SaveCommands, JpegQualityCorrectedEstimatedFromTheFileAndRemembered)
{
    // A stored quality of 5 is corrected when the next dialog is prepared, even if it is cancelled.
    settings.JPEGQuality = 5;
    settings.NewImageSaveFormat = QStringLiteral(".jpg");
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(settings.JPEGQuality, 90);
    EXPECT_EQ(seen.params.jpegQuality, 90);

    // A JPEG written at quality 75, opened and saved again untouched, leaves JPEGQuality alone.
    FormatParams q75;
    q75.fileType = FileType::Jpeg;
    q75.jpegQuality = 75;
    const QString original = path(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(Codecs::writeFile(original, patternPicture(80, 60), q75).ok());
    ASSERT_TRUE(files->OpenImageFile(original).ok());
    settings.JPEGQuality = 90;
    typed = original;
    // Saving over the opened file itself, so the overwrite question is answered yes.
    inDialog
        = [](TSaveImageDialog &dialog) { dialog.confirmOverwrite = [](const QString &) { return true; }; };
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_EQ(seen.proposedName, QStringLiteral("photo.jpg"));
    EXPECT_EQ(seen.params.jpegQuality, 75);
    EXPECT_EQ(settings.JPEGQuality, 90);

    // Changing it to 80 in the options stores 80.
    inDialog = [](TSaveImageDialog &dialog) {
        dialog.confirmOverwrite = [](const QString &) { return true; };
        dialog.runOptions = [](TSaveOptionsDialog &options) {
            EXPECT_EQ(options.jpegQualityBox()->value(), 75);
            EXPECT_EQ(options.originalQualityText(), QStringLiteral("原始 JPEG 品质: 75"));
            options.jpegQualityBox()->setValue(80);
            return true;
        };
        dialog.openOptions();
    };
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_EQ(settings.JPEGQuality, 80);
    EXPECT_EQ(Codecs::estimateJpegQuality(fileBytes(original)), 80);
}

// After two edits, a JPEG save replaces the shown picture by what was actually stored, so it
// differs from the pre-save picture. It also clears undo and redo, takes the new name into the
// title and remembers `.JPEG` with its case. The busy flag and `DialogShowing` are set only while
// the dialog runs, and cursors are reloaded once.
TEST_F(SaveCommands, InteractiveJpegSaveShowsTheStoredPictureAndCannotBeUndone)
{
    edit();
    edit();
    const Picture before = win->document().picture();
    typed = path(QStringLiteral("shot.JPEG"));
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_TRUE(seen.busy);
    EXPECT_TRUE(seen.dialogShowing);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_FALSE(win->DialogShowing);

    const Result<LoadedPicture> stored = Codecs::readFile(typed);
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(TestSupport::picturesMatch(stored->picture, win->document().picture()));
    // The pixels now shown are those read back from the stored file, not the edited ones.
    EXPECT_FALSE(TestSupport::picturesMatch(before, win->document().picture()));
    EXPECT_FALSE(win->document().canUndo());
    EXPECT_FALSE(win->document().canRedo());
    EXPECT_EQ(win->document().FileName, typed);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("shot.JPEG - Quorbel 编辑器"));
    EXPECT_EQ(settings.NewImageSaveFormat, QStringLiteral(".JPEG"));
    EXPECT_EQ(settings.lastSaveAsPath, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(cursorLoads, 1);
    EXPECT_TRUE(errors.isEmpty());

    // The next capture proposes that extension.
    makeEditor(patternPicture(20, 20));
    typed.clear();
    files->SaveAs(SaveSender::Editor);
    EXPECT_TRUE(seen.proposedName.endsWith(QStringLiteral(".JPEG"))) << seen.proposedName.toStdString();
}

TEST_F(SaveCommands, NameWithoutExtensionTakesTheChosenFiltersAndSurroundingBlanksGo)
{
    // Filter 6 is PNG in the save list: the name has its surrounding blanks removed and gets
    // `.png` appended.
    inDialog = [](TSaveImageDialog &dialog) { dialog.selectNameFilter(dialog.nameFilters().at(6)); };
    typed = QStringLiteral("  bare  ");
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("bare.png"))));
    EXPECT_EQ(win->document().FileName, path(QStringLiteral("bare.png")));
}

// The dialog opens on filter 0 even though the proposed name ends in `.png`. A filter picked in a
// cancelled dialog is forgotten, while one picked in a completed save (2, JPEG) is shown again by
// the next dialog.
TEST_F(SaveCommands, FilterIsNotTakenFromTheNameButKeptFromTheLastSave)
{
    settings.NewImageSaveFormat = QStringLiteral(".png");
    QString shownFilter;
    int pick = -1;
    inDialog = [&](TSaveImageDialog &dialog) {
        shownFilter = dialog.selectedNameFilter();
        if (pick >= 0)
            dialog.selectNameFilter(dialog.nameFilters().at(pick));
    };
    files->SaveAs(SaveSender::Editor); // cancelled
    EXPECT_EQ(shownFilter, seen.filters.at(0));
    EXPECT_TRUE(seen.proposedName.endsWith(QStringLiteral(".png")));
    pick = 2;
    files->SaveAs(SaveSender::Editor); // cancelled: not remembered
    pick = -1;
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(shownFilter, seen.filters.at(0));

    pick = 2;
    typed = path(QStringLiteral("kept.jpg"));
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    pick = -1;
    typed.clear();
    files->SaveAs(SaveSender::Editor);
    EXPECT_EQ(shownFilter, seen.filters.at(2));
}

// Answering no leaves the dialog rejected: `SaveAs` fails and the old bytes stay. Answering yes on
// the next call overwrites them.
TEST_F(SaveCommands, OverwriteIsAskedAndNoKeepsTheDialogOpen)
{
    writeBytes(path(QStringLiteral("old.png")), "old");
    QStringList asked;
    bool answer = false;
    inDialog = [&](TSaveImageDialog &dialog) {
        dialog.confirmOverwrite = [&](const QString &p) {
            asked << p;
            return answer;
        };
    };
    typed = path(QStringLiteral("old.png"));
    EXPECT_FALSE(files->SaveAs(SaveSender::Editor));
    EXPECT_EQ(asked, QStringList {typed});
    EXPECT_EQ(fileBytes(typed), QByteArray("old"));
    answer = true;
    EXPECT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_NE(fileBytes(typed), QByteArray("old"));
}

// Only an editor holding a capture closes after an editor save with `AutoCloseEditor` on. An
// editor holding an opened file stays open, and so does one saved through the panel. Each case
// uses new file names (`n`), because an existing name would trigger the failing overwrite
// question.
TEST_F(SaveCommands, SaveClosesAnEditedCaptureButNotAnOpenedFile)
{
    settings.AutoCloseEditor = true;
    const struct {
        bool openedFromFile;
        SaveSender sender;
        bool closes;
    } cases[] = {
        {false, SaveSender::Editor, true}, {true, SaveSender::Editor, false},
        {false, SaveSender::Panel, false}, // the panel's file destination never closes it
    };
    int n = 0;
    for (const auto &c : cases) {
        makeEditor(patternPicture(30, 30));
        if (c.openedFromFile) {
            const QString source = path(QStringLiteral("source%1.png").arg(n));
            ASSERT_TRUE(Codecs::writeFile(source, patternPicture(30, 30), {FileType::Png}).ok());
            ASSERT_TRUE(files->OpenImageFile(source).ok());
        }
        win->show();
        int closed = 0;
        QObject::connect(win.get(), &TMainWin::closed, [&] { ++closed; });
        typed = path(QStringLiteral("saved%1.png").arg(n++));
        ASSERT_TRUE(files->SaveAs(c.sender));
        EXPECT_EQ(closed, c.closes ? 1 : 0);
        EXPECT_EQ(win->isVisible(), !c.closes);
    }
}

TEST_F(SaveCommands, PanelFileDestinationShowsItsOwnDialogForAHiddenEditor)
{
    // Destination 2 sends the panel save through the same dialog, proposing the template name with
    // the remembered `.bmp`.
    settings.CaptureDestination = 2;
    settings.AutoCloseEditor = true;
    settings.NewImageSaveFormat = QStringLiteral(".bmp");
    int closed = 0;
    QObject::connect(win.get(), &TMainWin::closed, [&] { ++closed; });
    QWidget *dialogParent = win.get();
    inDialog = [&](TSaveImageDialog &dialog) { dialogParent = dialog.parentWidget(); };
    typed = path(QStringLiteral("capture.bmp"));
    ASSERT_TRUE(files->SaveAs(SaveSender::Panel));
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.proposedName, QStringLiteral("Shot001.bmp"));
    // Not owned by the hidden editor, so it shows on its own with its own taskbar button.
    EXPECT_EQ(dialogParent, nullptr);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(win->document().FileName, typed);
    EXPECT_TRUE(QFileInfo::exists(typed));
    EXPECT_FALSE(busy.isBusy());
}

// The close question answers Yes, which runs the save dialog. Although the save would itself close
// the editor, `closed` is emitted exactly once.
TEST_F(SaveCommands, SaveFromTheCloseQuestionClosesOnce)
{
    settings.AutoCloseEditor = true;
    win->show();
    edit();
    int closed = 0;
    QObject::connect(win.get(), &TMainWin::closed, [&] { ++closed; });
    win->askSaveBeforeClose = [] { return int(QMessageBox::Yes); };
    typed = path(QStringLiteral("closing.png"));
    win->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(QFileInfo::exists(typed));
}

// A 21x11 ellipse at (10, 5) is written as a 21x11 picture that keeps the 150x120 dpi and has
// white outside the ellipse. The document keeps its title, its empty name, its one undo step and
// its selection, and it stays open despite `AutoCloseEditor`. Only the extension and folder are
// remembered.
TEST_F(SaveCommands, SaveSelectionWritesTheSelectionAndLeavesTheDocumentAlone)
{
    settings.AutoCloseEditor = true;
    Picture picture = patternPicture(64, 48);
    picture.setDpi(150, 120);
    win->loadPicture(picture);
    edit();
    win->document().setSelection(Selection::ellipse(QRect(10, 5, 21, 11)));
    win->show();
    const QString titleBefore = win->windowTitle();
    typed = path(QStringLiteral("part.png"));
    ASSERT_TRUE(files->SaveSelectionAs());
    const Result<LoadedPicture> stored = Codecs::readFile(typed);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->picture.size(), QSize(21, 11));
    EXPECT_EQ(stored->picture.dpiX(), 150);
    EXPECT_EQ(stored->picture.dpiY(), 120);
    // Outside the ellipse the corner is white.
    EXPECT_EQ(stored->picture.constRow(0)[0] | 0xff000000u, qRgb(255, 255, 255));
    EXPECT_EQ(win->windowTitle(), titleBefore);
    EXPECT_TRUE(win->document().FileName.isEmpty());
    EXPECT_EQ(win->document().undoCount(), 1);
    EXPECT_TRUE(win->document().hasSelection());
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(settings.NewImageSaveFormat, QStringLiteral(".png"));
    EXPECT_EQ(settings.lastSaveAsPath, dir.path() + QLatin1Char('/'));

    // Without a selection the command is not offered.
    win->document().deselect();
    // Enabling is recomputed on request, so it is refreshed after the deselect before the action
    // is checked.
    win->frame().refreshEnabling();
    EXPECT_FALSE(win->commandAction(EditorCommand::SaveSelectionAs)->isEnabled());
}

TEST_F(SaveCommands, EmptyPictureIsNotSaved)
{
    // A 1x1 picture counts as empty: an information message appears, and neither the dialog nor
    // the cursor reload runs.
    win->loadPicture(Picture(1, 1));
    EXPECT_FALSE(files->SaveAs(SaveSender::Editor));
    EXPECT_EQ(infos, QStringList {EditorFileCommands::emptyPictureMessage()});
    EXPECT_FALSE(seen.ran);
    EXPECT_EQ(cursorLoads, 0);
}

// Opens a saved PNG and edits it, then tries two targets that fail at different stages. After each
// failure the name, title and undo step are unchanged, the busy flag is clear, cursors are not
// reloaded and no target file exists.
TEST_F(SaveCommands, FailedWriteKeepsNameTitleAndUndoSteps)
{
    // Tests run as root, which ignores folder permissions; a folder that is really a file fails
    // for everyone. An extension without a writer fails in the writer instead.
    writeBytes(path(QStringLiteral("notafolder")), "file");
    const QString original = path(QStringLiteral("kept.png"));
    ASSERT_TRUE(Codecs::writeFile(original, patternPicture(64, 48), {FileType::Png}).ok());
    ASSERT_TRUE(files->OpenImageFile(original).ok());
    edit();
    const QString title = win->windowTitle();
    for (const QString &target :
        {path(QStringLiteral("notafolder/shot.png")), path(QStringLiteral("shot.xyz"))}) {
        errors.clear();
        cursorLoads = 0;
        typed = target;
        EXPECT_FALSE(files->SaveAs(SaveSender::Editor));
        EXPECT_EQ(errors, QStringList {EditorFileCommands::writeErrorMessage()});
        EXPECT_EQ(win->document().FileName, original);
        EXPECT_EQ(win->windowTitle(), title);
        EXPECT_EQ(win->document().undoCount(), 1);
        EXPECT_FALSE(busy.isBusy());
        EXPECT_EQ(cursorLoads, 0);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// Behind the fixed user message, each failure logs one `quorbel.editor` message naming the path
// and the cause: the system text for `ENOTDIR`, or "no picture format" for `.xyz`.
TEST_F(SaveCommands, FailedWriteLogsWhatWentWrongBehindTheFixedMessage)
{
    writeBytes(path(QStringLiteral("notafolder")), "file");
    const struct {
        QString target;
        QString reason;
    } cases[] = {
        {path(QStringLiteral("notafolder/shot.png")), QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {path(QStringLiteral("shot.xyz")), QStringLiteral("no picture format")},
    };
    for (const auto &c : cases) {
        errors.clear();
        typed = c.target;
        // Built inside the loop so each case starts with an empty list and the handler is restored
        // at the end of each pass.
        const LogCapture log("quorbel.editor");
        EXPECT_FALSE(files->SaveAs(SaveSender::Editor));
        EXPECT_EQ(errors, QStringList {EditorFileCommands::writeErrorMessage()});
        ASSERT_EQ(log.messages().size(), 1) << c.target.toStdString();
        EXPECT_TRUE(log.messages().first().contains(c.target)) << log.messages().first().toStdString();
        EXPECT_TRUE(log.messages().first().contains(c.reason)) << log.messages().first().toStdString();
    }
}

// Starting from an unsaved capture, a 600x400 picture is large enough to pass a 4096-byte
// file-size limit partway through the write. After the failure, the earlier bytes are intact, no
// other file (hidden ones included) is left in the folder, and the document still has no name and
// one undo step.
TEST_F(SaveCommands, WriteThatFailsHalfWayLeavesTheReplacedFileWhole)
{
    const QString target = path(QStringLiteral("precious.png"));
    writeBytes(target, "the earlier picture");
    win->loadPicture(patternPicture(600, 400));
    edit();
    typed = target;
    inDialog
        = [](TSaveImageDialog &dialog) { dialog.confirmOverwrite = [](const QString &) { return true; }; };
    // A file-size limit makes the write fail after its first few kilobytes, for root too.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // `SIGXFSZ` is ignored so that passing the limit makes the write return an error instead of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool result = files->SaveAs(SaveSender::Editor);
    // Limit and signal handling are restored before any assertion, so a failing check cannot leave
    // later writes in the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result);
    EXPECT_EQ(errors, QStringList {EditorFileCommands::writeErrorMessage()});
    EXPECT_EQ(fileBytes(target), QByteArray("the earlier picture"));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("precious.png")});
    EXPECT_EQ(win->document().undoCount(), 1);
    EXPECT_TRUE(win->document().FileName.isEmpty());
}

// With no last save folder, the open dialog starts in `AutoOutputFolder`. Opening loads the
// picture with its dpi and format, marks it as opened from a file and clears undo. It also resets
// zoom from 300 to 100, remembers the file's folder and drops the shape's valid outline. A file
// that cannot be read keeps the current state and shows no message.
TEST_F(SaveCommands, OpenReadsTheFileIntoTheDocument)
{
    const QString folder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    settings.AutoOutputFolder = folder + QLatin1Char('/');
    const QString file = path(QStringLiteral("opened.bmp"));
    Picture picture = patternPicture(50, 40);
    picture.setDpi(200, 200);
    ASSERT_TRUE(Codecs::writeFile(file, picture, {FileType::Bmp}).ok());
    edit();
    win->view().setZoom(300);
    PictureShape captured;
    captured.outlineValid = true;
    win->document().setShape(captured);
    settings.lastSaveAsPath.clear();

    QString initialFolder;
    bool dialogShowing = false;
    files->runOpenDialog = [&](QFileDialog &dialog) {
        initialFolder = dialog.directory().absolutePath();
        dialogShowing = win->DialogShowing;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打开"));
        EXPECT_EQ(dialog.nameFilters().size(), 13);
        return file;
    };
    ASSERT_TRUE(win->frame().runCommand(EditorCommand::Open));
    EXPECT_EQ(QDir(initialFolder), QDir(folder));
    EXPECT_TRUE(dialogShowing);
    EXPECT_TRUE(TestSupport::picturesMatch(picture, win->document().picture()));
    EXPECT_EQ(win->document().formatParams.fileType, FileType::Bmp);
    EXPECT_EQ(win->document().FileName, file);
    EXPECT_TRUE(win->document().OpenedFromFile);
    EXPECT_FALSE(win->document().canUndo());
    EXPECT_DOUBLE_EQ(win->view().zoom(), 100);
    EXPECT_EQ(settings.lastSaveAsPath, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("opened.bmp - Quorbel 编辑器"));
    EXPECT_FALSE(win->document().shape().outlineValid);

    // A file that cannot be read changes nothing and says nothing.
    const QString broken = path(QStringLiteral("broken.png"));
    // A file named `.png` whose content is not a readable picture.
    writeBytes(broken, "\x89PNG\r\n\x1a\n-not really");
    edit();
    files->runOpenDialog = [&](QFileDialog &) { return broken; };
    EXPECT_FALSE(win->frame().runCommand(EditorCommand::Open));
    EXPECT_EQ(win->document().FileName, file);
    EXPECT_EQ(win->document().undoCount(), 1);
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// The bytes handed to `OpenImageFile` are decoded instead of reading the path, which does not
// exist; the path still becomes the document's name.
TEST_F(SaveCommands, OpenImageFileReadsTheDroppedCopyInsteadOfTheFile)
{
    const Picture dropped = patternPicture(33, 22);
    const Result<QByteArray> bytes = Codecs::encode(dropped, {FileType::Png});
    ASSERT_TRUE(bytes.ok());
    const QString name = path(QStringLiteral("vanished.png")); // no such file any more
    ASSERT_TRUE(files->OpenImageFile(name, &*bytes).ok());
    EXPECT_TRUE(TestSupport::picturesMatch(dropped, win->document().picture()));
    EXPECT_EQ(win->document().FileName, name);
}

// The automatic save of the capture panel's destination 3.
class AutoSave : public SaveCommands {
protected:
    // Destination 3 saves without a dialog into the temporary folder, as PNG (format 3), without
    // opening the folder and with automatic closing on.
    void SetUp() override
    {
        SaveCommands::SetUp();
        settings.CaptureDestination = 3;
        settings.AutoOutputFolder = dir.path() + QLatin1Char('/');
        settings.AutoOutputFormat = 3;
        settings.AutoOutputOpen = false;
        settings.AutoCloseEditor = true;
    }

    // Runs one panel save, which must not show the dialog, and finds the written file as the name
    // that was not in the folder before. When a save overwrites an existing name nothing new
    // appears, so it falls back to the document's name.
    QString saveOnce()
    {
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_TRUE(files->SaveAs(SaveSender::Panel));
        EXPECT_FALSE(seen.ran);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            if (!before.contains(name))
                return path(name);
        }
        return win->document().FileName;
    }
};

// Serial 5 with 005 and 006 taken writes 007 and leaves `AutoSerial` at 8, one past the name used;
// the existing files are not touched.
TEST_F(AutoSave, CounterSkipsExistingFilesAndStopsAtTheFirstFreeName)
{
    settings.FilenameTemplate = QStringLiteral("ScreenShot###");
    settings.AutoSerial = 5;
    writeBytes(path(QStringLiteral("ScreenShot005.png")), "5");
    writeBytes(path(QStringLiteral("ScreenShot006.png")), "6");
    const QString written = saveOnce();
    EXPECT_EQ(written, path(QStringLiteral("ScreenShot007.png")));
    EXPECT_EQ(settings.AutoSerial, 8);
    EXPECT_EQ(fileBytes(path(QStringLiteral("ScreenShot005.png"))), QByteArray("5"));
    // The automatic save neither reads back nor closes; it names the document.
    EXPECT_EQ(win->document().FileName, written);
    EXPECT_EQ(settings.NewImageSaveFormat, QStringLiteral(".png"));
    EXPECT_EQ(cursorLoads, 1);
    EXPECT_FALSE(busy.isBusy());
}

// Without `###` every save uses the same name, so the second one replaces the 10x10 content in
// `Fixed.png`, and `AutoSerial` stays at 5.
TEST_F(AutoSave, WithoutCounterTheSecondSaveOverwritesTheFirst)
{
    settings.FilenameTemplate = QStringLiteral("Fixed");
    settings.AutoSerial = 5;
    ASSERT_EQ(saveOnce(), path(QStringLiteral("Fixed.png")));
    win->loadPicture(patternPicture(10, 10));
    EXPECT_TRUE(files->SaveAs(SaveSender::Panel));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("Fixed.png")});
    const Result<LoadedPicture> stored = Codecs::readFile(path(QStringLiteral("Fixed.png")));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->picture.size(), QSize(10, 10));
    EXPECT_EQ(settings.AutoSerial, 5);
}

// A folder that does not exist gives an information message and one request for the settings
// dialog, and nothing is written.
TEST_F(AutoSave, MissingFolderSaysSoAndOpensTheSettings)
{
    settings.AutoOutputFolder = path(QStringLiteral("missing/"));
    EXPECT_FALSE(files->SaveAs(SaveSender::Panel));
    EXPECT_EQ(infos, QStringList {EditorFileCommands::missingOutputFolderMessage()});
    EXPECT_EQ(settingsDialogs, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(busy.isBusy());
}

// `AutoOutputOpen` decides whether the folder is opened, with exactly `AutoOutputFolder`, and
// whether `outputFolderOpened` is called.
TEST_F(AutoSave, OpensTheFolderWhenAsked)
{
    for (const bool open : {false, true}) {
        openedFolders.clear();
        bool outputFolderOpened = false;
        files->outputFolderOpened = [&] { outputFolderOpened = true; };
        settings.AutoOutputOpen = open;
        saveOnce();
        EXPECT_EQ(openedFolders.size(), open ? 1 : 0);
        EXPECT_EQ(outputFolderOpened, open);
        if (open) {
            EXPECT_EQ(openedFolders.first(), settings.AutoOutputFolder);
        }
    }
}

// Format 0 is BMP, 2 JPEG and 3 PNG, and out-of-range values 9 and −1 also give PNG. The content
// is checked by its detected format, not only its extension, and each save remembers its
// extension.
TEST_F(AutoSave, FormatsAndTheirParameters)
{
    const struct {
        int format;
        const char *extension;
        FileType type;
    } formats[] = {
        {0, ".bmp", FileType::Bmp},
        {2, ".jpg", FileType::Jpeg},
        {3, ".png", FileType::Png},
        {9, ".png", FileType::Png},
        {-1, ".png", FileType::Png},
    };
    for (const auto &f : formats) {
        settings.AutoOutputFormat = f.format;
        const QString written = saveOnce();
        EXPECT_TRUE(written.endsWith(QString::fromUtf8(f.extension))) << written.toStdString();
        EXPECT_EQ(Codecs::detectFormat(fileBytes(written)), f.type) << f.format;
        EXPECT_EQ(settings.NewImageSaveFormat, QString::fromUtf8(f.extension));
    }

    // JPEG: AutoJPEGQuality when it is 10..100, else 90.
    settings.AutoOutputFormat = 2;
    // 50 is used as given; 5 and 101 fall outside 10..100 and give 90.
    for (const auto &[setting, used] : {std::pair {50, 50}, std::pair {5, 90}, std::pair {101, 90}}) {
        settings.AutoJPEGQuality = setting;
        EXPECT_EQ(Codecs::estimateJpegQuality(fileBytes(saveOnce())), used) << setting;
    }

    // PNG: 256 colours without AutoPNG16M.
    settings.AutoOutputFormat = 3;
    // Without `AutoPNG16M` the PNG is stored with one sample per pixel and at most 256 colours.
    settings.AutoPNG16M = false;
    Result<LoadedPicture> png = Codecs::readFile(saveOnce());
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->params.samplesPerPixel, 1);
    EXPECT_LE(distinctColours(png->picture), 256);
}

namespace {

// The page size pdfinfo reports, in points.
QSizeF pdfPageSize(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    // Returns an empty size when `pdfinfo` does not finish within 30 seconds or prints no page
    // size, so the comparison fails instead of hanging.
    if (!process.waitForFinished(30000))
        return {};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(out);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The quality of the first JPEG embedded in a PDF (its DCT stream), 0 when there is none.
int embeddedJpegQuality(const QByteArray &pdf)
{
    // Searches for the JPEG start marker and hands everything from there to the estimator, bytes
    // that follow the stream included; 0 when no marker is found.
    const qsizetype start = pdf.indexOf(QByteArray("\xFF\xD8\xFF", 3));
    return start < 0 ? 0 : Codecs::estimateJpegQuality(QByteArrayView(pdf).sliced(start));
}

} // namespace

// Format 1 is GIF, and `AutoGIFColor` 3, 6 and 0 give 32, 256 and 4 colours. Byte 10 of a GIF is
// the screen descriptor's packed field: bit 0x80 flags a global table, and low bits n give 2 << n
// entries, e.g. n = 4 gives 32. More than half the entries must really be used.
TEST_F(AutoSave, GifColoursFollowAutoGIFColor)
{
    settings.AutoOutputFormat = 1;
    win->loadPicture(patternPicture(120, 90));
    for (const auto &[setting, colours] : {std::pair {3, 32}, std::pair {6, 256}, std::pair {0, 4}}) {
        settings.AutoGIFColor = setting;
        const QString written = saveOnce();
        const QByteArray bytes = fileBytes(written);
        ASSERT_GE(bytes.size(), 13);
        // The colour table the file declares: 2^(n+1) entries.
        const int packed = quint8(bytes[10]);
        ASSERT_TRUE(packed & 0x80) << "no global colour table";
        EXPECT_EQ(2 << (packed & 7), colours) << setting;
        const Result<LoadedPicture> stored = Codecs::readFile(written);
        ASSERT_TRUE(stored.ok());
        EXPECT_LE(distinctColours(stored->picture), colours);
        EXPECT_GT(distinctColours(stored->picture), colours / 2) << "the palette should be used";
    }
}

// Format 5 is PDF. The page size follows from pixels and dpi. The embedded JPEG uses quality 90;
// `AutoJPEGQuality` 40 does not apply.
TEST_F(AutoSave, PdfPageHasThePicturesPhysicalSizeAndQuality90)
{
    settings.AutoOutputFormat = 5;
    settings.AutoJPEGQuality = 40; // not for PDF
    Picture picture = patternPicture(300, 150);
    picture.setDpi(150, 75);
    win->loadPicture(picture);
    const QString written = saveOnce();
    ASSERT_TRUE(written.endsWith(QStringLiteral(".pdf")));
    // 300 px / 150 dpi = 2 in = 144 pt; 150 px / 75 dpi = 2 in.
    EXPECT_EQ(pdfPageSize(written), QSizeF(144, 144));
    EXPECT_EQ(embeddedJpegQuality(fileBytes(written)), 90);
}

// 200 px at 100 dpi is 144 pt wide and 100 px is 72 pt high, both shown in the options and written
// as the page size. The embedded JPEG uses 90 while `JPEGQuality` 30 stays stored. Unlike a JPEG
// save, the shown picture is not replaced by a read-back, yet undo is cleared.
TEST_F(SaveCommands, InteractivePdfIsJpegAt90AndIsNotReadBack)
{
    Picture picture = patternPicture(200, 100);
    picture.setDpi(100, 100);
    win->loadPicture(picture);
    edit();
    const Picture shown = win->document().picture();
    inDialog = [this](TSaveImageDialog &dialog) {
        // The options follow the format of the name in the box.
        dialog.fileNameEdit()->setText(typed);
        dialog.runOptions = [](TSaveOptionsDialog &options) {
            EXPECT_EQ(options.type(), FileType::Pdf);
            // Without the PDF size boxes the options are declined, so the checks below never
            // dereference a null box.
            if (!options.pdfWidthBox())
                return false;
            EXPECT_EQ(options.pdfWidthBox()->value(), 144);
            EXPECT_EQ(options.pdfHeightBox()->value(), 72);
            return true;
        };
        dialog.openOptions();
    };
    settings.JPEGQuality = 30;
    typed = path(QStringLiteral("page.pdf"));
    ASSERT_TRUE(files->SaveAs(SaveSender::Editor));
    EXPECT_EQ(pdfPageSize(typed), QSizeF(144, 72));
    EXPECT_EQ(embeddedJpegQuality(fileBytes(typed)), 90);
    EXPECT_TRUE(TestSupport::picturesMatch(shown, win->document().picture()));
    EXPECT_FALSE(win->document().canUndo());
    EXPECT_EQ(win->windowTitle(), QStringLiteral("page.pdf - Quorbel 编辑器"));
    EXPECT_EQ(settings.NewImageSaveFormat, QStringLiteral(".pdf"));
    EXPECT_EQ(settings.JPEGQuality, 30);
}
