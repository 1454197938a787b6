#pragma once

#include "output/PrintLayout.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QList>
#include <QString>

class QPrinter;
class QPrinterInfo;

// The printer side of printing a picture, over Qt PrintSupport (CUPS on this platform).

// The title every print job of the program carries.
QString printJobTitle();

// True when the print system offers at least one printer queue.
bool printerInstalled();

// The resolution the layout works with for a printer: the finest it offers, or 300 dots per inch
// when it tells none.
int printerResolution(const QPrinterInfo &printer);

// Readies a printer for a picture: its own default paper, its resolution, and drawing
// coordinates that start at the top left of the printable area.
void setUpPrinter(QPrinter &printer);

// The printable area and resolution of the printer as it is set now (paper and orientation).
PrinterGeometry printerGeometry(const QPrinter &printer);

// The pages a print run puts out: the chosen page alone, or all of them in order.
QList<int> pagesToPrint(int pageCount, bool currentPageOnly, int currentPage);

// The picture as it goes onto paper: transparent parts over white, the print gamma applied.
QImage printableImage(const QImage &image, double gamma);

// Prints `pages` of the picture's layout as one job on `printer`, one sheet per page. On failure
// the job is aborted.
Status printPicture(QPrinter &printer, const Picture &picture, const PrintLayoutOptions &options,
                    double gamma, const QList<int> &pages);
