// The save dialog's advanced options ("参数预览") and its hand-over to the large comparison.
#include "editor/SaveRules.h"
#include "editor/TSaveImageDialog.h"
#include "editor/TSaveOptionsDialog.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::patternPicture;

namespace {

// Fixed inputs that later checks rely on: JPEG quality 90, PDF paper 180 x 120, an old size of
// 20480 bytes and a 1000 x 700 main monitor. The default picture is a 240 x 160 pattern.
TSaveOptionsDialog::Inputs inputsFor(FileType type, const Picture &picture = patternPicture(240, 160))
{
    TSaveOptionsDialog::Inputs in;
    in.picture = picture;
    in.params.fileType = type;
    in.params.jpegQuality = 90;
    in.params.pdfPaperWidth = 180;
    in.params.pdfPaperHeight = 120;
    in.type = type;
    // 20480 = 20 × 1024, which the preview test expects to read as 20KB.
    in.oldSize = 20480;
    // The full-screen test expects the comparison window's geometry to equal this rectangle.
    in.mainMonitor = QRect(0, 0, 1000, 700);
    return in;
}

} // namespace

// Each row says which parameter controls exist for one format; an accessor returning nullptr means
// the control is absent. colourCount is the expected number of entries in the colours list.
TEST(SaveOptions, EachFormatShowsItsOwnParameters)
{
    const struct {
        FileType type;
        bool quality, colours, rate, pdf;
        int colourCount;
    } formats[] = {
        {FileType::Bmp, false, false, false, false, 0},
        {FileType::Gif, false, true, false, false, 8},
        {FileType::Jpeg, true, false, false, false, 0},
        {FileType::Jpeg2000, false, false, true, false, 0},
        {FileType::J2k, false, false, true, false, 0},
        {FileType::Pcx, false, true, false, false, 2},
        {FileType::Png, false, true, false, false, 9},
        {FileType::Ppm, false, false, false, false, 0},
        {FileType::Tga, false, false, false, false, 0},
        {FileType::Tiff, false, false, false, false, 0},
        {FileType::Pdf, false, false, false, true, 0},
    };
    for (const auto &f : formats) {
        TSaveOptionsDialog dialog(inputsFor(f.type));
        // The format's number is streamed into every failure message so that a failing row names
        // its format.
        const int type = int(f.type);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("参数预览"));
        EXPECT_EQ(dialog.jpegQualityBox() != nullptr, f.quality) << type;
        EXPECT_EQ(dialog.coloursBox() != nullptr, f.colours) << type;
        EXPECT_EQ(dialog.j2kRateBox() != nullptr, f.rate) << type;
        EXPECT_EQ(dialog.pdfWidthBox() != nullptr, f.pdf) << type;
        // Only formats with a colours list are counted; the guard keeps the null accessor from
        // being dereferenced.
        if (dialog.coloursBox()) {
            EXPECT_EQ(dialog.coloursBox()->count(), f.colourCount) << type;
        }
        // Every format the save dialog offers can be written and previewed.
        EXPECT_GT(dialog.newSize(), 0) << type;
        EXPECT_FALSE(dialog.afterPicture().isEmpty()) << type;
    }
}

TEST(SaveOptions, ParametersGoIntoTheFormatParameters)
{
    TSaveOptionsDialog gif(inputsFor(FileType::Gif));
    // Index 3 is expected to be the 32-colour entry. It stores 5 bits per sample (2^5 = 32) and
    // one sample per pixel.
    gif.coloursBox()->setCurrentIndex(3); // 32 colours
    EXPECT_EQ(gif.coloursBox()->currentText(), QStringLiteral("32 色"));
    EXPECT_EQ(gif.params().bitsPerSample, 5);
    EXPECT_EQ(gif.params().samplesPerPixel, 1);

    // With this picture the PNG list starts on the entry that gives four samples per pixel. Index
    // 1 switches it to 8 bits and one sample.
    TSaveOptionsDialog png(inputsFor(FileType::Png, patternPicture(60, 40, true)));
    EXPECT_EQ(png.coloursBox()->currentText(), QStringLiteral("真彩色 + Alpha (32 位)"));
    EXPECT_EQ(png.params().samplesPerPixel, 4);
    png.coloursBox()->setCurrentIndex(1);
    EXPECT_EQ(png.params().bitsPerSample, 8);
    EXPECT_EQ(png.params().samplesPerPixel, 1);

    TSaveOptionsDialog jpeg(inputsFor(FileType::Jpeg));
    // Moving the slider must also move the spin box and reach params(), so the two controls stay
    // in step.
    jpeg.jpegQualitySlider()->setValue(35);
    EXPECT_EQ(jpeg.jpegQualityBox()->value(), 35);
    EXPECT_EQ(jpeg.params().jpegQuality, 35);

    TSaveOptionsDialog j2k(inputsFor(FileType::J2k));
    // inputsFor sets no rate, so 0.1 is the dialog's own starting value for J2k.
    EXPECT_DOUBLE_EQ(j2k.j2kRateBox()->value(), 0.1);
    j2k.j2kRateBox()->setValue(0.25);
    EXPECT_DOUBLE_EQ(j2k.params().j2kRate, 0.25);

    TSaveOptionsDialog pdf(inputsFor(FileType::Pdf));
    // The width box starts from the 180 set in inputsFor. Changing the height leaves the PDF
    // compression at Jpeg.
    EXPECT_EQ(pdf.pdfWidthBox()->value(), 180);
    pdf.pdfHeightBox()->setValue(300);
    EXPECT_EQ(pdf.params().pdfPaperHeight, 300);
    EXPECT_EQ(pdf.params().pdfCompression, PdfCompression::Jpeg);
}

TEST(SaveOptions, PreviewShowsWhatTheFileWillHoldAndItsSize)
{
    // Fixes the default locale so that the size texts are formatted the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TSaveOptionsDialog::Inputs in = inputsFor(FileType::Jpeg);
    in.originalJpegQuality = 75;
    TSaveOptionsDialog dialog(in);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.oldSizeText(), QStringLiteral("原始文件大小: 20KB"));
    EXPECT_EQ(dialog.originalQualityText(), QStringLiteral("原始 JPEG 品质: 75"));

    // Encodes the picture independently with the same quality-90 parameters. The dialog's size
    // must equal that byte count, and its after-picture must match what decoding those bytes
    // gives, not the source picture.
    FormatParams q90 = in.params;
    const Result<QByteArray> bytes90 = Codecs::encode(in.picture, q90);
    ASSERT_TRUE(bytes90.ok());
    EXPECT_EQ(dialog.newSize(), bytes90->size());
    EXPECT_TRUE(TestSupport::picturesMatch(Codecs::read(*bytes90)->picture, dialog.afterPicture()));

    // A change refreshes the preview by itself, shortly after.
    dialog.jpegQualityBox()->setValue(20);
    // The preview is stale right after the change and refreshes on its own later; the test allows
    // up to 2000 ms for that.
    EXPECT_TRUE(dialog.previewOutOfDate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.previewOutOfDate(); }, 2000));
    EXPECT_LT(dialog.newSize(), bytes90->size());

    // Locked, it waits for "预览".
    dialog.lockPreviewBox()->setChecked(true);
    // While the preview is locked, 400 ms after a change the size must still be the one measured
    // at quality 20.
    const std::int64_t at20 = dialog.newSize();
    dialog.jpegQualityBox()->setValue(95);
    QTest::qWait(400);
    EXPECT_TRUE(dialog.previewOutOfDate());
    EXPECT_EQ(dialog.newSize(), at20);
    // The click refreshes at once: the stale flag is checked straight after it, with no waiting.
    QTest::mouseClick(dialog.refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.previewOutOfDate());
    EXPECT_GT(dialog.newSize(), bytes90->size());

    // Unlocking brings an outdated preview up to date at once.
    dialog.jpegQualityBox()->setValue(50);
    // Quality 50 is set while locked, so unlocking has a stale preview to update immediately.
    dialog.lockPreviewBox()->setChecked(false);
    EXPECT_FALSE(dialog.previewOutOfDate());
}

TEST(SaveOptions, FullScreenRefreshesFirstAndHandsOverTheInputs)
{
    // A 2000 x 1600 picture keeps the point (900, 700) well inside the picture at 50 % zoom.
    TSaveOptionsDialog dialog(inputsFor(FileType::Jpeg, patternPicture(2000, 1600)));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A short wait lets the views lay out before the zoom is applied.
    QTest::qWait(20);
    dialog.beforeView().zoomCentredOn(50, QPointF(900, 700));
    // Locking and then changing the quality leaves the preview stale, so the button must refresh
    // before handing over.
    dialog.lockPreviewBox()->setChecked(true);
    dialog.jpegQualityBox()->setValue(10);
    ASSERT_TRUE(dialog.previewOutOfDate());

    bool ran = false;
    // runFullPreview replaces running the window, so the test can inspect it in place. It is
    // called during the click, since ran is true right after.
    dialog.runFullPreview = [&](TMyFullPreview &window) {
        ran = true;
        EXPECT_EQ(window.geometry(), QRect(0, 0, 1000, 700));
        // While the large comparison runs, both small views have mouse mode None. They go back to
        // Pan afterwards, checked after the click.
        EXPECT_EQ(dialog.beforeView().mouseMode(), PreviewView::MouseMode::None);
        EXPECT_EQ(dialog.afterView().mouseMode(), PreviewView::MouseMode::None);
        const FullPreviewInputs in = dialog.fullPreviewInputs();
        EXPECT_FALSE(dialog.previewOutOfDate());
        EXPECT_EQ(in.newSize, dialog.newSize());
        EXPECT_EQ(in.oldSize, 20480);
        EXPECT_DOUBLE_EQ(in.startZoom, 50);
        EXPECT_NEAR(in.centrePoint.x(), 900, 2);
        EXPECT_NEAR(in.centrePoint.y(), 700, 2);
        EXPECT_TRUE(TestSupport::picturesMatch(dialog.afterPicture(), in.after));
        // The window itself opens at 100 % on that point.
        window.show();
        // Zoom and centre are read only once the window reports syncing enabled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.syncEnabled(); }));
        EXPECT_DOUBLE_EQ(window.leftView().zoom(), 100);
        EXPECT_NEAR(window.rightView().centrePicturePoint().x(), 900, 2);
        // Rejecting the window lets the click return.
        window.reject();
    };
    QTest::mouseClick(dialog.fullScreenButton(), Qt::LeftButton);
    EXPECT_TRUE(ran);
    // Pan mode comes back later, so the test waits up to 1000 ms for it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.beforeView().mouseMode() == PreviewView::MouseMode::Pan; }, 1000));
    EXPECT_EQ(dialog.afterView().mouseMode(), PreviewView::MouseMode::Pan);
}

TEST(SaveOptions, SaveDialogOpensTheOptionsOfTheNamedFormatAndKeepsThemOnOk)
{
    FormatParams params;
    params.fileType = FileType::Png;
    TSaveImageDialog dialog;
    // The dialog gets a pointer to params; the test checks that params is written only when the
    // options page is accepted.
    dialog.attach(&params, patternPicture(80, 60), 0, 0);
    // Eleven filters, one for each format in the first test's table.
    EXPECT_EQ(dialog.nameFilters().size(), 11);
    EXPECT_EQ(dialog.optionsButton()->text(), QStringLiteral("参数预览..."));

    // A known extension decides the type, whatever its case and whatever the chosen filter. With
    // no extension, or an unknown one such as .xyz, the selected filter's format is used (index 10
    // gives Pdf, index 4 gives J2k).
    const struct {
        const char *name;
        int filter;
        FileType expected;
    } cases[] = {
        {"a.gif", 0, FileType::Gif},
        {"a.JPEG", 0, FileType::Jpeg},
        {"noext", 10, FileType::Pdf}, // the chosen filter's
        {"a.xyz", 4, FileType::J2k},
    };
    for (const auto &c : cases) {
        dialog.selectNameFilter(dialog.nameFilters().at(c.filter));
        dialog.fileNameEdit()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(dialog.currentFileType(), c.expected) << c.name;
    }

    // Cancel keeps the parameters, OK stores the page's.
    dialog.fileNameEdit()->setText(QStringLiteral("shot.jpg"));
    // runOptions replaces running the options page, and its return value stands for the page being
    // accepted. Returning false must leave jpegQuality at its starting 90.
    dialog.runOptions = [](TSaveOptionsDialog &options) {
        options.jpegQualityBox()->setValue(33);
        return false;
    };
    QTest::mouseClick(dialog.optionsButton(), Qt::LeftButton);
    EXPECT_EQ(params.jpegQuality, 90);
    dialog.runOptions = [](TSaveOptionsDialog &options) {
        options.jpegQualityBox()->setValue(33);
        return true;
    };
    // Accepting stores both the page's quality 33 and the type taken from the name shot.jpg.
    QTest::mouseClick(dialog.optionsButton(), Qt::LeftButton);
    EXPECT_EQ(params.jpegQuality, 33);
    EXPECT_EQ(params.fileType, FileType::Jpeg);
}
