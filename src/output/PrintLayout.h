#pragma once

#include "settings/SettingsEnums.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>

// Page layout of a printed picture: where a picture goes on a page, how a long picture is cut
// into pages, and the print gamma. Lengths are in inches unless a name says otherwise; the
// dialog converts centimetres before calling in here.

// The stored size modes, in the order of the dialog's list.
enum class PrintSizeMode { Normal = 0, FitToPage = 1, Stretch = 2, Specified = 3 };
// The stored splitting choices: none, one band per page from top to bottom, or from left to right.
enum class PrintSplit { None = 0, Vertical = 1, Horizontal = 2 };
struct PrintMargins {
    double top = 1.0;
    double left = 1.0;
    double right = 1.0;
    double bottom = 1.0;
};

// The printable area of the printer's page, in printer dots, and the printer's resolution.
struct PrinterGeometry {
    QSize pageDots;
    int dpiX = 300;
    int dpiY = 300;

    QSizeF pageInches() const;
};

// The choices of the print dialog that shape the layout, with lengths in inches.
struct PrintLayoutOptions {
    PrintMargins margins;
    PrintSizeMode sizeMode = PrintSizeMode::FitToPage;
    QSizeF specifiedSize{6.0, 4.0};
    bool keepAspect = false;
    // 1..9 row by row from the top left; anything else counts as the centre (5).
    int position = 5;
    PrintSplit split = PrintSplit::None;
};

// The picture being printed: its size in pixels and its resolution in dots per inch.
struct PrintPictureMetrics {
    QSize pixels;
    int dpiX = 96;
    int dpiY = 96;
};

// Where a picture of the given metrics goes on the page, in inches from the top left of the
// printable area. An empty rectangle when there is nothing to draw (an empty picture, or a
// size mode that leaves no room).
QRectF placePicture(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture);

// Places a box of the given size in the margins' area according to the grid position.
QRectF alignOnPage(const PrinterGeometry &printer, const PrintMargins &margins, int position, QSizeF size);

// The length in picture pixels of one page's band: its height for vertical splitting, its width
// for horizontal splitting. At least 1.
int splitBandLength(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture);

// How many pages the picture takes: 1 without splitting.
int splitPageCount(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                   const PrintPictureMetrics &picture);

// The part of the picture on page `page` (counted from 1; a page beyond the last counts as the
// first). The whole picture without splitting.
QRect splitPageBand(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture, int page);

// One page of the printout: which part of the picture is drawn, and where.
struct PrintPage {
    QRect band;
    QRectF placeInches;
};

// Lays out page `page` of the printout. Every band is placed as a picture of its own, except in
// the specified size with kept aspect ratio, where all bands share the scale at which the whole
// picture fits the specified box, so that the pages put together show the picture in one piece.
PrintPage layoutPrintPage(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                          const PrintPictureMetrics &picture, int page);

// A rectangle in inches as whole printer dots; edges are rounded, so that neighbouring boxes
// share their edges.
QRect inchesToDots(const QRectF &inches, int dpiX, int dpiY);

// Print gamma: whether a gamma value changes anything, the channel table it makes, and a copy of
// an image with the table applied to red, green and blue (alpha untouched).
bool printGammaApplies(double gamma);
std::array<std::uint8_t, 256> printGammaTable(double gamma);
QImage applyPrintGamma(const QImage &image, double gamma);

// Typed lengths and their stored form.
double toInches(double value, PrintUnit unit);
double convertLength(double value, PrintUnit from, PrintUnit to);
// Reads a typed number with a point or a comma as the decimal separator; text that is no finite
// number gives `fallback`.
double parsePrintNumber(const QString &text, double fallback);
// Two decimals, as the dialog's boxes show them.
QString formatPrintNumber(double value);
// The stored form of a typed value: value × 1000, rounded, kept inside the integer range.
int toThousandths(double value);
