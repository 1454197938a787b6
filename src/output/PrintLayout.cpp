/*
 * Computes where a picture lands on a printed page. pictureSize picks a size in inches by size
 * mode, alignOnPage puts it in a 3×3 grid inside the margins, and placePicture rejects unusable
 * input and non-finite sizes. Splitting cuts a long picture into bands whose pixel length comes
 * from splitBandLength; splitPageCount and splitPageBand derive the page count and each page's
 * band from it, and layoutPrintPage pairs a band with its placement. inchesToDots turns the result
 * into printer dots, and the gamma and number helpers serve the dialog's values.
 */
#include "output/PrintLayout.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double CentimetresPerInch = 2.54;

// Positions outside 1..9 fall back to the centre cell, so alignOnPage only ever sees columns and
// rows 0..2.
int validPosition(int position)
{
    return position >= 1 && position <= 9 ? position : 5;
}

// A picture resolution of 0 or 1 means "unknown"; the printer's own resolution stands in.
int effectiveDpi(int pictureDpi, int printerDpi)
{
    return pictureDpi > 1 ? pictureDpi : printerDpi;
}

// The printable page less the margins, in inches. Margins wider than the page leave no room
// rather than a negative one, which would mirror the picture.
QSizeF availableArea(const PrinterGeometry &printer, const PrintMargins &margins)
{
    const QSizeF page = printer.pageInches();
    return {std::max(0.0, page.width() - margins.left - margins.right),
            std::max(0.0, page.height() - margins.top - margins.bottom)};
}

// Zero resolutions or an empty picture would divide by zero in the size and band computations, so
// callers return an empty rectangle or a single page instead.
bool usable(const PrinterGeometry &printer, const PrintPictureMetrics &picture)
{
    return printer.dpiX > 0 && printer.dpiY > 0 && picture.pixels.width() > 0 && picture.pixels.height() > 0;
}

QSizeF pictureSize(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                   const PrintPictureMetrics &picture)
{
    const double w = picture.pixels.width();
    const double h = picture.pixels.height();
    const QSizeF area = availableArea(printer, options.margins);
    switch (options.sizeMode) {
    case PrintSizeMode::Normal:
        return {w / effectiveDpi(picture.dpiX, printer.dpiX), h / effectiveDpi(picture.dpiY, printer.dpiY)};
    case PrintSizeMode::FitToPage: {
        // Unlike Normal, the picture's own resolution does not matter here: k rescales it, so only
        // the aspect ratio counts. For example, 3000×1500 px at 300 dpi is 10×5 in, and a 6.5×9 in
        // area gives k = min(0.65, 1.8) = 0.65, so the picture prints 6.5×3.25 in.
        const double wInches = w / printer.dpiX;
        const double hInches = h / printer.dpiY;
        const double k = std::min(area.width() / wInches, area.height() / hInches);
        return {wInches * k, hInches * k};
    }
    case PrintSizeMode::Stretch:
        return area;
    case PrintSizeMode::Specified: {
        double width = options.specifiedSize.width();
        double height = options.specifiedSize.height();
        // A non-positive box gives an empty size, which placePicture turns into nothing drawn.
        if (width <= 0 || height <= 0)
            return {};
        if (options.keepAspect) {
            // The side that would overflow more is kept and the other shrinks. For example,
            // 600×200 px in a 6×4 box gives 600/6 = 100 ≥ 200/4 = 50, so height = 200/100 = 2 and
            // the picture prints 6×2 in.
            if (w / width >= h / height)
                height = h / (w / width);
            else
                width = w / (h / height);
        }
        return {width, height};
    }
    }
    // Reached only for a size mode value outside the enum's four.
    return {};
}

// The band's page area in printer dots (PW × PH).
QSizeF splitPageArea(const PrinterGeometry &printer, const PrintLayoutOptions &options)
{
    const double pageW = printer.pageDots.width();
    const double pageH = printer.pageDots.height();
    // Each side is at least a tenth of the page, so margins that eat the whole page still leave a
    // band of positive length.
    const double areaW = std::max(pageW / 10.0,
                                  pageW - (options.margins.left + options.margins.right) * printer.dpiX);
    const double areaH = std::max(pageH / 10.0,
                                  pageH - (options.margins.top + options.margins.bottom) * printer.dpiY);
    if (options.sizeMode != PrintSizeMode::Specified)
        return {areaW, areaH};
    const double specW = options.specifiedSize.width() * printer.dpiX;
    const double specH = options.specifiedSize.height() * printer.dpiY;
    // A specified side under 10 dots counts as unset and falls back to the margins' area.
    return {specW < 10.0 ? areaW : specW, specH < 10.0 ? areaH : specH};
}

// Values at or below 1, and NaN (which fails the comparison), give 1, so every band length is at
// least 1 and page counts never divide by zero. Values at or beyond the int range saturate.
int clampToInt(double value)
{
    if (!(value > 1.0))
        return 1;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return roundToInt(value);
}

} // namespace

QSizeF PrinterGeometry::pageInches() const
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    return {double(pageDots.width()) / dpiX, double(pageDots.height()) / dpiY};
}

QRectF alignOnPage(const PrinterGeometry &printer, const PrintMargins &margins, int position, QSizeF size)
{
    const QSizeF area = availableArea(printer, margins);
    const int cell = validPosition(position) - 1;
    // Column 0, 1 or 2 puts the box at the left margin, centred, or against the right margin, and
    // rows work the same way. For example, position 6 is cell 5, column 2, row 1. A box larger
    // than the area gets a negative offset and runs over the margins.
    const int column = cell % 3;
    const int row = cell / 3;
    const double x = margins.left + column * (area.width() - size.width()) / 2.0;
    const double y = margins.top + row * (area.height() - size.height()) / 2.0;
    return {x, y, size.width(), size.height()};
}

QRectF placePicture(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture)
{
    if (!usable(printer, picture))
        return {};
    const QSizeF size = pictureSize(printer, options, picture);
    // The negated comparisons reject NaN as well as zero and negative sizes; infinities are
    // rejected separately.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width())
        || !std::isfinite(size.height()))
        return {};
    return alignOnPage(printer, options.margins, options.position, size);
}

int splitBandLength(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture)
{
    if (!usable(printer, picture))
        return 1;
    const QSizeF area = splitPageArea(printer, options);
    const double w = picture.pixels.width();
    const double h = picture.pixels.height();
    const bool vertical = options.split != PrintSplit::Horizontal;
    if (options.sizeMode == PrintSizeMode::Normal) {
        // In normal size the band covers the page area's height, or width, in inches, converted to
        // picture pixels at the picture's resolution. For example, a 3000-dot area at 300 dpi is
        // 10 in, which for a 96 dpi picture is 960 rows.
        if (vertical)
            return clampToInt(double(effectiveDpi(picture.dpiY, printer.dpiY)) * area.height() / printer.dpiY);
        return clampToInt(double(effectiveDpi(picture.dpiX, printer.dpiX)) * area.width() / printer.dpiX);
    }
    // The band has the page area's proportions: the picture's full width (vertical splitting)
    // or full height (horizontal splitting) fitted to the page.
    if (vertical)
        return clampToInt(area.height() * w / area.width());
    return clampToInt(h * area.width() / area.height());
}

int splitPageCount(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                   const PrintPictureMetrics &picture)
{
    if (options.split == PrintSplit::None || !usable(printer, picture))
        return 1;
    const int band = splitBandLength(printer, options, picture);
    const int length = options.split == PrintSplit::Vertical ? picture.pixels.height() : picture.pixels.width();
    // Ceiling division: a 3500-row picture in 1500-row bands needs 3 pages, and the last holds 500
    // rows.
    return (length + band - 1) / band;
}

QRect splitPageBand(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                    const PrintPictureMetrics &picture, int page)
{
    const QRect whole(QPoint(0, 0), picture.pixels);
    if (options.split == PrintSplit::None || !usable(printer, picture))
        return whole;
    // An out-of-range page falls back to page 1, as the header promises.
    if (page < 1 || page > splitPageCount(printer, options, picture))
        page = 1;
    // qint64 keeps page × band from overflowing int when the band length saturates at the int
    // maximum.
    const qint64 band = splitBandLength(printer, options, picture);
    if (options.split == PrintSplit::Vertical) {
        const qint64 top = (page - 1) * band;
        // The last band is cut at the picture's edge, so it can be shorter than the others.
        const qint64 bottom = std::min<qint64>(page * band, picture.pixels.height());
        return {0, int(top), picture.pixels.width(), int(bottom - top)};
    }
    const qint64 left = (page - 1) * band;
    const qint64 right = std::min<qint64>(page * band, picture.pixels.width());
    return {int(left), 0, int(right - left), picture.pixels.height()};
}

PrintPage layoutPrintPage(const PrinterGeometry &printer, const PrintLayoutOptions &options,
                          const PrintPictureMetrics &picture, int page)
{
    PrintPage result;
    result.band = splitPageBand(printer, options, picture, page);
    if (result.band.isEmpty())
        return result;
    const bool commonScale = options.split != PrintSplit::None && options.sizeMode == PrintSizeMode::Specified
        && options.keepAspect;
    if (commonScale) {
        const double specW = options.specifiedSize.width();
        const double specH = options.specifiedSize.height();
        if (specW <= 0 || specH <= 0)
            return result;
        // This is the inches-per-pixel scale at which the whole picture fits the box. For example,
        // 1000×3000 px in a 6×4 box gives min(0.006, 0.00133) ≈ 0.00133, so each 1000×1500 band
        // prints at about 1.33×2 in.
        const double s = std::min(specW / picture.pixels.width(), specH / picture.pixels.height());
        result.placeInches = alignOnPage(printer, options.margins, options.position,
                                         QSizeF(result.band.width() * s, result.band.height() * s));
        return result;
    }
    // Otherwise the band is laid out as a picture of its own with the picture's resolution, so
    // each page fits or fills on its own.
    const PrintPictureMetrics band{result.band.size(), picture.dpiX, picture.dpiY};
    result.placeInches = placePicture(printer, options, band);
    return result;
}

QRect inchesToDots(const QRectF &inches, int dpiX, int dpiY)
{
    if (inches.isEmpty())
        return {};
    // Each coordinate is clamped to half the int range before rounding, so right − left and bottom
    // − top stay within int.
    const auto dots = [](double value, int dpi) {
        const double d = value * dpi;
        const double limit = std::numeric_limits<int>::max() / 2;
        return roundToInt(std::clamp(d, -limit, limit));
    };
    // The edges are rounded rather than the width. A box ending at 1.5 in and one starting there
    // both map to dot 450 at 300 dpi.
    const int left = dots(inches.left(), dpiX);
    const int top = dots(inches.top(), dpiY);
    const int right = dots(inches.left() + inches.width(), dpiX);
    const int bottom = dots(inches.top() + inches.height(), dpiY);
    return {QPoint(left, top), QSize(right - left, bottom - top)};
}

bool printGammaApplies(double gamma)
{
    // Gamma 1 is the identity, and zero, negative or NaN values (NaN fails the second test) are
    // ignored.
    return gamma != 1.0 && gamma > 0.0;
}

std::array<std::uint8_t, 256> printGammaTable(double gamma)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        if (!printGammaApplies(gamma)) {
            // An ignored gamma gives the identity table, so every channel maps to itself.
            table[i] = std::uint8_t(i);
            continue;
        }
        // Each channel is raised to 1/gamma, so gamma above 1 lightens mid-tones. At gamma 2,
        // input 64 gives 255 × √(64/255) ≈ 127.75, stored as 128.
        const double value = 255.0 * std::pow(i / 255.0, 1.0 / gamma);
        table[i] = std::uint8_t(std::clamp<std::int64_t>(roundHalfEven(value), 0, 255));
    }
    return table;
}

QImage applyPrintGamma(const QImage &image, double gamma)
{
    if (!printGammaApplies(gamma) || image.isNull())
        return image;
    const auto table = printGammaTable(gamma);
    // A 32-bit format lets each scanline be read as QRgb. ARGB32 holds unpremultiplied colour, so
    // the table acts on the real channel values and alpha is copied unchanged.
    QImage result = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                            : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
    return result;
}

double toInches(double value, PrintUnit unit)
{
    // Any unit other than centimetres is taken as inches.
    return unit == PrintUnit::Centimetres ? value / CentimetresPerInch : value;
}

double convertLength(double value, PrintUnit from, PrintUnit to)
{
    if (from == to)
        return value;
    // Differing units are treated as a conversion between centimetres and inches, in the direction
    // of `to`.
    return to == PrintUnit::Centimetres ? value * CentimetresPerInch : value / CentimetresPerInch;
}

double parsePrintNumber(const QString &text, double fallback)
{
    QString normalized = text.trimmed();
    // "2,5" reads as 2.5. "1,234.5" becomes "1.234.5", which fails to parse and gives the
    // fallback.
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString formatPrintNumber(double value)
{
    QString text = QString::number(value, 'f', 2);
    // -0.001 would otherwise show as "-0.00".
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

int toThousandths(double value)
{
    const double scaled = value * 1000.0;
    // Non-finite input stores 0, and other values are clamped to ±int maximum before rounding. For
    // example, 2.54 stores 2540.
    if (!std::isfinite(scaled))
        return 0;
    const double limit = std::numeric_limits<int>::max();
    return int(roundHalfEven(std::clamp(scaled, -limit, limit)));
}
