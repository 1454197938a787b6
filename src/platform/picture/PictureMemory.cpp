#include "platform/picture/PictureMemory.h"

#include <QColorSpace>

#include <cstring>
#include <limits>
#include <new>

namespace PictureMemory {

namespace {

// What the cleanup function needs to give a buffer back.
struct Loan {
    void *buffer;
    std::size_t bytes;
};

void giveBack(void *info)
{
    auto *loan = static_cast<Loan *>(info);
    pool().release(loan->buffer, loan->bytes);
    delete loan;
}

void copyMetadata(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setOffset(from.offset());
    for (const QString &key : from.textKeys())
        to.setText(key, from.text(key));
}

} // namespace

PictureBufferPool &pool()
{
    // Never destroyed: pictures may be freed on any thread until the very end of the program,
    // static destructors included, and each gives its buffer back here.
    static PictureBufferPool *const instance = new PictureBufferPool(PictureBufferPool::Limits{});
    return *instance;
}

void trim()
{
    pool().trim();
}

QImage allocate(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Qt's own row alignment (32 bits), so images from here and from Qt have the same stride.
    const std::int64_t bytesPerLine = (std::int64_t(width) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height)
        return QImage();
    const std::int64_t bytes = bytesPerLine * height;
    if (bytes < PooledFrom)
        return QImage(width, height, format);
    void *buffer = pool().acquire(std::size_t(bytes));
    if (!buffer)
        return QImage();
    auto *loan = new (std::nothrow) Loan{buffer, std::size_t(bytes)};
    if (!loan) {
        pool().release(buffer, std::size_t(bytes));
        return QImage();
    }
    QImage image(static_cast<uchar *>(buffer), width, height, qsizetype(bytesPerLine), format, giveBack, loan);
    // Qt refuses some sizes without calling the cleanup function.
    if (image.isNull())
        giveBack(loan);
    return image;
}

QImage copy(const QImage &image, const QRect &area)
{
    if (image.isNull())
        return QImage();
    const QRect clipped = area.isNull() ? image.rect() : area.intersected(image.rect());
    if (clipped.isEmpty())
        return QImage();
    const int depth = image.depth();
    if (depth < 8)
        return image.copy(clipped); // bit-packed rows cannot start mid-byte; small and rare
    QImage result = allocate(clipped.size(), image.format());
    if (result.isNull())
        return result;
    const std::size_t offset = std::size_t(clipped.x()) * std::size_t(depth / 8);
    const std::size_t rowBytes = std::size_t(clipped.width()) * std::size_t(depth / 8);
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    for (int y = 0; y < clipped.height(); ++y)
        std::memcpy(bits + stride * y, image.constScanLine(clipped.y() + y) + offset, rowBytes);
    result.setColorTable(image.colorTable());
    result.setColorSpace(image.colorSpace());
    copyMetadata(image, result);
    return result;
}

QImage convert(const QImage &image, QImage::Format format)
{
    if (image.isNull() || image.format() == format)
        return image;
    if (image.sizeInBytes() < PooledFrom || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return image.convertToFormat(format);
    QImage result = allocate(image.size(), format);
    if (result.isNull())
        return result;
    // Converting to a 32-bit format works pixel by pixel, so it can go in bands of rows read in
    // place; each band's small result is copied in while it is still in the cache.
    constexpr int BandRows = 64;
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    const QList<QRgb> colours = image.colorTable();
    for (int top = 0; top < image.height(); top += BandRows) {
        const int rows = std::min(BandRows, image.height() - top);
        QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            band.setColorTable(colours);
        const QImage converted = band.convertToFormat(format);
        if (converted.isNull())
            return image.convertToFormat(format);
        for (int y = 0; y < rows; ++y)
            std::memcpy(bits + stride * (top + y), converted.constScanLine(y), rowBytes);
    }
    result.setColorSpace(image.colorSpace());
    copyMetadata(image, result);
    return result;
}

} // namespace PictureMemory
