#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>

// A raster picture: 24-bit colour, optionally with an 8-bit alpha plane (255 = opaque), and a
// horizontal and vertical resolution in dots per inch.
//
// The pixels live in a QImage, Format_RGB32 when opaque and Format_ARGB32 (not premultiplied)
// when the picture has an alpha plane, so copies are cheap (implicitly shared) and Qt can draw
// them directly. Pixel loops use row()/constRow(), never QImage::pixel() in hot paths. Large
// pixel buffers come from PictureMemory, including the private copy a write to a shared picture
// makes.
class Picture {
public:
    static constexpr int DefaultDpi = 96;

    // An empty picture: width and height 0.
    Picture() = default;

    // A picture of the given size filled with `fill` (white unless told otherwise). Returns an
    // empty picture if the size is not positive or exceeds pixelLimit().
    Picture(int width, int height, bool withAlpha = false, QRgb fill = qRgb(255, 255, 255));

    // Takes over a QImage of any format, converting it to RGB32 or ARGB32. Images whose format
    // carries alpha keep their alpha plane.
    explicit Picture(const QImage &image, int dpiX = DefaultDpi, int dpiY = DefaultDpi);

    // A picture of the given size whose pixels are not initialised, for operations that write
    // every pixel. Empty if the size is not positive or exceeds pixelLimit().
    static Picture uninitialised(int width, int height, bool withAlpha, int dpiX = DefaultDpi,
                                 int dpiY = DefaultDpi);

    bool isEmpty() const { return m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    QRect rect() const { return m_image.rect(); }
    bool hasAlpha() const { return m_image.format() == QImage::Format_ARGB32; }

    int dpiX() const { return m_dpiX; }
    int dpiY() const { return m_dpiY; }
    void setDpi(int dpiX, int dpiY);

    // Read access to the pixels. The returned image is RGB32 or ARGB32.
    const QImage &image() const { return m_image; }
    // Write access; detaches from any other copy first.
    QImage &mutableImage()
    {
        detach();
        return m_image;
    }

    const QRgb *constRow(int y) const { return reinterpret_cast<const QRgb *>(m_image.constScanLine(y)); }
    QRgb *row(int y)
    {
        detach();
        return reinterpret_cast<QRgb *>(m_image.scanLine(y));
    }
    // The first byte of row 0 for writing, and the distance between rows. Loops that write from
    // several threads take this once: row() must not be called by two threads at once.
    uchar *bits()
    {
        detach();
        return m_image.bits();
    }
    qsizetype bytesPerLine() const { return m_image.bytesPerLine(); }

    // Makes the pixels this picture's own, copying them (into PictureMemory) when another copy
    // shares them. Writing through QImage would copy them into Qt's own memory instead.
    void detach();
    // For operations that go over every row anyway: when the pixels are shared, gives this
    // picture an uninitialised buffer of the same size and format and returns the shared pixels,
    // from which the caller fills every row itself (one pass over memory instead of a copy and
    // then the operation). Returns a null image, changing nothing, when the pixels were this
    // picture's own already.
    QImage detachWithoutCopy();

    // Drops the alpha plane ("set to 24 bits"); colours stay as they are, alpha becomes 255.
    void setTo24Bit();
    // Adds an alpha plane, fully opaque.
    void addAlphaPlane();

    // A copy of a rectangle of the picture, clipped to it; keeps the resolution and alpha plane.
    Picture copy(const QRect &area) const;

    // Pixel-exact equality of size, alpha presence, colours, alpha and resolution.
    bool operator==(const Picture &other) const;

    // Largest number of pixels a picture may have. Readers check it before allocating anything.
    static std::int64_t pixelLimit();
    static void setPixelLimit(std::int64_t pixels);
    // True when width × height is positive and within pixelLimit() (no overflow on the way).
    static bool sizeAllowed(std::int64_t width, std::int64_t height);

private:
    QImage m_image;
    int m_dpiX = DefaultDpi;
    int m_dpiY = DefaultDpi;
};
