#include "platform/picture/Picture.h"

#include "platform/picture/PictureMemory.h"

#include <atomic>
#include <utility>
#include <limits>

namespace {

// 2^28 pixels (1 GiB at four bytes a pixel) sits well above the 1920 × 65535 of a long scrolling
// capture and below what QImage can address with its int byte counts.
std::atomic<std::int64_t> g_pixelLimit{std::int64_t(1) << 28};

QImage::Format targetFormat(const QImage &image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

Picture::Picture(int width, int height, bool withAlpha, QRgb fill)
{
    if (!sizeAllowed(width, height))
        return;
    m_image = PictureMemory::allocate(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    m_image.fill(withAlpha ? fill : (fill | 0xff000000u));
}

Picture::Picture(const QImage &image, int dpiX, int dpiY)
{
    setDpi(dpiX, dpiY);
    if (image.isNull() || !sizeAllowed(image.width(), image.height()))
        return;
    const QImage::Format format = targetFormat(image);
    m_image = PictureMemory::convert(image, format);
}

Picture Picture::uninitialised(int width, int height, bool withAlpha, int dpiX, int dpiY)
{
    Picture result;
    result.setDpi(dpiX, dpiY);
    if (sizeAllowed(width, height))
        result.m_image =
            PictureMemory::allocate(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return result;
}

void Picture::detach()
{
    if (!m_image.isNull() && !m_image.isDetached())
        m_image = PictureMemory::copy(m_image);
}

QImage Picture::detachWithoutCopy()
{
    if (m_image.isNull() || m_image.isDetached())
        return QImage();
    QImage fresh = PictureMemory::allocate(m_image.size(), m_image.format());
    if (fresh.isNull()) {
        // No memory for a fresh buffer: let the ordinary copy report it the way it does.
        detach();
        return QImage();
    }
    return std::exchange(m_image, std::move(fresh));
}

void Picture::setDpi(int dpiX, int dpiY)
{
    m_dpiX = dpiX;
    m_dpiY = dpiY;
}

void Picture::setTo24Bit()
{
    if (!hasAlpha())
        return;
    // Converting ARGB32 to RGB32 in Qt would blend onto black; dropping the plane keeps colours.
    detach();
    m_image.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < m_image.height(); ++y) {
        QRgb *line = row(y);
        for (int x = 0; x < m_image.width(); ++x)
            line[x] |= 0xff000000u;
    }
}

void Picture::addAlphaPlane()
{
    if (hasAlpha() || isEmpty())
        return;
    // RGB32 already stores 0xff in the alpha byte, so the pixels are valid ARGB32 as they are.
    detach();
    m_image.reinterpretAsFormat(QImage::Format_ARGB32);
}

Picture Picture::copy(const QRect &area) const
{
    Picture result;
    result.setDpi(m_dpiX, m_dpiY);
    const QRect clipped = area.intersected(rect());
    if (clipped.isEmpty())
        return result;
    result.m_image = PictureMemory::copy(m_image, clipped);
    return result;
}

bool Picture::operator==(const Picture &other) const
{
    if (m_dpiX != other.m_dpiX || m_dpiY != other.m_dpiY || size() != other.size()
        || hasAlpha() != other.hasAlpha())
        return false;
    const QRgb mask = hasAlpha() ? 0xffffffffu : 0x00ffffffu;
    for (int y = 0; y < height(); ++y) {
        const QRgb *a = constRow(y);
        const QRgb *b = other.constRow(y);
        for (int x = 0; x < width(); ++x) {
            if ((a[x] & mask) != (b[x] & mask))
                return false;
        }
    }
    return true;
}

std::int64_t Picture::pixelLimit()
{
    return g_pixelLimit.load(std::memory_order_relaxed);
}

void Picture::setPixelLimit(std::int64_t pixels)
{
    g_pixelLimit.store(pixels, std::memory_order_relaxed);
}

bool Picture::sizeAllowed(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return false;
    if (width > pixelLimit() / height)
        return false;
    return width * height <= pixelLimit();
}
