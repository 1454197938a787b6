// Prints through a real CUPS server: scripts/with-cups.sh starts one for this test with a queue
// that stores every job as a PDF file, the default of a US Letter printer at 600 dpi with quarter
// inch margins. The tests print with the dialog and read the pages back from the PDF.

#include "PdfProbe.h"

#include "output/NumberBox.h"
#include "output/PicturePrinter.h"
#include "output/PrintCommand.h"
#include "output/TPrintWindow.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Folder where the queue writes finished jobs, from QUORBEL_PRINT_OUTPUT. It is empty when the
// variable is unset, which SetUp rejects.
QString outputFolder()
{
    return qEnvironmentVariable("QUORBEL_PRINT_OUTPUT");
}

// Job PDFs sorted by name. A list taken before printing lets waitForNewJob tell the new job apart.
QStringList finishedJobs()
{
    return QDir(outputFolder()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name);
}

// Waits for the job that appears after `before`, and gives its PDF's path.
QString waitForNewJob(const QStringList &before)
{
    // Polls every 50 ms for up to 30 seconds, and qWait keeps the event loop running meanwhile.
    // The first name not in before wins; the deadline gives an empty path.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const QString &name : finishedJobs()) {
            if (!before.contains(name))
                return QDir(outputFolder()).filePath(name);
        }
        QTest::qWait(50);
    }
    return {};
}

// The title is read from the file beside the PDF with .title in place of .pdf. It is empty when
// that file can't be opened.
QString jobTitle(const QString &pdfPath)
{
    QFile file(QString(pdfPath).replace(QLatin1String(".pdf"), QLatin1String(".title")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A picture in four horizontal stripes of distinct colours.
Picture stripedPicture(int width, int height, int dpi)
{
    static const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 160, 30), qRgb(30, 30, 220), qRgb(200, 160, 0)};
    Picture picture(width, height);
    picture.setDpi(dpi, dpi);
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        // 4 * y / height picks stripe 0 to 3. With 3000 rows, rows 0–749 are red, 750–1499 green,
        // 1500–2249 blue and the rest yellow.
        std::fill(line, line + width, colours[4 * y / height]);
    }
    return picture;
}

class PrintCupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion failing in SetUp stops the test before its body. The setup dialog is
        // switched off and orientation reset so each test starts alike.
        ASSERT_FALSE(outputFolder().isEmpty()) << "run this test under scripts/with-cups.sh";
        ASSERT_TRUE(printerInstalled());
        settings.ShowPrintSetup = false;
        settings.Print_Orientation = 0;
    }

    // Prints with the dialog as the user would, and gives the job's PDF.
    QString printThroughDialog(const Picture &picture, const std::function<void(TPrintWindow &)> &adjust = {})
    {
        // Taken before the dialog exists, so any job that the dialog causes counts as new.
        const QStringList before = finishedJobs();
        TPrintWindow dialog(settings, picture);
        if (adjust)
            adjust(dialog);
        // Geometry, offset and options are read after adjust has run and before the click, so
        // expectedPoints lays out with what the dialog printed with.
        m_geometry = printerGeometry(dialog.printer());
        m_printableOffsetDots = dialog.printer().pageRect(QPrinter::DevicePixel).topLeft();
        m_options = dialog.layoutOptions();
        dialog.BntPrint->click();
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        const QString pdf = waitForNewJob(before);
        EXPECT_FALSE(pdf.isEmpty()) << "no job came out of the queue";
        return pdf;
    }

    // Where the layout puts page `page`, in points from the paper's top left.
    QRectF expectedPoints(const Picture &picture, int page) const
    {
        // Same layout call and inputs as the print. Inches become device dots, shifted by the
        // printable area's offset, then points at 72 per inch. At 600 dpi, 600 dots become 72
        // points.
        const PrintPage layout
            = layoutPrintPage(m_geometry, m_options, {picture.size(), picture.dpiX(), picture.dpiY()}, page);
        const QRectF dots = QRectF(inchesToDots(layout.placeInches, m_geometry.dpiX, m_geometry.dpiY))
                                .translated(m_printableOffsetDots);
        const double toPoints = 72.0 / m_geometry.dpiX;
        return {dots.left() * toPoints, dots.top() * toPoints, dots.width() * toPoints, dots.height() * toPoints};
    }

    TProgramSettings settings;
    PrinterGeometry m_geometry;
    QPointF m_printableOffsetDots;
    PrintLayoutOptions m_options;
};

void expectWithinOneDot(const QRectF &expected, const QRectF &actual, int dpi)
{
    // One dot at 600 dpi is 0.12 points; the extra thousandth absorbs rounding in the numbers
    // written to the PDF.
    const double dot = 72.0 / dpi + 1e-3;
    EXPECT_NEAR(expected.left(), actual.left(), dot) << "left";
    EXPECT_NEAR(expected.top(), actual.top(), dot) << "top";
    EXPECT_NEAR(expected.right(), actual.right(), dot) << "right";
    EXPECT_NEAR(expected.bottom(), actual.bottom(), dot) << "bottom";
}

} // namespace

TEST_F(PrintCupsTest, TheQueueIsALetterPrinterAt600Dpi)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    setUpPrinter(printer);
    printer.setPageOrientation(QPageLayout::Portrait);
    const PrinterGeometry geometry = printerGeometry(printer);
    EXPECT_EQ(600, geometry.dpiX);
    // 4800 × 6300 dots is 8 × 10.5 inches at 600 dpi.
    EXPECT_EQ(QSize(4800, 6300), geometry.pageDots);
}

TEST_F(PrintCupsTest, SplitCaptureComesOutAsFourPagesPlacedAsLaidOut)
{
    // The long capture: 1000 × 3000 pixels at 96 dpi, normal size, 1-inch margins, vertical
    // splitting on a printable page of 8 × 10.5 inches: bands of 816 pixels, four pages.
    settings.Print_Size = 0;
    settings.Print_DividedbyScreenSize = 1;
    const Picture picture = stripedPicture(1000, 3000, 96);
    const QString pdf = printThroughDialog(picture);
    ASSERT_FALSE(pdf.isEmpty());
    // The job title stored by the queue must equal printJobTitle().
    EXPECT_EQ(printJobTitle(), jobTitle(pdf));
    EXPECT_EQ(4, PdfProbe::pdfinfoPageCount(pdf));

    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok()) << pages.error().message.toStdString();
    ASSERT_EQ(4, pages->size());
    // Three full bands of 816 rows take 2448, leaving 3000 − 2448 = 552 for the fourth.
    const int bandHeights[] = {816, 816, 816, 552};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const PdfProbe::Page &page = pages->at(n - 1);
        // 612 × 792 points is 8.5 × 11 inches.
        EXPECT_EQ(QSizeF(612, 792), page.size);
        ASSERT_EQ(1, page.images.size());
        EXPECT_EQ(QSize(1000, bandHeights[n - 1]), page.images[0].pixels);
        expectWithinOneDot(expectedPoints(picture, n), page.images[0].rect, 600);
    }
    // Normal size keeps the picture's own resolution: a band 816 pixels high is 8.5 inches.
    EXPECT_NEAR(8.5 * 72, pages->at(0).images[0].rect.height(), 72.0 / 600);
}

TEST_F(PrintCupsTest, PrintedPagesShowTheirBandInPlace)
{
    // Fit to page, top left, vertical splitting: each band fills the width between the margins.
    settings.Print_Size = 1;
    settings.Print_Position = 1;
    settings.Print_DividedbyScreenSize = 1;
    const Picture picture = stripedPicture(800, 2400, 96);
    const QString pdf = printThroughDialog(picture);
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok());
    // Bands with the page area's proportions are about 800 × 5100 / 3600 ≈ 1133 rows, so 2400 rows
    // need three pages.
    ASSERT_EQ(3, pages->size());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(1, pages->at(n - 1).images.size());
        expectWithinOneDot(expectedPoints(picture, n), pages->at(n - 1).images[0].rect, 600);
    }

    // On paper: page 2 starts with the second stripe's colour at the band's top left corner
    // (1.25 inches from the paper's edges), and the margins stay white.
    const QImage page2 = PdfProbe::renderPage(pdf, 2, 72);
    ASSERT_FALSE(page2.isNull());
    const QRectF place = pages->at(1).images[0].rect;
    // At 72 dpi a point is a pixel. 90 points is 1.25 inches: the quarter inch outside the
    // printable area plus the 1-inch margin.
    EXPECT_NEAR(90, place.left(), 0.2);
    EXPECT_NEAR(90, place.top(), 0.2);
    // Band 2 begins near row 1133, inside the green stripe's rows 600–1199, so a pixel 20 right
    // and 5 down of its corner is green.
    const QPoint firstRows(int(place.left()) + 20, int(place.top()) + 5);
    EXPECT_EQ(qRgb(30, 160, 30), page2.pixel(firstRows));
    // Pixel (40, 40) is about 0.56 inch from the corner, inside the margin.
    EXPECT_EQ(qRgb(255, 255, 255), page2.pixel(40, 40));
    EXPECT_EQ(qRgb(255, 255, 255), page2.pixel(page2.width() - 40, page2.height() - 40));
}

TEST_F(PrintCupsTest, CurrentPageOnlyPrintsTheChosenPageWithoutABreak)
{
    settings.Print_Size = 0;
    settings.Print_DividedbyScreenSize = 1;
    settings.Print_CurrentPageOnly = true;
    const Picture picture = stripedPicture(1000, 3000, 96);
    // Combo index 3 is page 4, whose band is the last 552 rows.
    const QString pdf = printThroughDialog(picture, [](TPrintWindow &dialog) { dialog.ComboPage->setCurrentIndex(3); });
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(1, pages->size());
    ASSERT_EQ(1, pages->at(0).images.size());
    EXPECT_EQ(QSize(1000, 552), pages->at(0).images[0].pixels);
    expectWithinOneDot(expectedPoints(picture, 4), pages->at(0).images[0].rect, 600);
}

TEST_F(PrintCupsTest, LandscapeSpecifiedSizeUsesOneScaleForEveryBand)
{
    settings.Print_Orientation = 1;
    settings.Print_Size = 3;
    settings.Print_AspectRatio = true;
    // 6000 and 4000 give the 6 × 4 inch box used in the scale below. Kept aspect fits the whole
    // 3000 × 900 picture once: min(0.002, 0.0044) inch per pixel, 0.144 points per pixel.
    settings.Print_CustomedWidth = 6000;
    settings.Print_CustomedHeight = 4000;
    settings.Print_Position = 2;
    settings.Print_DividedbyScreenSize = 2;
    const Picture picture = stripedPicture(3000, 900, 150);
    const QString pdf = printThroughDialog(picture);
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok());
    ASSERT_GE(pages->size(), 2);
    const double scale = std::min(6.0 / 3000, 4.0 / 900) * 72; // points per pixel
    for (int n = 1; n <= pages->size(); ++n) {
        SCOPED_TRACE(n);
        const PdfProbe::Page &page = pages->at(n - 1);
        // Landscape Letter is 792 × 612 points.
        EXPECT_EQ(QSizeF(792, 612), page.size);
        ASSERT_EQ(1, page.images.size());
        expectWithinOneDot(expectedPoints(picture, n), page.images[0].rect, 600);
        EXPECT_NEAR(page.images[0].pixels.width() * scale, page.images[0].rect.width(), 72.0 / 600 + 1e-3);
    }
}

TEST_F(PrintCupsTest, GammaIsAppliedToThePrintedPixels)
{
    settings.Print_Size = 1;
    // 2000 is gamma 2.0. Mid grey 128 should print as 181, the value printGammaTable(2.0) gives
    // for 128.
    settings.Print_GammaCorrection = 2000;
    Picture picture(200, 100);
    picture.mutableImage().fill(qRgb(128, 128, 128));
    const QString pdf = printThroughDialog(picture);
    ASSERT_FALSE(pdf.isEmpty());
    // At 36 dpi the fitted picture covers the page's centre, so the centre pixel shows its grey.
    const QImage page = PdfProbe::renderPage(pdf, 1, 36);
    ASSERT_FALSE(page.isNull());
    const QRgb centre = page.pixel(page.width() / 2, page.height() / 2);
    EXPECT_NEAR(181, qRed(centre), 1);
    EXPECT_NEAR(181, qBlue(centre), 1);
}

TEST_F(PrintCupsTest, PrinterSetupBeforePrintingCanBeConfirmed)
{
    settings.ShowPrintSetup = true;
    settings.Print_Size = 1;
    const QStringList before = finishedJobs();
    TPrintWindow dialog(settings, stripedPicture(100, 100, 96));
    dialog.show();
    QString printerShown;
    // Handles the setup dialog that the click opens modally. Accepting it lets printing go on.
    onNextModal([&](QWidget *modal) {
        auto *setup = qobject_cast<QPrintDialog *>(modal);
        ASSERT_NE(nullptr, setup);
        printerShown = setup->printer()->printerName();
        setup->accept();
    }, &dialog);
    dialog.BntPrint->click();
    // The setup dialog must show the queue named by QUORBEL_PRINTER.
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("QUORBEL_PRINTER")), printerShown);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    const QString pdf = waitForNewJob(before);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(1, PdfProbe::pdfinfoPageCount(pdf));
}

TEST_F(PrintCupsTest, TheCommandOpensTheDialogWhenAPrinterExists)
{
    bool dialogShown = false;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TPrintWindow *>(modal);
        dialogShown = dialog != nullptr;
        if (dialog)
            dialog->BntCancel->click();
    });
    // Cancel inside the modal dialog makes printWithDialog report Cancelled.
    EXPECT_EQ(PrintOutcome::Cancelled, printWithDialog(settings, stripedPicture(10, 10, 96), QRect(), nullptr));
    EXPECT_TRUE(dialogShown);
}
