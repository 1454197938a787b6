/*
 * Readies a Qt printer's paper and resolution, reports its printable area and picks the pages to
 * print. It then prints each page's band of the picture at the place the layout gives it.
 * printPicture draws every page with one painter, calls newPage between pages and aborts the job
 * on any failure.
 */
#include "output/PicturePrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

QString printJobTitle()
{
    return QStringLiteral("Quorbel Capture 正在打印 ...");
}

bool printerInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

int printerResolution(const QPrinterInfo &printer)
{
    const QList<int> offered = printer.supportedResolutions();
    const auto finest = std::max_element(offered.begin(), offered.end());
    // Example: offered {75, 150, 600} gives 600; an empty list, or a largest value of 0 or less,
    // gives 300.
    return finest != offered.end() && *finest > 0 ? *finest : 300;
}

void setUpPrinter(QPrinter &printer)
{
    const QPrinterInfo info(printer);
    // Qt starts every printer on the locale's paper; a user expects the queue's own default.
    const QPageSize paper = info.defaultPageSize();
    if (paper.isValid())
        printer.setPageSize(paper);
    // Without full-page mode, drawing coordinates start at the top left of the printable area.
    printer.setFullPage(false);
    printer.setResolution(printerResolution(info));
}

PrinterGeometry printerGeometry(const QPrinter &printer)
{
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // A resolution of 0 or less falls back to 300, as printerResolution does.
    const int dpi = printer.resolution() > 0 ? printer.resolution() : 300;
    return {page.size().toSize(), dpi, dpi};
}

QList<int> pagesToPrint(int pageCount, bool currentPageOnly, int currentPage)
{
    if (currentPageOnly)
        return {currentPage >= 1 && currentPage <= pageCount ? currentPage : 1};
    QList<int> pages;
    // A page count of 0 or less still yields page 1.
    for (int page = 1; page <= std::max(1, pageCount); ++page)
        pages.append(page);
    return pages;
}

QImage printableImage(const QImage &image, double gamma)
{
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // Paper has no alpha, so the picture is composited over white into a format without alpha.
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    return applyPrintGamma(opaque, gamma);
}

Status printPicture(QPrinter &printer, const Picture &picture, const PrintLayoutOptions &options,
                    double gamma, const QList<int> &pages)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("nothing to print")};
    printer.setDocName(printJobTitle());
    QPainter painter;
    if (!painter.begin(&printer))
        return Error{QStringLiteral("the printer refused the job")};
    // Screenshots are mostly text and sharp edges; keep them out of JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);

    const PrinterGeometry geometry = printerGeometry(printer);
    const PrintPictureMetrics metrics{picture.size(), picture.dpiX(), picture.dpiY()};
    bool first = true;
    for (const int page : pages) {
        // newPage runs only between pages, since the first sheet is already open once the painter
        // begins.
        if (!first && !printer.newPage()) {
            printer.abort();
            return Error{QStringLiteral("the printer refused a new page")};
        }
        first = false;
        const PrintPage layout = layoutPrintPage(geometry, options, metrics, page);
        const QRect target = inchesToDots(layout.placeInches, geometry.dpiX, geometry.dpiY);
        // With an empty target nothing is drawn, and the sheet already started stays blank.
        if (target.isEmpty())
            continue;
        // Only this page's band is copied, made opaque, given the gamma and scaled into the
        // target.
        painter.drawImage(target, printableImage(picture.image().copy(layout.band), gamma));
    }
    // The printer state is checked after end() as well, to catch errors reported only when the job
    // finishes.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        printer.abort();
        return Error{QStringLiteral("the print job failed")};
    }
    return {};
}
