/*
 * Tests the full-screen picture viewer at two levels. The ViewerRules tests call its pure rules
 * directly: lens magnification, lens settings, where the information panel sits and when it
 * appears, and the file rows. The FullScreen fixture writes PNG pictures into a temporary folder
 * and opens a TFullScreenPreview on an 800x600 area, wired to a FakeDesktop whose confinement the
 * lens tests read. Those tests then drive the view with simulated keys and mouse input and check
 * zoom, origin, lens, panel and visibility.
 */
#include "platform/codecs/Codecs.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"
#include "support/TestSupport.h"
#include "tools/MagnifierLens.h"
#include "viewer/TFullScreenPreview.h"
#include "viewer/ViewerInfoPanel.h"
#include "viewer/ViewerLens.h"
#include "viewer/ViewerRules.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::patternPicture;

TEST(ViewerRules, MagnificationByPictureAreaAndZoom)
{
    // Each row gives the expected magnification for a picture size, configured ratio and zoom. A
    // 2000x1499 picture keeps its ratio but a 2000x2000 one does not, so an area limit lies
    // between them. For 2000x2000, the result drops from 1.5 to 1.0 between zoom 66.7 and 66.6.
    const struct {
        QSize picture;
        double ratio;
        double zoom;
        double expected;
    } cases[] = {
        {{1000, 1000}, 3.0, 100, 3.0},
        {{2000, 1499}, 2.5, 30, 2.5},
        {{2000, 2000}, 3.0, 100, 1.5},
        {{2000, 2000}, 3.0, 66.7, 1.5},
        {{2000, 2000}, 3.0, 66.6, 1.0},
        {{2000, 2000}, 1.5, 50, 1.0}, // the ratio itself at 1.5 follows the same rule
        {{3000, 2000}, 3.0, 100, 1.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ViewerRules::magnification(c.picture, c.ratio, c.zoom), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.zoom;
}

TEST(ViewerRules, LensSettingsFromTheProgramSettings)
{
    // The ratio and size fields are indexes into the program settings. Ratio indexes 0 to 3 give
    // 1.5, 2.0, 2.5 and 3.0. Size index 9 gives 0, which the preview tool uses for its whole-view
    // lens.
    const struct {
        int ratio, size;
        double expectedRatio;
        int expectedSize;
    } cases[] = {
        {0, 0, 1.5, 100},
        {1, 3, 2.0, 300},
        {2, 6, 2.5, 550},
        {3, 8, 3.0, 650},
        // Unlike the screen magnifier's, any other ratio is 2.
        {7, 9, 2.0, 0},
    };
    for (const auto &c : cases) {
        // A fresh settings object per case keeps one case's fields from leaking into the next.
        TProgramSettings settings;
        settings.MagnifierRatio = c.ratio;
        settings.MagnifierSize = c.size;
        EXPECT_DOUBLE_EQ(ViewerRules::lensSettings(settings).ratio, c.expectedRatio) << c.ratio;
        EXPECT_EQ(ViewerRules::lensSettings(settings).size, c.expectedSize) << c.size;
    }
}

TEST(ViewerRules, InformationPanelOnlyAtTheVeryEdgeWithinItsHeight)
{
    const QSize view(1000, 800);
    const QRect panel = ViewerRules::infoPanelRect(view);
    // The panel is 300 wide at the right edge and 500 high, centred vertically: (800 - 500) / 2 =
    // 150.
    EXPECT_EQ(panel, QRect(700, 150, 300, 500));
    // The pointer must be within the last 5 columns (x 995 to 999). Its y must also lie strictly
    // inside the panel's rows: 150 is the panel's top row and 649 its bottom row (150 + 500 - 1),
    // and both are refused.
    const struct {
        QPoint pointer;
        bool shown;
    } cases[] = {
        {{999, 400}, true},
        {{995, 400}, true},
        {{994, 400}, false},
        {{999, 150}, false},
        {{999, 151}, true},
        {{999, 648}, true},
        {{999, 649}, false},
        {{999, 700}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewerRules::infoPanelWanted(c.pointer, view, panel), c.shown)
            << c.pointer.x() << "," << c.pointer.y();
}

TEST(ViewerRules, FileRows)
{
    // The US English locale fixes the thousands separator in "2,442KB".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ViewerRules::FileFacts facts;
    facts.fileName = QStringLiteral("/home/ann/Pictures/beach.jpg");
    facts.size = 2'500'000;
    facts.modified = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3));
    facts.picture = QSize(4000, 3000);
    facts.params.bitsPerSample = 8;
    facts.params.samplesPerPixel = 3;
    facts.formatDescription = QStringLiteral("JPEG Bitmap (JPG) - Huffman, YCbCr");
    const QList<ViewerRules::InfoRow> rows = ViewerRules::fileRows(facts);
    // The path is split into name and folder, and the folder keeps its trailing slash. 2,500,000
    // bytes / 1024 = 2441.4, rounded up to 2,442KB. 4000 x 3000 = 12,000,000 pixels, shown as
    // 12.00MP. 8 bits x 3 samples gives 24bit.
    const QStringList expected {QStringLiteral("beach.jpg"), QStringLiteral("/home/ann/Pictures/"),
        facts.formatDescription, QStringLiteral("2,442KB"), QStringLiteral("2024-03-09 07:05:03"),
        QStringLiteral("4000 x 3000 (12.00MP)   24bit")};
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i].value, expected[i]) << rows[i].label.toStdString();
    EXPECT_EQ(rows[0].label, QStringLiteral("文件名"));
    EXPECT_EQ(rows[5].label, QStringLiteral("品质:"));

    // No size: no size and no date; an unknown format: no properties.
    facts.size = 0;
    facts.formatDescription.clear();
    const QList<ViewerRules::InfoRow> unknown = ViewerRules::fileRows(facts);
    // Rows 3, 4 and 5 are the size, date and properties rows of the list above.
    EXPECT_EQ(unknown[3].value, QStringLiteral("N/A"));
    EXPECT_EQ(unknown[4].value, QStringLiteral("N/A"));
    EXPECT_EQ(unknown[5].value, QStringLiteral("N/A"));
}

namespace {

// Members are destroyed in reverse order, so window goes first, before the desktop, settings and
// folder it was built from.
class FullScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the picture as PNG under the given name in the temporary folder and returns the full
    // path.
    QString writePicture(const Picture &picture, const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        FormatParams params;
        params.fileType = FileType::Png;
        EXPECT_TRUE(Codecs::writeFile(path, picture, params).ok());
        return path;
    }

    // Each call replaces any earlier viewer, so it reads the settings as they are now. The tests
    // send input only after the window is exposed.
    void open(const Picture &picture)
    {
        const QString path = writePicture(picture, "shown.png");
        window = std::make_unique<TFullScreenPreview>(
            settings, &desktop.services().input, QRect(0, 0, 800, 600));
        ASSERT_TRUE(window->LoadPicture(path));
        window->prepare();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    PreviewView &view() { return window->view(); }
    // Keys go to the view widget, not the window, since the view handles them.
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&view(), Qt::Key(key), modifiers);
    }

    QTemporaryDir dir;
    TProgramSettings settings;
    FakeDesktop desktop;
    std::unique_ptr<TFullScreenPreview> window;
};

} // namespace

TEST_F(FullScreen, LoadsFromTheFileOrTheDroppedCopyAndRefusesWhatIsNoPicture)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = writePicture(patternPicture(300, 200), "on-disk.png");
    // A null input service is accepted for a viewer that is never shown.
    TFullScreenPreview viewer(settings, nullptr, QRect(0, 0, 800, 600));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("全屏预览"));
    ASSERT_TRUE(viewer.LoadPicture(path));
    EXPECT_EQ(viewer.infoPanel().fileValue(0), QStringLiteral("on-disk.png"));
    EXPECT_EQ(viewer.infoPanel().fileValue(1), dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(viewer.infoPanel().fileValue(2).contains(QStringLiteral("PNG")));
    EXPECT_EQ(
        viewer.infoPanel().fileValue(3), QStringLiteral("%1KB").arg((QFileInfo(path).size() + 1023) / 1024));
    // 300 x 200 = 60,000 pixels, which shows as 0.06MP.
    EXPECT_EQ(viewer.infoPanel().fileValue(5), QStringLiteral("300 x 200 (0.06MP)   24bit"));
    // A PNG written by the codec has no EXIF data, so all 13 EXIF rows stay empty.
    for (int row = 0; row < 13; ++row)
        EXPECT_TRUE(viewer.infoPanel().exifValue(row).isEmpty()) << row;

    // The dropped copy is read instead of the file, and its size and date are shown.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray copy = file.readAll();
    file.close();
    // Removing the file proves the second load reads the bytes passed in.
    QFile::remove(path);
    const QDateTime copyTime(QDate(2024, 5, 1), QTime(12, 0, 7));
    ASSERT_TRUE(viewer.LoadPicture(path, &copy, 123'456, copyTime));
    EXPECT_EQ(viewer.picture().size(), QSize(300, 200));
    // The passed size is used, not the buffer length: 123,456 / 1024 = 120.6, rounded up to 121KB.
    EXPECT_EQ(viewer.infoPanel().fileValue(3), QStringLiteral("121KB"));
    EXPECT_EQ(viewer.infoPanel().fileValue(4), QStringLiteral("2024-05-01 12:00:07"));

    const QByteArray text("just some words\n");
    EXPECT_FALSE(viewer.LoadPicture(dir.filePath(QStringLiteral("notes.txt")), &text, text.size(), copyTime));
    // A failed load also clears the previously loaded picture.
    EXPECT_TRUE(viewer.picture().isEmpty());
}

TEST_F(FullScreen, ZoomKeysFitAndHundredPercentSteps)
{
    open(patternPicture(1600, 1200));
    // 1600x1200 fitted into 800x600 gives 50 %.
    EXPECT_DOUBLE_EQ(view().zoom(), 50); // fitted
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
    } steps[] = {
        {Qt::Key_8, Qt::NoModifier, 800}, {Qt::Key_8, Qt::ShiftModifier, 50},
        {Qt::Key_3, Qt::KeypadModifier, 300}, {Qt::Key_Asterisk, Qt::KeypadModifier, 50},
        {Qt::Key_A, Qt::NoModifier, 100}, {Qt::Key_Space, Qt::NoModifier, 50},
        {Qt::Key_Plus, Qt::NoModifier, 60}, {Qt::Key_Slash, Qt::NoModifier, 100},
        {Qt::Key_Minus, Qt::NoModifier, 80}, {Qt::Key_B, Qt::NoModifier, 50},
        {Qt::Key_2, Qt::ControlModifier, 50}, // digits only without modifier keys
    };
    for (const auto &step : steps) {
        key(step.key, step.modifiers);
        EXPECT_DOUBLE_EQ(view().zoom(), step.zoom) << step.key << " " << step.modifiers;
    }
    // Scrolling at 100 %.
    key(Qt::Key_A);
    const QPoint origin = view().viewOrigin();
    key(Qt::Key_Down);
    // At 100 % a 1600x1200 picture overflows the view, so arrow keys scroll: Down moves 60 pixels
    // and PageUp 500, clamped at 0.
    EXPECT_EQ(view().viewOrigin(), origin + QPoint(0, 60));
    key(Qt::Key_PageUp);
    EXPECT_EQ(view().viewOrigin().y(), std::max(0, origin.y() + 60 - 500));
}

TEST_F(FullScreen, LensShowsTheMagnifiedPictureUnderThePointerConfinedToThePicture)
{
    settings.MagnifierRatio = 1; // 2.0
    settings.MagnifierSize = 0; // 100
    settings.SmoothMagnifier = false;
    const Picture picture = patternPicture(400, 300);
    // window.reset() at the end of each round forces open() to build a new viewer that reads the
    // new shape.
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        settings.MagnifierShape = shape;
        open(picture);
        EXPECT_DOUBLE_EQ(view().zoom(), 100);
        // The picture sits centred: its top-left at (200, 150) in the view.
        const QPoint pointer(200 + 120, 150 + 80);
        QTest::mousePress(&view(), Qt::LeftButton, {}, pointer);
        ASSERT_TRUE(window->lensActive());
        ASSERT_TRUE(window->lensShown());
        EXPECT_DOUBLE_EQ(window->lensMagnification(), 2.0);
        // The 100x100 lens is centred on the pointer.
        EXPECT_EQ(window->lens().geometry(), QRect(pointer - QPoint(50, 50), QSize(100, 100)));
        EXPECT_EQ(view().cursor().shape(), Qt::BlankCursor);
        ASSERT_TRUE(desktop.confinement().has_value());
        // The pointer is confined to the picture's on-screen rectangle in global coordinates.
        EXPECT_EQ(*desktop.confinement(), QRect(view().mapToGlobal(QPoint(200, 150)), QSize(400, 300)));

        const QImage lens = window->lens().grab().toImage();
        // The centre shows picture pixel (120, 80); two lens pixels per picture pixel.
        EXPECT_EQ(lens.pixel(50, 50) & 0xffffff, picture.image().pixel(120, 80) & 0xffffff);
        // 20 and 10 lens pixels from the centre are 10 and 5 picture pixels at 2x, so (120 + 10,
        // 80 + 5).
        EXPECT_EQ(lens.pixel(50 + 20, 50 + 10) & 0xffffff, picture.image().pixel(130, 85) & 0xffffff);
        // The lens's outline: an ellipse leaves the corners out, the rectangle covers them.
        EXPECT_EQ(window->lens().mask().contains(QPoint(1, 1)), shape == 0);
        EXPECT_TRUE(window->lens().mask().contains(QPoint(50, 1)));

        // Near the picture's edge the lens shows gray beyond it.
        QTest::mouseMove(&view(), QPoint(200 + 10, 150 + 150));
        const QImage edge = window->lens().grab().toImage();
        // Lens x 20 is 30 lens pixels, so 15 picture pixels, left of picture x 10, which lands at
        // x = -5, outside the picture.
        EXPECT_EQ(edge.pixel(20, 50), MagnifierLens::Grey);
        // Lens x 60 is 10 lens pixels, so 5 picture pixels, right of the pointer: picture (15,
        // 150).
        EXPECT_EQ(edge.pixel(60, 50) & 0xffffff, picture.image().pixel(15, 150) & 0xffffff);

        QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(200 + 10, 150 + 150));
        EXPECT_FALSE(window->lensActive());
        EXPECT_FALSE(window->lensShown());
        EXPECT_FALSE(desktop.confinement().has_value());
        window.reset();
    }
}

TEST_F(FullScreen, LargerPictureAtHundredPercentPansInsteadOfTheLens)
{
    open(patternPicture(1600, 1200));
    key(Qt::Key_1);
    const QPoint origin = view().viewOrigin();
    QTest::mousePress(&view(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(window->lensActive());
    QTest::mouseMove(&view(), QPoint(350, 280));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(350, 280));
    // The origin moves opposite to the drag: dragging 50 left and 20 up adds (50, 20).
    EXPECT_EQ(view().viewOrigin(), origin + QPoint(50, 20));
    // Fitted again, the whole picture shows and the lens takes over.
    key(Qt::Key_0);
    QTest::mousePress(&view(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(window->lensShown());
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(400, 300));
}

// The 800x600 picture fills the 800x600 view, so view and picture points coincide before the zoom.
TEST_F(FullScreen, ControlDragZoomsToTheBox)
{
    open(patternPicture(800, 600));
    QTest::keyPress(&view(), Qt::Key_Control);
    EXPECT_TRUE(window->selectAndZoomMode());
    QTest::mousePress(&view(), Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    QTest::mouseMove(&view(), QPoint(200, 175));
    QTest::mouseRelease(&view(), Qt::LeftButton, Qt::ControlModifier, QPoint(299, 249));
    EXPECT_FALSE(window->lensActive());
    // The box from (100, 100) to (299, 249) is 200x150, and 800 / 200 = 4, giving 400 %.
    EXPECT_DOUBLE_EQ(view().zoom(), 400);
    const QPointF centre = view().centrePicturePoint();
    // The box's centre is about (199.5, 174.5), hence the 2-pixel tolerance.
    EXPECT_NEAR(centre.x(), 200, 2);
    EXPECT_NEAR(centre.y(), 175, 2);
    QTest::keyRelease(&view(), Qt::Key_Control);
    EXPECT_FALSE(window->selectAndZoomMode());
}

TEST_F(FullScreen, InformationPanelSlidesInAtTheRightEdge)
{
    open(patternPicture(400, 300));
    QTest::mouseMove(&view(), QPoint(797, 300));
    EXPECT_TRUE(window->infoPanelShown());
    // The 800x600 view gives a panel at x 800 - 300 = 500 and y (600 - 500) / 2 = 50. The panel
    // slides, so the test waits for its final geometry.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->infoPanel().geometry() == QRect(500, 50, 300, 500); }, 2000));
    // Over the panel the view sees nothing; back over the picture it goes.
    QTest::mouseMove(&view(), QPoint(400, 300));
    EXPECT_FALSE(window->infoPanelShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->infoPanel().isVisible(); }, 2000));
    // y 20 lies above the panel's rows, so even the very edge does not bring the panel in.
    QTest::mouseMove(&view(), QPoint(799, 20));
    EXPECT_FALSE(window->infoPanelShown());
}

TEST_F(FullScreen, ClosingInputs)
{
    enum class Input { Escape, DoubleClick, MiddlePress, RightRelease };
    // Each input gets a fresh viewer, because the previous one has just been closed.
    for (Input input : {Input::Escape, Input::DoubleClick, Input::MiddlePress, Input::RightRelease}) {
        open(patternPicture(400, 300));
        const QPoint at(100, 100);
        switch (input) {
        case Input::Escape:
            key(Qt::Key_Escape);
            break;
        case Input::DoubleClick:
            QTest::mouseDClick(&view(), Qt::LeftButton, {}, at);
            break;
        case Input::MiddlePress:
            QTest::mousePress(&view(), Qt::MiddleButton, {}, at);
            break;
        case Input::RightRelease:
            QTest::mousePress(&view(), Qt::RightButton, {}, at);
            EXPECT_TRUE(window->isVisible()) << "a right press alone keeps the viewer";
            QTest::mouseRelease(&view(), Qt::RightButton, {}, at);
            break;
        }
        EXPECT_FALSE(window->isVisible()) << int(input);
        window.reset();
    }
}

TEST_F(FullScreen, F12RunsTheSettingsAndReadsTheLensSettingsAgain)
{
    settings.MagnifierSize = 0;
    open(patternPicture(400, 300));
    // The hook stands in for the settings dialog. The next lens shows its new size, so the viewer
    // reads the lens settings again after F12 and does not keep its earlier copy.
    window->openSettings = [this] { settings.MagnifierSize = 2; };
    key(Qt::Key_F12);
    QTest::mousePress(&view(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(window->lens().size(), QSize(200, 200));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(400, 300));
}
