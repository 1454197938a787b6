/*
 * Tests the printing arithmetic without a printer. It checks how many pages a split picture takes,
 * which band of pixels each page shows, and where a picture or band lands in inches for each size
 * mode and grid position. It also checks how inches round to device dots, the gamma table applied
 * to printed pixels, and the parsing, conversion and storage of lengths. Layout cases share one
 * printable page of 4800 × 6300 dots at 600 dpi, with a 6 × 8.5 inch area starting one inch in.
 * The expected numbers are worked by hand, so a change in the rules shows as a numeric difference.
 */
#include "output/PrintLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A printable page of 8 × 10.5 inches at 600 dots per inch (US Letter less quarter-inch margins).
const PrinterGeometry Letter600{QSize(4800, 6300), 600, 600};

// Position 5 is the centre of a 3 × 3 grid numbered 1 to 9 row by row from the top left, as the
// cases below show. Other fields keep their defaults.
PrintLayoutOptions options(PrintSizeMode mode, PrintSplit split = PrintSplit::None, int position = 5)
{
    PrintLayoutOptions o;
    o.sizeMode = mode;
    o.split = split;
    o.position = position;
    return o;
}

void expectRect(const QRectF &expected, const QRectF &actual)
{
    // Results here are plain arithmetic, so only floating-point rounding is tolerated.
    EXPECT_NEAR(expected.left(), actual.left(), 1e-9) << "left";
    EXPECT_NEAR(expected.top(), actual.top(), 1e-9) << "top";
    EXPECT_NEAR(expected.width(), actual.width(), 1e-9) << "width";
    EXPECT_NEAR(expected.height(), actual.height(), 1e-9) << "height";
}

} // namespace

TEST(PrintSplitting, LongCaptureInNormalSizeMakesFourBandsOf816Pixels)
{
    const PrintPictureMetrics picture{QSize(1000, 3000), 96, 96};
    const auto o = options(PrintSizeMode::Normal, PrintSplit::Vertical);
    // The area is 8.5 inches high, which is 8.5 × 96 = 816 pixels, and 3000 / 816 ≈ 3.7 rounds up
    // to 4 pages.
    EXPECT_EQ(816, splitBandLength(Letter600, o, picture));
    ASSERT_EQ(4, splitPageCount(Letter600, o, picture));
    EXPECT_EQ(QRect(0, 0, 1000, 816), splitPageBand(Letter600, o, picture, 1));
    EXPECT_EQ(QRect(0, 1632, 1000, 816), splitPageBand(Letter600, o, picture, 3));
    // 3 × 816 = 2448, leaving 552 rows.
    EXPECT_EQ(QRect(0, 2448, 1000, 552), splitPageBand(Letter600, o, picture, 4));
    // A page beyond the last (or before the first) is the first.
    EXPECT_EQ(QRect(0, 0, 1000, 816), splitPageBand(Letter600, o, picture, 5));
    EXPECT_EQ(QRect(0, 0, 1000, 816), splitPageBand(Letter600, o, picture, 0));

    // Each band keeps the picture's resolution: 816 pixels at 96 dpi fill the 8.5-inch page area.
    const PrintPage last = layoutPrintPage(Letter600, o, picture, 4);
    EXPECT_EQ(QRect(0, 2448, 1000, 552), last.band);
    // 552 rows at 96 dpi is 5.75 inches, and 1000 columns is 10.42 inches. Centring that in a
    // 6-inch width puts the left edge outside the area.
    expectRect(QRectF(1.0 + (6.0 - 1000.0 / 96) / 2, 1.0 + (8.5 - 5.75) / 2, 1000.0 / 96, 5.75),
               last.placeInches);
}

TEST(PrintSplitting, HorizontalSplittingInNormalSizeUsesThePageWidth)
{
    const PrintPictureMetrics picture{QSize(3000, 500), 96, 96};
    const auto o = options(PrintSizeMode::Normal, PrintSplit::Horizontal);
    // The area's 6-inch width is 576 pixels. 3000 / 576 ≈ 5.2 gives 6 pages, the last one 3000 −
    // 2880 = 120 columns wide.
    EXPECT_EQ(576, splitBandLength(Letter600, o, picture));
    ASSERT_EQ(6, splitPageCount(Letter600, o, picture));
    EXPECT_EQ(QRect(2880, 0, 120, 500), splitPageBand(Letter600, o, picture, 6));
}

TEST(PrintSplitting, FittedModesCutBandsWithThePageAreasProportions)
{
    const PrintPictureMetrics tall{QSize(1000, 3000), 96, 96};
    const PrintPictureMetrics wide{QSize(3000, 1000), 96, 96};
    // Page area 3600 × 5100 dots: a full-width band is 1000 × 5100 / 3600 = 1416.67 pixels high.
    for (const auto mode : {PrintSizeMode::FitToPage, PrintSizeMode::Stretch}) {
        SCOPED_TRACE(int(mode));
        const auto vertical = options(mode, PrintSplit::Vertical);
        EXPECT_EQ(1417, splitBandLength(Letter600, vertical, tall));
        // 3000 / 1417 ≈ 2.1 gives 3 pages.
        EXPECT_EQ(3, splitPageCount(Letter600, vertical, tall));
        const auto horizontal = options(mode, PrintSplit::Horizontal);
        // For the wide picture a band is 1000 × 3600 / 5100 ≈ 705.9, so 706 columns, and 3000 /
        // 706 ≈ 4.2 gives 5 pages.
        EXPECT_EQ(706, splitBandLength(Letter600, horizontal, wide));
        EXPECT_EQ(5, splitPageCount(Letter600, horizontal, wide));
    }
    // Specified size: the box, not the page, gives the proportions.
    auto specified = options(PrintSizeMode::Specified, PrintSplit::Vertical);
    specified.specifiedSize = QSizeF(4.0, 2.0);
    // 1000 × 2 / 4 = 500 rows per band, so 3000 rows take 6 pages.
    EXPECT_EQ(500, splitBandLength(Letter600, specified, tall));
    EXPECT_EQ(6, splitPageCount(Letter600, specified, tall));
    // A box under 10 dots falls back to the page area.
    specified.specifiedSize = QSizeF(0.01, 2.0);
    // 0.01 inch is 6 dots. 333 matches 1000 × 2 / 6, the area's 6-inch width paired with the box's
    // 2-inch height.
    EXPECT_EQ(333, splitBandLength(Letter600, specified, tall));
}

TEST(PrintSplitting, MarginsWiderThanThePageKeepATenthOfIt)
{
    const PrintPictureMetrics picture{QSize(1000, 3000), 96, 96};
    auto o = options(PrintSizeMode::Normal, PrintSplit::Vertical);
    o.margins = {6.0, 1.0, 1.0, 6.0};
    // Page area height = 6300 / 10 dots = 1.05 inches = 100.8 pixels at 96 dpi.
    EXPECT_EQ(101, splitBandLength(Letter600, o, picture));
    // 3000 / 101 ≈ 29.7 gives 30 pages.
    EXPECT_EQ(30, splitPageCount(Letter600, o, picture));
}

TEST(PrintSplitting, UnknownPictureResolutionFallsBackToThePrinters)
{
    const PrintPictureMetrics picture{QSize(1000, 9000), 0, 0};
    const auto o = options(PrintSizeMode::Normal, PrintSplit::Vertical);
    // With the printer's 600 dpi, 8.5 inches is 5100 pixels, and 9000 / 5100 ≈ 1.8 gives 2 pages.
    EXPECT_EQ(5100, splitBandLength(Letter600, o, picture));
    EXPECT_EQ(2, splitPageCount(Letter600, o, picture));
}

TEST(PrintSplitting, TinyPicturesNeverMakeEmptyBands)
{
    // A single pixel still makes one page whose band is that pixel, in both directions.
    const PrintPictureMetrics picture{QSize(1, 1), 96, 96};
    for (const auto split : {PrintSplit::Vertical, PrintSplit::Horizontal}) {
        const auto o = options(PrintSizeMode::FitToPage, split);
        EXPECT_EQ(1, splitPageCount(Letter600, o, picture));
        EXPECT_EQ(QRect(0, 0, 1, 1), splitPageBand(Letter600, o, picture, 1));
    }
}

TEST(PrintLayout, SizeModesAndGridPositions)
{
    // Expected rects are inches on the printable page. Normal centre: 192 × 96 pixels at 96 dpi is
    // 2 × 1 inches, placed at 1 + (6 − 2) / 2 = 3 and 1 + (8.5 − 1) / 2 = 4.75. Fit of 200 × 100
    // takes the 6-inch width, so it is 3 high at 1 + (8.5 − 3) / 2 = 3.75.
    struct Case {
        const char *name;
        PrintSizeMode mode;
        int position;
        QSize pixels;
        int dpi;
        QRectF expected;
    };
    // Area: 6 × 8.5 inches from (1, 1).
    const Case cases[] = {
        {"normal top left", PrintSizeMode::Normal, 1, QSize(192, 96), 96, QRectF(1, 1, 2, 1)},
        {"normal centre", PrintSizeMode::Normal, 5, QSize(192, 96), 96, QRectF(3, 4.75, 2, 1)},
        {"normal bottom right", PrintSizeMode::Normal, 9, QSize(192, 96), 96, QRectF(5, 8.5, 2, 1)},
        {"normal top right", PrintSizeMode::Normal, 3, QSize(192, 96), 96, QRectF(5, 1, 2, 1)},
        {"normal middle left", PrintSizeMode::Normal, 4, QSize(192, 96), 96, QRectF(1, 4.75, 2, 1)},
        {"normal bottom centre", PrintSizeMode::Normal, 8, QSize(192, 96), 96, QRectF(3, 8.5, 2, 1)},
        {"position out of range is centre", PrintSizeMode::Normal, 0, QSize(192, 96), 96,
         QRectF(3, 4.75, 2, 1)},
        {"normal without resolution uses the printer's", PrintSizeMode::Normal, 1, QSize(1200, 600), 1,
         QRectF(1, 1, 2, 1)},
        {"fit enlarges to the width", PrintSizeMode::FitToPage, 5, QSize(200, 100), 96, QRectF(1, 3.75, 6, 3)},
        {"fit reduces to the height", PrintSizeMode::FitToPage, 1, QSize(1000, 8500), 96, QRectF(1, 1, 1, 8.5)},
        {"stretch fills the area", PrintSizeMode::Stretch, 9, QSize(10, 10), 96, QRectF(1, 1, 6, 8.5)},
        {"specified ignores the picture", PrintSizeMode::Specified, 1, QSize(10, 10), 96, QRectF(1, 1, 6, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = options(c.mode, PrintSplit::None, c.position);
        // One case passes 1 dpi and is laid out at the printer's 600: 1200 × 600 pixels become 2 ×
        // 1 inches.
        expectRect(c.expected, placePicture(Letter600, o, {c.pixels, c.dpi, c.dpi}));
    }
}

TEST(PrintLayout, SpecifiedSizeWithKeptAspectFitsTheBoxToThePicture)
{
    auto o = options(PrintSizeMode::Specified);
    o.keepAspect = true;
    // 6 × 4 inches for a square picture prints 4 × 4 inches.
    expectRect(QRectF(2, 3.25, 4, 4), placePicture(Letter600, o, {QSize(1000, 1000), 96, 96}));
    // A wide picture keeps the width.
    expectRect(QRectF(1, 3.75, 6, 3), placePicture(Letter600, o, {QSize(2000, 1000), 96, 96}));
    // A zero box draws nothing instead of dividing by zero.
    o.specifiedSize = QSizeF(0, 4);
    EXPECT_TRUE(placePicture(Letter600, o, {QSize(1000, 1000), 96, 96}).isEmpty());
}

TEST(PrintLayout, MarginsWiderThanThePageNeverMirrorThePicture)
{
    for (const auto mode : {PrintSizeMode::FitToPage, PrintSizeMode::Stretch}) {
        auto o = options(mode);
        o.margins = {1, 5, 5, 1};
        // Margins that overlap leave an area of negative size, and the result must be empty rather
        // than flipped.
        EXPECT_TRUE(placePicture(Letter600, o, {QSize(100, 100), 96, 96}).isEmpty()) << int(mode);
    }
}

TEST(PrintLayout, EmptyPictureOrPrinterGivesNothing)
{
    const auto o = options(PrintSizeMode::FitToPage, PrintSplit::Vertical);
    // A zero-width picture, and a printer with no horizontal resolution, both place nothing.
    EXPECT_TRUE(placePicture(Letter600, o, {QSize(0, 10), 96, 96}).isEmpty());
    EXPECT_TRUE(placePicture(PrinterGeometry{QSize(4800, 6300), 0, 600}, o, {QSize(10, 10), 96, 96}).isEmpty());
    // Even an empty picture counts as one page, and that page places nothing.
    EXPECT_EQ(1, splitPageCount(Letter600, o, {QSize(0, 0), 96, 96}));
    EXPECT_TRUE(layoutPrintPage(Letter600, o, {QSize(0, 0), 96, 96}, 1).placeInches.isEmpty());
}

TEST(PrintLayout, KeptAspectPrintoutDrawsEveryBandAtOneScale)
{
    auto o = options(PrintSizeMode::Specified, PrintSplit::Vertical, 1);
    o.keepAspect = true;
    o.specifiedSize = QSizeF(6, 4);
    const PrintPictureMetrics picture{QSize(1000, 3000), 96, 96};
    // Bands of 1000 × 667 pixels (the 6 × 4 box's proportions); five pages, the last 332 high.
    ASSERT_EQ(5, splitPageCount(Letter600, o, picture));
    // The whole picture fits the box at 4 / 3000 inches per pixel.
    const double s = 4.0 / 3000.0;
    const PrintPage first = layoutPrintPage(Letter600, o, picture, 1);
    EXPECT_EQ(QRect(0, 0, 1000, 667), first.band);
    // Position 1 pins each band to the area's corner (1, 1). The first band is 667 × 4 / 3000 ≈
    // 0.889 inches high, on the same scale as every other band.
    expectRect(QRectF(1, 1, 1000 * s, 667 * s), first.placeInches);
    const PrintPage last = layoutPrintPage(Letter600, o, picture, 5);
    // 4 × 667 = 2668, leaving 332 rows.
    EXPECT_EQ(QRect(0, 2668, 1000, 332), last.band);
    expectRect(QRectF(1, 1, 1000 * s, 332 * s), last.placeInches);

    // Without splitting the same scale is the ordinary kept-aspect fit.
    o.split = PrintSplit::None;
    expectRect(placePicture(Letter600, o, picture), layoutPrintPage(Letter600, o, picture, 1).placeInches);
}

TEST(PrintLayout, BandsOtherwiseArePlacedAsPicturesOfTheirOwn)
{
    const auto o = options(PrintSizeMode::FitToPage, PrintSplit::Vertical, 2);
    const PrintPictureMetrics picture{QSize(1000, 3000), 96, 96};
    // Fit bands are 1417 rows, so the third starts at 2834 and has 3000 − 2834 = 166 rows.
    const PrintPage last = layoutPrintPage(Letter600, o, picture, 3);
    EXPECT_EQ(QRect(0, 2834, 1000, 166), last.band);
    // The band lands exactly where a separate 1000 × 166 picture would, at position 2, the top
    // centre.
    expectRect(placePicture(Letter600, o, {QSize(1000, 166), 96, 96}), last.placeInches);
}

TEST(PrintLayout, InchesBecomeWholeDotsWithSharedEdges)
{
    // One inch is 600 dots at 600 dpi.
    EXPECT_EQ(QRect(600, 1200, 1200, 300), inchesToDots(QRectF(1, 2, 2, 0.5), 600, 600));
    // 1/3 inch at 100 dpi: edges 33.33 and 66.67 round to 33 and 67.
    EXPECT_EQ(QRect(33, 0, 34, 100), inchesToDots(QRectF(1.0 / 3, 0, 1.0 / 3, 1), 100, 100));
    EXPECT_TRUE(inchesToDots(QRectF(), 600, 600).isEmpty());
}

TEST(PrintGamma, TwoLightensMidTonesAndOneChangesNothing)
{
    const auto two = printGammaTable(2.0);
    // Both tables fit 255 × (i / 255)^(1 / g), rounded: 180.7 gives 181 for g = 2, and 64.25 gives
    // 64 for g = 0.5. Ends stay at 0 and 255.
    EXPECT_EQ(181, two[128]);
    EXPECT_EQ(0, two[0]);
    EXPECT_EQ(255, two[255]);
    const auto half = printGammaTable(0.5);
    EXPECT_EQ(64, half[128]);
    // Gamma 1, zero and negative values all count as not applying and give the identity table.
    for (const double identity : {1.0, 0.0, -2.0}) {
        EXPECT_FALSE(printGammaApplies(identity));
        const auto table = printGammaTable(identity);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(i, table[i]) << identity;
    }

    QImage image(2, 1, QImage::Format_ARGB32);
    // Alpha 77 stays as it is; only red, green and blue go through the table.
    image.setPixel(0, 0, qRgba(128, 0, 255, 77));
    image.setPixel(1, 0, qRgba(64, 128, 192, 255));
    const QImage same = applyPrintGamma(image, 1.0);
    EXPECT_EQ(image, same);
    const QImage lighter = applyPrintGamma(image, 2.0);
    EXPECT_EQ(qRgba(181, 0, 255, 77), lighter.pixel(0, 0));
    EXPECT_EQ(qRgba(two[64], 181, two[192], 255), lighter.pixel(1, 0));
}

TEST(PrintUnits, InchesAndCentimetresConvertBothWays)
{
    // 1.00 inch converts to 2.54 centimetres, shown with two decimals, and the round trip gives
    // 1.00 back.
    const double cm = convertLength(parsePrintNumber("1.00", 0), PrintUnit::Inches, PrintUnit::Centimetres);
    EXPECT_EQ("2.54", formatPrintNumber(cm));
    const double back = convertLength(parsePrintNumber(formatPrintNumber(cm), 0), PrintUnit::Centimetres,
                                      PrintUnit::Inches);
    EXPECT_EQ("1.00", formatPrintNumber(back));
    EXPECT_DOUBLE_EQ(1.0, toInches(2.54, PrintUnit::Centimetres));
    EXPECT_DOUBLE_EQ(2.54, toInches(2.54, PrintUnit::Inches));
    EXPECT_DOUBLE_EQ(3.0, convertLength(3.0, PrintUnit::Centimetres, PrintUnit::Centimetres));
}

TEST(PrintUnits, NumbersTakeAPointOrACommaAndFallBackOtherwise)
{
    struct Case {
        const char *text;
        double expected;
    };
    // The fallback 7 comes back for anything other than one finite number with a point or one
    // comma: letters, empty text, two commas, inf, nan, and 1e999, which overflows.
    const Case cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" 2 ", 2.0}, {"-0.25", -0.25}, {"3", 3.0},
        {"abc", 7.0}, {"", 7.0},    {"1,2,3", 7.0}, {"inf", 7.0}, {"nan", 7.0},
        {"1e999", 7.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.expected, parsePrintNumber(QString::fromUtf8(c.text), 7.0)) << c.text;
}

TEST(PrintUnits, StoredValuesAreThousandthsRoundedAndBounded)
{
    // Lengths are stored as whole thousandths.
    EXPECT_EQ(1000, toThousandths(1.0));
    EXPECT_EQ(2540, toThousandths(2.54));
    EXPECT_EQ(-250, toThousandths(-0.25));
    // 62.5 and 187.5 are halves, so they go to 62 and 188, both even.
    EXPECT_EQ(62, toThousandths(0.0625)); // halves go to the even neighbour
    EXPECT_EQ(188, toThousandths(0.1875));
    // Values beyond int's range clamp to its maximum.
    EXPECT_EQ(std::numeric_limits<int>::max(), toThousandths(1e300));
    EXPECT_EQ("1.00", formatPrintNumber(1.0));
    // A tiny negative length is formatted without a minus sign.
    EXPECT_EQ("0.00", formatPrintNumber(-0.001));
    EXPECT_EQ("6.35", formatPrintNumber(6.35));
}
