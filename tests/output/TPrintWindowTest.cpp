/*
 * Tests TPrintWindow and printWithDialog with no reachable print server, so Qt's PDF printer
 * stands in and no printer is found. Settings store lengths and gamma as thousandths of the unit
 * in use; for example Print_Top 2540 in centimetres shows as "2.54", while layoutOptions() hands
 * the layout inches. The tests cover loading and falling back on stored values, unit switching,
 * stepping in NumberBox, writing every value back on close, reset, which controls are visible,
 * centring, the page list, the preview geometry, PDF output and failure paths. Expected geometry
 * comes from the same layoutPrintPage and splitPageBand helpers and from the printer's own paper
 * and page rectangles. Modal dialogs are answered through onNextModal, which has to be registered
 * before the click that opens them.
 */
#include "PdfProbe.h"

#include "output/NumberBox.h"
#include "output/PicturePrinter.h"
#include "output/PrintCommand.h"
#include "output/PrintPreview.h"
#include "output/TPrintWindow.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// These tests run without any print server: the print system is pointed at a socket that does
// not exist, so the dialog works with Qt's PDF printer and "no printer" is the truth.
const bool noPrintServer = [] {
    // Runs during static initialisation of this file, so the variable is set before the tests make
    // any printer. The process id keeps runs that happen at the same time on separate paths.
    qputenv("CUPS_SERVER", QDir::temp().filePath(QStringLiteral("quorbel-no-cups-%1/cups.sock")
                                                     .arg(QCoreApplication::applicationPid()))
                               .toLocal8Bit());
    // The flag exists only so that the lambda runs.
    return true;
}();

// Builds a picture of the given size and dots per inch whose rows carry one colour for each
// quarter of its height.
Picture picture(int width, int height, int dpi = 96)
{
    Picture result(width, height);
    result.setDpi(dpi, dpi);
    // Colour each quarter differently, so bands can be told apart.
    for (int y = 0; y < height; ++y) {
        QRgb *line = result.row(y);
        // 4 * y / height is integer division giving 0 to 3, so red is 0, 60, 120 or 180; for
        // example y = 1000 of 3000 gives 1, which is red 60.
        const QRgb colour = qRgb(60 * (4 * y / height), 200, 40);
        for (int x = 0; x < width; ++x)
            line[x] = colour;
    }
    return result;
}

class PrintWindowTest : public ::testing::Test {
protected:
    // Default settings; each test edits them before it constructs the dialog, which reads them
    // only once.
    TProgramSettings settings;
};

} // namespace

TEST_F(PrintWindowTest, LoadsStoredValuesInTheirUnit)
{
    // Unit 1 is centimetres, so each stored thousandth value is shown in cm with two decimals.
    settings.Print_Unit = 1;
    settings.Print_Top = 2540;
    settings.Print_Left = 500;
    settings.Print_Right = 1250;
    settings.Print_Bottem = 0;
    settings.Print_CustomedWidth = 15240;
    settings.Print_CustomedHeight = 10160;
    // Gamma has no unit: 1800 shows as "1.80" whatever the unit is.
    settings.Print_GammaCorrection = 1800;
    settings.Print_Size = 3;
    settings.Print_AspectRatio = true;
    // Orientation 0 is portrait, and the dialog's printer is switched to match.
    settings.Print_Orientation = 0;
    // Positions are stored from 1 to 9 while GridButtons counts from 0, so position 7 checks
    // button 6.
    settings.Print_Position = 7;
    settings.Print_DividedbyScreenSize = 2;
    settings.Print_CurrentPageOnly = true;
    TPrintWindow dialog(settings, picture(100, 100));

    EXPECT_EQ(" 页边距 (cm) ", dialog.GroupMargins->title());
    EXPECT_EQ("cm", dialog.LabelWidthUnit->text());
    EXPECT_EQ("cm", dialog.LabelHeightUnit->text());
    EXPECT_EQ(1, dialog.ComboUnit->currentIndex());
    EXPECT_EQ("2.54", dialog.EditTop->text());
    EXPECT_EQ("0.50", dialog.EditLeft->text());
    EXPECT_EQ("1.25", dialog.EditRight->text());
    EXPECT_EQ("0.00", dialog.EditBottom->text());
    EXPECT_EQ("15.24", dialog.EditWidth->text());
    EXPECT_EQ("10.16", dialog.EditHeight->text());
    EXPECT_EQ("1.80", dialog.EditGamma->text());
    EXPECT_EQ(3, dialog.ComboSize->currentIndex());
    EXPECT_TRUE(dialog.ChkKeepAspect->isChecked());
    EXPECT_TRUE(dialog.RadioPortrait->isChecked());
    EXPECT_EQ(QPageLayout::Portrait, dialog.printer().pageLayout().orientation());
    EXPECT_TRUE(dialog.GridButtons[6]->isChecked());
    EXPECT_EQ(2, dialog.ComboSplit->currentIndex());
    EXPECT_TRUE(dialog.ChkCurrentPageOnly->isChecked());
    // The layout works in inches.
    const PrintLayoutOptions options = dialog.layoutOptions();
    EXPECT_DOUBLE_EQ(1.0, options.margins.top);
    EXPECT_DOUBLE_EQ(6.0, options.specifiedSize.width());
    EXPECT_EQ(7, options.position);
}

TEST_F(PrintWindowTest, OutOfRangeValuesLoadAsTheirFallbacks)
{
    settings.Print_Position = 0;
    settings.Print_Size = 9;
    settings.Print_DividedbyScreenSize = -1;
    settings.Print_Unit = 7;
    TPrintWindow dialog(settings, picture(100, 100));
    // Position 0 shows the centre button, index 4.
    EXPECT_TRUE(dialog.GridButtons[4]->isChecked());
    EXPECT_EQ(0, dialog.ComboSize->currentIndex());
    EXPECT_EQ(0, dialog.ComboSplit->currentIndex());
    EXPECT_EQ(" 页边距 (英寸) ", dialog.GroupMargins->title());
    EXPECT_EQ("英寸", dialog.LabelWidthUnit->text());

    // Rejecting still fills editedSettings; the fallbacks are written back, with the position as 5
    // and the unit as inches (0).
    dialog.reject();
    settings = dialog.editedSettings();
    EXPECT_EQ(5, settings.Print_Position);
    EXPECT_EQ(0, settings.Print_Size);
    EXPECT_EQ(0, settings.Print_DividedbyScreenSize);
    EXPECT_EQ(0, settings.Print_Unit);
}

TEST_F(PrintWindowTest, SwitchingUnitsConvertsLengthsButNotTheGamma)
{
    TPrintWindow dialog(settings, picture(100, 100));
    // The default top margin is one inch.
    ASSERT_EQ("1.00", dialog.EditTop->text());
    dialog.EditGamma->setText("2.00");
    // Switching to centimetres multiplies every length by 2.54 (1 → 2.54, 6 → 15.24, 4 → 10.16)
    // and leaves gamma alone.
    dialog.ComboUnit->setCurrentIndex(1);
    EXPECT_EQ("2.54", dialog.EditTop->text());
    EXPECT_EQ("2.54", dialog.EditBottom->text());
    EXPECT_EQ("15.24", dialog.EditWidth->text());
    EXPECT_EQ("10.16", dialog.EditHeight->text());
    EXPECT_EQ("2.00", dialog.EditGamma->text());
    EXPECT_EQ(" 页边距 (cm) ", dialog.GroupMargins->title());
    EXPECT_EQ("cm", dialog.LabelWidthUnit->text());
    dialog.ComboUnit->setCurrentIndex(0);
    // Switching back divides again, giving exactly "1.00" and "6.00".
    EXPECT_EQ("1.00", dialog.EditTop->text());
    EXPECT_EQ("6.00", dialog.EditWidth->text());
    EXPECT_EQ("英寸", dialog.LabelHeightUnit->text());
}

TEST_F(PrintWindowTest, ArrowsStepAndNeverGoBelowZero)
{
    TPrintWindow dialog(settings, picture(100, 100));
    dialog.EditTop->stepBy(1);
    // One step of a length box is 0.01.
    EXPECT_EQ("1.01", dialog.EditTop->text());
    dialog.EditTop->setText("0,005");
    // A comma counts as the decimal point; 0.005 minus one step is below zero, and the box shows
    // 0.00.
    dialog.EditTop->stepBy(-1);
    EXPECT_EQ("0.00", dialog.EditTop->text());
    dialog.EditGamma->stepBy(3);
    // Gamma steps by 0.1: three steps take 1.00 to 1.30.
    EXPECT_EQ("1.30", dialog.EditGamma->text());
    // Text that is no number counts as 0 in a margin box and as 1 in the size and gamma boxes.
    dialog.EditLeft->setText("x");
    dialog.EditLeft->stepBy(1);
    EXPECT_EQ("0.01", dialog.EditLeft->text());
    dialog.EditWidth->setText("x");
    dialog.EditWidth->stepBy(-1);
    // Text that is no number counts as 1 in the width box, and one step down gives 0.99.
    EXPECT_EQ("0.99", dialog.EditWidth->text());
    dialog.EditGamma->setText("");
    dialog.EditGamma->stepBy(-1);
    EXPECT_EQ("0.90", dialog.EditGamma->text());
    // The keyboard's arrow keys step as well.
    dialog.EditHeight->setText("4.00");
    // The Up key works like stepBy(1).
    QTest::keyClick(dialog.EditHeight, Qt::Key_Up);
    EXPECT_EQ("4.01", dialog.EditHeight->text());
}

TEST_F(PrintWindowTest, ClosingStoresEveryValueEvenWhenCancelled)
{
    TPrintWindow dialog(settings, picture(100, 100));
    // "1,5" is read as 1.5 and stored as 1500.
    dialog.EditTop->setText("1,5");
    dialog.EditLeft->setText("abc");
    // 0.0625 is stored as 62 thousandths.
    dialog.EditRight->setText("0.0625");
    // Text that is no number is stored as the fallback the box counts it as: 0 for a margin and
    // 1000 for width or gamma.
    dialog.EditWidth->setText("abc");
    dialog.EditHeight->setText("2.5");
    dialog.EditGamma->setText("none");
    // Button index 2 is stored as position 3.
    dialog.GridButtons[2]->click();
    dialog.ComboSize->setCurrentIndex(3);
    dialog.ChkKeepAspect->setChecked(true);
    dialog.RadioPortrait->setChecked(true);
    dialog.ComboSplit->setCurrentIndex(1);
    dialog.ChkCurrentPageOnly->setChecked(true);
    dialog.BntCancel->click();

    EXPECT_EQ(QDialog::Rejected, dialog.result());
    settings = dialog.editedSettings();
    EXPECT_EQ(1500, settings.Print_Top);
    EXPECT_EQ(0, settings.Print_Left);
    EXPECT_EQ(62, settings.Print_Right);
    // An edit that was never touched keeps its default of one inch, 1000.
    EXPECT_EQ(1000, settings.Print_Bottem);
    EXPECT_EQ(1000, settings.Print_CustomedWidth);
    EXPECT_EQ(2500, settings.Print_CustomedHeight);
    EXPECT_EQ(1000, settings.Print_GammaCorrection);
    EXPECT_EQ(3, settings.Print_Position);
    EXPECT_EQ(3, settings.Print_Size);
    EXPECT_TRUE(settings.Print_AspectRatio);
    EXPECT_EQ(0, settings.Print_Orientation);
    EXPECT_EQ(1, settings.Print_DividedbyScreenSize);
    EXPECT_TRUE(settings.Print_CurrentPageOnly);
    // The unit stays inches, so the values above are thousandths of an inch.
    EXPECT_EQ(0, settings.Print_Unit);
}

TEST_F(PrintWindowTest, CentimetresAreStoredAsTyped)
{
    TPrintWindow dialog(settings, picture(100, 100));
    // Values are written back in the current unit, centimetres, so the one-inch top margin is
    // stored as 2540 and not converted to inches.
    dialog.ComboUnit->setCurrentIndex(1);
    dialog.reject();
    settings = dialog.editedSettings();
    EXPECT_EQ(1, settings.Print_Unit);
    EXPECT_EQ(2540, settings.Print_Top);
    EXPECT_EQ(15240, settings.Print_CustomedWidth);
    EXPECT_EQ(1000, settings.Print_GammaCorrection);
}

TEST_F(PrintWindowTest, ResetRestoresTheDefaults)
{
    settings.Print_Unit = 1;
    settings.Print_Top = 3000;
    settings.Print_Size = 0;
    settings.Print_Position = 1;
    settings.Print_Orientation = 0;
    settings.Print_DividedbyScreenSize = 1;
    settings.Print_CurrentPageOnly = true;
    settings.Print_GammaCorrection = 2000;
    TPrintWindow dialog(settings, picture(100, 3000));
    // Reset brings back the defaults whatever was loaded: one-inch margins, a 6×4 box, gamma 1,
    // inches, the centre, size index 1, no splitting, landscape and current-page-only turned off.
    dialog.BntReset->click();
    for (NumberBox *box : {dialog.EditTop, dialog.EditLeft, dialog.EditRight, dialog.EditBottom})
        EXPECT_EQ("1.00", box->text());
    EXPECT_EQ("6.00", dialog.EditWidth->text());
    EXPECT_EQ("4.00", dialog.EditHeight->text());
    EXPECT_EQ("1.00", dialog.EditGamma->text());
    EXPECT_EQ(0, dialog.ComboUnit->currentIndex());
    EXPECT_EQ(" 页边距 (英寸) ", dialog.GroupMargins->title());
    EXPECT_TRUE(dialog.GridButtons[4]->isChecked());
    EXPECT_EQ(1, dialog.ComboSize->currentIndex());
    EXPECT_EQ(0, dialog.ComboSplit->currentIndex());
    EXPECT_TRUE(dialog.RadioLandscape->isChecked());
    // Reset also switches the printer itself to landscape.
    EXPECT_EQ(QPageLayout::Landscape, dialog.printer().pageLayout().orientation());
    EXPECT_FALSE(dialog.ChkCurrentPageOnly->isChecked());
}

TEST_F(PrintWindowTest, SizeAndPageControlsShowOnlyWhenTheyApply)
{
    settings.Print_Size = 1;
    TPrintWindow dialog(settings, picture(100, 100));
    // Shown first, so that isVisible reflects what the dialog hides.
    dialog.show();
    EXPECT_FALSE(dialog.EditWidth->isVisible());
    EXPECT_FALSE(dialog.ChkKeepAspect->isVisible());
    EXPECT_FALSE(dialog.PageNavigation->isVisible());
    // Size index 3 shows the custom width and height fields and the keep-aspect option; index 1
    // hides them.
    dialog.ComboSize->setCurrentIndex(3);
    EXPECT_TRUE(dialog.EditWidth->isVisible());
    EXPECT_TRUE(dialog.EditHeight->isVisible());
    EXPECT_TRUE(dialog.LabelWidthUnit->isVisible());
    EXPECT_TRUE(dialog.ChkKeepAspect->isVisible());
    // Split index 2 brings up the page navigation.
    dialog.ComboSplit->setCurrentIndex(2);
    EXPECT_TRUE(dialog.PageNavigation->isVisible());
    // The dialog keeps its 677×327 size while controls appear.
    EXPECT_EQ(QSize(677, 327), dialog.size());
    dialog.reject();
}

TEST_F(PrintWindowTest, CentresOnTheMonitorItIsGiven)
{
    // The third argument is the monitor area the dialog centres on.
    TPrintWindow dialog(settings, picture(10, 10), QRect(100, 50, 1000, 800));
    EXPECT_EQ(QSize(677, 327), dialog.size());
    // left = round((1000 - 677) / 2) + 100 = 162 + 100 (161.5 rounds to even); top = 236 + 50.
    EXPECT_EQ(QPoint(262, 286), dialog.pos());
}

TEST_F(PrintWindowTest, PageListFollowsTheSplittingAndKeepsThePage)
{
    settings.Print_Size = 0;
    settings.Print_DividedbyScreenSize = 1;
    // Splitting by screen size (index 1) at actual size (index 0) turns a 1000×3000 picture into
    // more than two pages.
    TPrintWindow dialog(settings, picture(1000, 3000));
    const int count = dialog.pageCount();
    ASSERT_GT(count, 2);
    ASSERT_EQ(count, dialog.ComboPage->count());
    // Each entry reads "page / count", counting from 1.
    EXPECT_EQ(QStringLiteral("1 / %1").arg(count), dialog.ComboPage->itemText(0));
    EXPECT_EQ(QStringLiteral("%1 / %1").arg(count), dialog.ComboPage->itemText(count - 1));
    EXPECT_EQ("前一页", dialog.BntPrevPage->toolTip());
    EXPECT_EQ("后一页", dialog.BntNextPage->toolTip());

    dialog.BntPrevPage->click();
    // Previous on the first page stays on page 1.
    EXPECT_EQ(1, dialog.currentPage());
    dialog.BntNextPage->click();
    dialog.BntNextPage->click();
    EXPECT_EQ(3, dialog.currentPage());
    for (int i = 0; i < count + 2; ++i)
        dialog.BntNextPage->click();
    // Next clicks past the end stop at the last page.
    EXPECT_EQ(count, dialog.currentPage());

    // Without margins there are fewer pages: a chosen page beyond the new count becomes the first.
    dialog.EditTop->setText("0");
    dialog.EditBottom->setText("0");
    ASSERT_LT(dialog.pageCount(), count);
    EXPECT_EQ(dialog.pageCount(), dialog.ComboPage->count());
    EXPECT_EQ(1, dialog.currentPage());
    // A chosen page that still exists stays chosen.
    dialog.ComboPage->setCurrentIndex(1);
    dialog.EditTop->setText("0.5");
    EXPECT_EQ(dialog.pageCount(), dialog.ComboPage->count());
    EXPECT_EQ(2, dialog.currentPage());
    dialog.reject();
}

TEST_F(PrintWindowTest, PreviewShowsThePageAsItPrints)
{
    settings.Print_Size = 3;
    settings.Print_AspectRatio = true;
    settings.Print_DividedbyScreenSize = 1;
    settings.Print_Position = 1;
    TPrintWindow dialog(settings, picture(1000, 3000));
    dialog.show();
    // Index 1 selects page 2, and the same page number 2 is passed to layoutPrintPage below.
    dialog.ComboPage->setCurrentIndex(1);

    // The expected rectangle is computed apart from the preview, from the printer's geometry and
    // the shared layout functions.
    const PrinterGeometry geometry = printerGeometry(dialog.printer());
    const PrintPage page = layoutPrintPage(geometry, dialog.layoutOptions(), {QSize(1000, 3000), 96, 96}, 2);
    const QRectF sheet = dialog.Preview->sheetRect();
    const QRectF paper = dialog.printer().paperRect(QPrinter::Inch);
    const QRectF printable = dialog.printer().pageRect(QPrinter::Inch);
    // Preview pixels per inch of paper.
    const double scale = sheet.width() / paper.width();
    // The picture sits at its place inside the printable area, and the printable area is offset
    // from the paper edge, so both offsets are added before scaling.
    const QRectF expected(sheet.left() + (printable.left() + page.placeInches.left()) * scale,
                          sheet.top() + (printable.top() + page.placeInches.top()) * scale,
                          page.placeInches.width() * scale, page.placeInches.height() * scale);
    const QRectF shown = dialog.Preview->pictureRect();
    EXPECT_NEAR(expected.left(), shown.left(), 1e-6);
    EXPECT_NEAR(expected.top(), shown.top(), 1e-6);
    EXPECT_NEAR(expected.width(), shown.width(), 1e-6);
    EXPECT_NEAR(expected.height(), shown.height(), 1e-6);
    // The shared scale of the printout: the whole picture would fit the 6 × 4 inch box.
    EXPECT_NEAR(page.band.height() * 4.0 / 3000 * scale, shown.height(), 1e-6);

    // The preview draws the band in the picture's place on a white sheet.
    const QImage image = dialog.Preview->grab().toImage();
    // Three quarters down band 2 (pixels 667 to 1334) lies in the picture's second quarter.
    const QPoint inside(int(shown.center().x()), int(shown.top() + 0.75 * shown.height()));
    // Band 2's lower part lies in the picture's second quarter, whose red value is 60.
    EXPECT_EQ(qRgb(60, 200, 40), image.pixel(inside)) << "band 2 of the picture";
    // A point just inside the sheet's bottom-right corner is blank paper, white.
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(QPointF(sheet.right() - 3, sheet.bottom() - 3).toPoint()));
    dialog.reject();
}

TEST_F(PrintWindowTest, PrintsToPdfAndCloses)
{
    QTemporaryDir dir;
    // Without the setup step, clicking Print goes straight to the printer with no modal dialog.
    settings.ShowPrintSetup = false;
    settings.Print_Size = 0;
    settings.Print_DividedbyScreenSize = 1;
    TPrintWindow dialog(settings, picture(1000, 3000));
    const QString pdf = dir.filePath("out.pdf");
    // An output file name makes QPrinter write a PDF there.
    dialog.printer().setOutputFileName(pdf);
    const int count = dialog.pageCount();
    dialog.BntPrint->click();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    // The PDF has one page for each page in the dialog's list.
    EXPECT_EQ(count, PdfProbe::pdfinfoPageCount(pdf));
    EXPECT_EQ(printJobTitle(), dialog.printer().docName());
}

TEST_F(PrintWindowTest, CurrentPageOnlyPrintsOnePage)
{
    QTemporaryDir dir;
    settings.ShowPrintSetup = false;
    settings.Print_Size = 0;
    settings.Print_DividedbyScreenSize = 1;
    settings.Print_CurrentPageOnly = true;
    TPrintWindow dialog(settings, picture(1000, 3000));
    const QString pdf = dir.filePath("out.pdf");
    dialog.printer().setOutputFileName(pdf);
    // Index 2 is page 3, and page 3's band is what splitPageBand is asked for below.
    dialog.ComboPage->setCurrentIndex(2);
    dialog.BntPrint->click();
    ASSERT_EQ(QDialog::Accepted, dialog.result());
    const auto pages = PdfProbe::readPages(pdf);
    ASSERT_TRUE(pages.ok()) << pages.error().message.toStdString();
    ASSERT_EQ(1, pages->size());
    ASSERT_EQ(1, pages->at(0).images.size());
    const QRect band = splitPageBand(printerGeometry(dialog.printer()), dialog.layoutOptions(),
                                     {QSize(1000, 3000), 96, 96}, 3);
    // The only image in the PDF has exactly the pixel size of band 3.
    EXPECT_EQ(band.size(), pages->at(0).images.at(0).pixels);
}

TEST_F(PrintWindowTest, AFailedPrintKeepsTheDialogWithPrintingDisabled)
{
    settings.ShowPrintSetup = false;
    TPrintWindow dialog(settings, picture(100, 100));
    // A path that cannot be written makes printing fail.
    dialog.printer().setOutputFileName("/nonexistent-folder/cannot/write.pdf");
    dialog.show();
    dialog.BntPrint->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.printFailed());
    // After a failure the dialog stays open, reports printFailed, and turns off the Print button;
    // Cancel still closes it.
    EXPECT_FALSE(dialog.BntPrint->isEnabled());
    dialog.BntCancel->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PrintWindowTest, CancelledPrinterSetupPrintsNothing)
{
    QTemporaryDir dir;
    settings.ShowPrintSetup = true;
    TPrintWindow dialog(settings, picture(100, 100));
    const QString pdf = dir.filePath("out.pdf");
    dialog.printer().setOutputFileName(pdf);
    dialog.show();
    bool setupShown = false;
    // Registered before the click, because the setup dialog runs modally inside it; rejecting it
    // cancels the print.
    onNextModal([&](QWidget *modal) {
        setupShown = qobject_cast<QPrintDialog *>(modal) != nullptr;
        EXPECT_EQ("打印设置", modal->windowTitle());
        static_cast<QDialog *>(modal)->reject();
    }, &dialog);
    dialog.BntPrint->click();
    EXPECT_TRUE(setupShown);
    EXPECT_TRUE(dialog.isVisible());
    // A cancelled setup is no failure: Print stays enabled and no file is written.
    EXPECT_TRUE(dialog.BntPrint->isEnabled());
    EXPECT_FALSE(QFile::exists(pdf));
    dialog.reject();
}

TEST_F(PrintWindowTest, PositionZeroShowsTheCentreAndClosingStoresFive)
{
    settings.Print_Position = 0;
    TPrintWindow dialog(settings, picture(100, 100));
    // Only the centre button, index 4, is checked when the stored position is 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i == 4, dialog.GridButtons[i]->isChecked()) << i;
    dialog.BntCancel->click();
    settings = dialog.editedSettings();
    EXPECT_EQ(5, settings.Print_Position);
}

TEST_F(PrintWindowTest, WithoutAPrinterTheCommandSaysSoAndOpensNoDialog)
{
    // No printer is found because of the print-server redirect at the top of the file.
    ASSERT_FALSE(printerInstalled());
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The message box is modal, so the callback reads it and clicks OK, which lets printWithDialog
    // return.
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(nullptr, box);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    // With no printer, printWithDialog reports NoPrinter after the message and never builds the
    // print window.
    const PrintOutcome outcome = printWithDialog(settings, picture(10, 10), QRect(), nullptr);
    EXPECT_EQ(PrintOutcome::NoPrinter, outcome);
    EXPECT_EQ("未找到打印机 !", text);
    EXPECT_EQ(QMessageBox::Critical, icon);
}
