#pragma once

#include "platform/picture/Result.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// Reads back what a print job put on paper: the pages of a PDF written by Qt's PDF engine, and
// for each page where its images were drawn. Enough of PDF for that producer (plain objects,
// flate-compressed content streams), not a general reader.
namespace PdfProbe {

struct ImagePlacement {
    // In points, with the origin at the top left of the page.
    QRectF rect;
    // The image's own size in pixels.
    QSize pixels;
};

struct Page {
    // The media box, in points.
    QSizeF size;
    QList<ImagePlacement> images;
};

Result<QList<Page>> readPages(const QString &pdfPath);

// The page count pdfinfo reports, or -1.
int pdfinfoPageCount(const QString &pdfPath);

// Renders one page (counted from 1) with pdftoppm at the given resolution.
QImage renderPage(const QString &pdfPath, int page, int dpi);

} // namespace PdfProbe
