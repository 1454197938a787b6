/*
 * Reads the first page of a TIFF through libtiff over an in-memory file, and writes 8-bit RGB or
 * RGBA TIFFs. decode opens a Handle on a MemoryFile, gathers the deciding tags into Info, and asks
 * planFor whether the layout is one it converts itself. If it is, readPixels reads scanlines,
 * strips or tiles into row buffers, a RowConverter turns each row into pixels, and oriented
 * applies the orientation tag. Any other layout goes through libtiff's RGBA interface, which
 * orients on its own. encode sets the tags and writes Deflate-compressed strips a scanline at a
 * time, then closes the handle to finish the buffer.
 */
#include "platform/codecs/TiffCodec.h"

#include "platform/codecs/CodecIo.h"
#include "platform/codecs/Samples.h"
#include "platform/codecs/TiffIo.h"

#include <QTransform>

#include <cmath>
#include <cstring>
#include <vector>

namespace TiffCodec {

namespace {

using TiffIo::Handle;
using TiffIo::MemoryFile;

Error error(const QString &text)
{
    return Error{text};
}

// The tags of the first page that decide how its pixels are read.
struct Info {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t inkSet = INKSET_CMYK;
    std::uint16_t extraCount = 0;
    // Set by TIFFGetFieldDefaulted to libtiff's own array for the directory, and read only while
    // the handle stays open.
    const std::uint16_t *extraTypes = nullptr;
    bool tiled = false;
    float xResolution = 0;
    float yResolution = 0;
    std::uint16_t resolutionUnit = RESUNIT_INCH;
};

Info readInfo(TIFF *tiff)
{
    Info info;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &info.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &info.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &info.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &info.orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &info.inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &info.extraCount, &info.extraTypes);
    // Without a photometric tag, three or more samples are taken as RGB and fewer as grey.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &info.photometric))
        info.photometric = info.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // The resolutions stay 0 when absent, and dpiOf turns 0 into no resolution.
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &info.xResolution);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &info.yResolution);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &info.resolutionUnit);
    info.tiled = TIFFIsTiled(tiff);
    return info;
}

int dpiOf(float resolution, std::uint16_t unit)
{
    // Non-finite, zero or negative resolutions, and resolutions with no unit, give 0.
    if (!std::isfinite(resolution) || resolution <= 0 || unit == RESUNIT_NONE)
        return 0;
    // Per centimetre becomes per inch: 118.11 per cm gives 300 dpi after rounding.
    const double dpi = unit == RESUNIT_CENTIMETER ? resolution * 2.54 : resolution;
    // Anything outside 1 to a million dpi is dropped as 0.
    return dpi >= 1 && dpi <= 1e6 ? int(std::lround(dpi)) : 0;
}

// Interleaved pixels wider than this (eight 16-bit samples) are not read: rows of them would
// take several times the memory of the picture they make.
constexpr int MaxInterleavedBitsPerPixel = 128;
// Planes that make a pixel: four colour samples and an opacity.
constexpr int MaxPlanes = 5;

// How the samples of a pixel become a colour.
struct Plan {
    enum Model { Grey, Palette, Rgb, Cmyk } model = Grey;
    // How many leading samples carry the colour: 1 for grey or a palette index, 3 for RGB, 4 for
    // CMYK.
    int colourSamples = 1;
    // Index of the opacity sample within a pixel, or −1 for none.
    int alphaSample = -1;
    // Alpha that is already multiplied into the colour; convert undoes it for every pixel.
    bool premultiplied = false;
};

// The layouts we convert ourselves; everything else goes through libtiff's RGBA interface.
bool planFor(const Info &info, Plan &plan)
{
    // Only unsigned integer samples, or void samples read as unsigned, at 1, 2, 4, 8 or 16 bits
    // are converted here. Floats and other depths go to the RGBA interface.
    if (info.sampleFormat != SAMPLEFORMAT_UINT && info.sampleFormat != SAMPLEFORMAT_VOID)
        return false;
    if (info.bits != 1 && info.bits != 2 && info.bits != 4 && info.bits != 8 && info.bits != 16)
        return false;
    switch (info.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        plan.model = Plan::Grey;
        plan.colourSamples = 1;
        break;
    case PHOTOMETRIC_PALETTE:
        // Palettes with 16-bit indices go to the RGBA interface.
        if (info.bits > 8)
            return false;
        plan.model = Plan::Palette;
        plan.colourSamples = 1;
        break;
    case PHOTOMETRIC_RGB:
        plan.model = Plan::Rgb;
        plan.colourSamples = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        // Only CMYK inks at 8 or 16 bits are converted here; other ink sets and lower depths go to
        // the RGBA interface.
        if (info.inkSet != INKSET_CMYK || info.bits < 8)
            return false;
        plan.model = Plan::Cmyk;
        plan.colourSamples = 4;
        break;
    default:
        return false;
    }
    // Too few samples for the model sends the picture to the RGBA interface.
    if (info.samples < plan.colourSamples)
        return false;
    const int extra = info.samples - plan.colourSamples;
    // Palettes ignore extra samples. Otherwise only the first extra sample can become alpha: when
    // it is tagged as associated or unassociated alpha, or in the untagged case of RGB with one
    // more sample.
    if (extra > 0 && plan.model != Plan::Palette) {
        const std::uint16_t first = info.extraCount > 0 && info.extraTypes ? info.extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
        if (first == EXTRASAMPLE_ASSOCALPHA || first == EXTRASAMPLE_UNASSALPHA) {
            plan.alphaSample = plan.colourSamples;
            plan.premultiplied = first == EXTRASAMPLE_ASSOCALPHA;
        } else if (info.extraCount == 0 && plan.model == Plan::Rgb && info.samples == 4) {
            // RGB plus a fourth sample and no word on what it is: alpha, as other readers take it.
            plan.alphaSample = 3;
        }
    }
    return true;
}

// Turns one row of samples (interleaved in one plane, or one plane per sample) into pixels.
class RowConverter {
public:
    RowConverter(const Info &info, const Plan &plan, const std::vector<QRgb> &palette)
        : m_info(info)
        , m_plan(plan)
        , m_palette(palette)
        , m_max((1u << info.bits) - 1)
    {
    }

    void convert(const std::uint8_t *const *planes, QRgb *out) const
    {
        const int width = int(m_info.width);
        // Fast path for 8-bit interleaved RGB with straight or no alpha. It takes samples as bytes
        // and steps by the full sample count, so any further extra samples are skipped.
        const bool fast = m_info.bits == 8 && m_info.planar == PLANARCONFIG_CONTIG && m_plan.model == Plan::Rgb
                          && !m_plan.premultiplied;
        if (fast) {
            const std::uint8_t *p = planes[0];
            const int step = m_info.samples;
            const int a = m_plan.alphaSample;
            for (int x = 0; x < width; ++x, p += step)
                out[x] = qRgba(p[0], p[1], p[2], a >= 0 ? p[a] : 255);
            return;
        }
        for (int x = 0; x < width; ++x) {
            int c[4] = {0, 0, 0, 0};
            for (int s = 0; s < m_plan.colourSamples; ++s)
                c[s] = m_plan.model == Plan::Palette ? int(sample(planes, s, x)) : scaled(planes, s, x);
            const int alpha = m_plan.alphaSample >= 0 ? scaled(planes, m_plan.alphaSample, x) : 255;
            QRgb colour = 0;
            switch (m_plan.model) {
            case Plan::Grey: {
                // Min-is-white stores 0 as white, so the level is inverted.
                const int g = m_info.photometric == PHOTOMETRIC_MINISWHITE ? 255 - c[0] : c[0];
                colour = qRgb(g, g, g);
                break;
            }
            case Plan::Palette:
                // Indices past the end of the map give black.
                colour = c[0] < int(m_palette.size()) ? m_palette[std::size_t(c[0])] : qRgb(0, 0, 0);
                break;
            case Plan::Rgb:
                colour = qRgb(c[0], c[1], c[2]);
                break;
            case Plan::Cmyk:
                // Each inverted ink is multiplied by the inverted black: C = M = Y = 0 and K = 128
                // gives 255 × 127 / 255 = 127 on every channel.
                colour = qRgb((255 - c[0]) * (255 - c[3]) / 255, (255 - c[1]) * (255 - c[3]) / 255,
                              (255 - c[2]) * (255 - c[3]) / 255);
                break;
            }
            // qRgb set alpha to 255; this replaces that byte with the opacity sample.
            colour = (colour & 0x00ffffffu) | (QRgb(alpha) << 24);
            // Associated alpha has the colour already scaled by the opacity, and qUnpremultiply
            // restores straight colour.
            out[x] = m_plan.premultiplied ? qUnpremultiply(colour) : colour;
        }
    }

private:
    std::uint32_t sample(const std::uint8_t *const *planes, int s, int x) const
    {
        const bool separate = m_info.planar == PLANARCONFIG_SEPARATE;
        // A separate plane holds one sample per pixel, so the index is just x; an interleaved row
        // holds a pixel's samples side by side.
        const std::uint8_t *p = separate ? planes[s] : planes[0];
        const std::int64_t index = separate ? x : std::int64_t(x) * m_info.samples + s;
        switch (m_info.bits) {
        case 8:
            return p[index];
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * index, 2); // libtiff delivers host byte order
            return v;
        }
        default: {
            // Sub-byte samples are packed most significant bit first. At 2 bits, index 5 is bit
            // 10: it lies in byte 1, is shifted right by 8 − 2 − 2 = 4 and masked with 3.
            const std::int64_t bit = index * m_info.bits;
            return (p[bit >> 3] >> (8 - m_info.bits - (bit & 7))) & m_max;
        }
        }
    }
    int scaled(const std::uint8_t *const *planes, int s, int x) const
    {
        return CodecIo::scaleTo8(sample(planes, s, x), m_max);
    }

    // Held by reference, so the converter must not outlive the Info, Plan and palette it was built
    // from; readPixels keeps all three alive across every convert call.
    const Info &m_info;
    const Plan &m_plan;
    const std::vector<QRgb> &m_palette;
    std::uint32_t m_max;
};

std::vector<QRgb> readPalette(TIFF *tiff, const Info &info)
{
    std::vector<QRgb> palette;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return palette;
    // One entry per possible index: 256 at 8 bits, 2 at 1 bit.
    const std::size_t count = std::size_t(1) << info.bits;
    // Old writers stored 8-bit entries; if no entry exceeds 255 take them as they are.
    bool eightBit = true;
    // Stops at the first entry above 255, which shows that the map uses the full 16-bit range.
    for (std::size_t i = 0; i < count && eightBit; ++i)
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // 16-bit entries are narrowed by the same from16 rule used for other 16-bit samples.
        palette[i] = eightBit ? qRgb(red[i], green[i], blue[i])
                              : qRgb(Samples::from16(red[i]), Samples::from16(green[i]), Samples::from16(blue[i]));
    }
    return palette;
}

Result<QImage> readPixels(TIFF *tiff, MemoryFile &file, const Info &info, const Plan &plan)
{
    std::vector<QRgb> palette;
    if (plan.model == Plan::Palette) {
        palette = readPalette(tiff, info);
        // A palette layout without its map is an error; it does not fall back to the RGBA
        // interface.
        if (palette.empty())
            return error(QStringLiteral("TIFF palette picture has no colour map"));
    }
    QImage image(int(info.width), int(info.height),
                 plan.alphaSample >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return error(QStringLiteral("not enough memory for the picture"));
    const RowConverter converter(info, plan, palette);
    // A single-sample picture reads the same either way, so it takes the interleaved path.
    const bool separate = info.planar == PLANARCONFIG_SEPARATE && info.samples > 1;
    // Interleaved samples are read as they come, all of them; a header may claim thousands per
    // pixel, which would make one row larger than the whole picture we produce.
    if (!separate && info.samples * info.bits > MaxInterleavedBitsPerPixel) {
        return error(QStringLiteral("TIFF pictures with %1 samples of %2 bits per pixel are not supported")
                         .arg(info.samples)
                         .arg(info.bits));
    }
    // Of separate planes only those that make the colour and the opacity are read.
    const int planeCount = separate ? std::max(plan.colourSamples, plan.alphaSample + 1) : 1;
    const int height = int(info.height);
    auto failed = [&] { return error(file.errorOr(QStringLiteral("TIFF pixel data is damaged"))); };

    // Interleaved strips are read a strip at a time, which is fastest; a single strip far larger
    // than that is read a row at a time instead, to keep memory down.
    if (!info.tiled && !separate && TIFFStripSize64(tiff) > (std::uint64_t(16) << 20)) {
        std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
        // A zero scanline size means the directory gives no usable row layout.
        if (line.empty())
            return failed();
        const std::uint8_t *planes[1] = {line.data()};
        for (int y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, line.data(), std::uint32_t(y), 0) < 0)
                return failed();
            converter.convert(planes, reinterpret_cast<QRgb *>(image.scanLine(y)));
        }
        return image;
    }

    // Strips of separate planes, or tiles: read a band of rows for every plane, then convert.
    std::uint32_t bandHeight = 0;
    std::uint32_t tileWidth = 0;
    if (info.tiled) {
        // Tiles are read in bands one tile high; strips are read in bands of rows-per-strip.
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &bandHeight);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &bandHeight);
    }
    // When the tag is absent, libtiff's default rows-per-strip is far larger than any picture, and
    // the clamp turns it into a single band the height of the picture.
    bandHeight = std::min<std::uint32_t>(bandHeight, info.height);
    if (bandHeight == 0 || (info.tiled && tileWidth == 0))
        return error(QStringLiteral("TIFF strip or tile size is invalid"));
    const std::int64_t samplesPerPlane = separate ? 1 : info.samples;
    // Bands cover whole tiles: a width of 1000 with 256-wide tiles gives 4 tiles across and a band
    // width of 1024.
    const std::int64_t tilesAcross = info.tiled ? (std::int64_t(info.width) + tileWidth - 1) / tileWidth : 1;
    const std::int64_t bandWidth = info.tiled ? tilesAcross * tileWidth : info.width;
    // For 8-bit interleaved RGB, that band width of 1024 gives 3072 bytes per band row.
    const std::int64_t bandRowBytes = (bandWidth * samplesPerPlane * info.bits + 7) / 8;
    // A tile far larger than the whole picture is damage, not a layout to allocate for.
    const std::int64_t pictureBytes = (std::int64_t(info.width) * info.samples * info.bits + 7) / 8 * info.height;
    // A band may hold at most twice the picture's data size, or 2 MB for small pictures.
    if (bandRowBytes * bandHeight > std::max<std::int64_t>(pictureBytes, 1 << 20) * 2)
        return error(QStringLiteral("TIFF tiles are far larger than the picture"));

    std::vector<std::vector<std::uint8_t>> bands(static_cast<std::size_t>(planeCount));
    for (auto &band : bands)
        band.resize(std::size_t(bandRowBytes * bandHeight));
    std::vector<std::uint8_t> tile;
    std::int64_t tileRowBytes = 0;
    if (info.tiled) {
        tileRowBytes = std::int64_t(TIFFTileRowSize64(tiff));
        // The tiles of one band row must together fit into the band row that receives them.
        if (tileRowBytes <= 0 || tileRowBytes * tilesAcross > bandRowBytes)
            return failed();
        // Only the rows of a tile that fall within the picture are decoded: a header may give
        // tiles a length of a billion rows.
        const std::uint64_t tileBytes = std::uint64_t(tileRowBytes) * bandHeight;
        // libtiff's tile size must hold at least the rows copied out of each tile, or the tile
        // geometry is inconsistent.
        if (TIFFTileSize64(tiff) < tileBytes)
            return failed();
        tile.resize(std::size_t(tileBytes));
    }
    const std::uint8_t *planes[MaxPlanes] = {};
    for (std::uint32_t y0 = 0; y0 < info.height; y0 += bandHeight) {
        const std::uint32_t rows = std::min(bandHeight, info.height - y0);
        for (int p = 0; p < planeCount; ++p) {
            std::uint8_t *band = bands[std::size_t(p)].data();
            if (!info.tiled) {
                const tmsize_t want = tmsize_t(bandRowBytes * rows);
                // The strip that holds row y0 of this plane; the last strip may hold fewer rows
                // than bandHeight.
                const tmsize_t got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, std::uint16_t(p)), band, want);
                if (got < 0)
                    return failed();
                // A short strip is padded with zeros, so its missing rows read as zero samples.
                if (got < want)
                    std::memset(band + got, 0, std::size_t(want - got));
                continue;
            }
            for (std::int64_t t = 0; t < tilesAcross; ++t) {
                // Tile t starts at column t × tileWidth, and its rows land side by side in the
                // band, tileRowBytes apart.
                const ttile_t index = TIFFComputeTile(tiff, std::uint32_t(t * tileWidth), y0, 0, std::uint16_t(p));
                if (TIFFReadEncodedTile(tiff, index, tile.data(), tmsize_t(tile.size())) < 0)
                    return failed();
                // In the last band only the rows within the picture are copied.
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band + r * bandRowBytes + t * tileRowBytes, tile.data() + r * tileRowBytes,
                                std::size_t(tileRowBytes));
            }
        }
        // The converter receives one pointer per plane, all at the same row r of their bands.
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int p = 0; p < planeCount; ++p)
                planes[p] = bands[std::size_t(p)].data() + r * bandRowBytes;
            converter.convert(planes, reinterpret_cast<QRgb *>(image.scanLine(int(y0 + r))));
        }
    }
    return image;
}

// Layouts we do not convert ourselves (YCbCr, Lab, other inks, old-style JPEG...) through
// libtiff's RGBA interface, which also applies the orientation.
Result<QImage> readWithRgbaInterface(TIFF *tiff, MemoryFile &file, const Info &info)
{
    char message[1024] = {};
    // On failure libtiff writes its explanation into message, which becomes part of the error.
    if (!TIFFRGBAImageOK(tiff, message))
        return error(QStringLiteral("TIFF layout not supported: %1").arg(QString::fromLocal8Bit(message)));
    QImage image(int(info.width), int(info.height), QImage::Format_ARGB32);
    if (image.isNull())
        return error(QStringLiteral("not enough memory for the picture"));
    // ARGB32 lines are exactly 4 × width bytes, so the image memory is one contiguous width ×
    // height raster of 32-bit values.
    auto *raster = reinterpret_cast<std::uint32_t *>(image.bits());
    // Asking for a top-left origin means the result needs no further turning.
    if (!TIFFReadRGBAImageOriented(tiff, info.width, info.height, raster, ORIENTATION_TOPLEFT, 0))
        return error(file.errorOr(QStringLiteral("TIFF pixel data is damaged")));
    // libtiff gives premultiplied A, B, G, R from high to low byte.
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t v = line[x];
            // Each packed value is rebuilt as a QRgb and unpremultiplied in place.
            line[x] = qUnpremultiply(qRgba(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)), int(TIFFGetA(v))));
        }
    }
    return image;
}

// The picture as it is meant to be seen. Every case is an exact rearrangement of pixels: the
// transposing ones are a quarter turn and a mirror, since QImage::transformed() paints a general
// transposition into a premultiplied image, which gives opaque pictures an alpha plane.
QImage oriented(const QImage &image, std::uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
        return image.mirrored(true, false);
    case ORIENTATION_BOTRIGHT:
        return image.mirrored(true, true);
    case ORIENTATION_BOTLEFT:
        return image.mirrored(false, true);
    case ORIENTATION_LEFTTOP:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case ORIENTATION_RIGHTTOP:
        return image.transformed(QTransform().rotate(90));
    case ORIENTATION_RIGHTBOT:
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case ORIENTATION_LEFTBOT:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

const char *compressionName(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return "uncompressed";
    case COMPRESSION_CCITTRLE: return "CCITT RLE";
    case COMPRESSION_CCITTFAX3: return "CCITT Group 3";
    case COMPRESSION_CCITTFAX4: return "CCITT Group 4";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_OJPEG: case COMPRESSION_JPEG: return "JPEG";
    case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return "Deflate";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_ZSTD: return "Zstandard";
    case COMPRESSION_WEBP: return "WebP";
    // Schemes not listed here are described just as compressed.
    default: return "compressed";
    }
}

QString colourModelName(const Info &info)
{
    switch (info.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        return info.bits == 1 ? QStringLiteral("black and white") : QStringLiteral("grey");
    case PHOTOMETRIC_PALETTE: return QStringLiteral("palette");
    // RGB with four or more samples is described as RGBA, whatever the extra samples are.
    case PHOTOMETRIC_RGB: return info.samples > 3 ? QStringLiteral("RGBA") : QStringLiteral("RGB");
    case PHOTOMETRIC_SEPARATED: return QStringLiteral("CMYK");
    case PHOTOMETRIC_YCBCR: return QStringLiteral("YCbCr");
    case PHOTOMETRIC_CIELAB: case PHOTOMETRIC_ICCLAB: case PHOTOMETRIC_ITULAB: return QStringLiteral("Lab");
    default: return QStringLiteral("other colour model");
    }
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return false;
    // "II" or "MM" gives the byte order, followed by 42 ('*') for classic TIFF or 43 ('+') for
    // BigTIFF, written in that order.
    const QByteArrayView head = bytes.first(4);
    return head == QByteArrayView("II*\0", 4) || head == QByteArrayView("MM\0*", 4)
           || head == QByteArrayView("II+\0", 4) || head == QByteArrayView("MM\0+", 4);
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (!sniff(bytes))
        return error(QStringLiteral("not a TIFF file"));
    MemoryFile file(bytes);
    Handle tiff = TiffIo::open(file, "r");
    if (!tiff)
        return error(file.errorOr(QStringLiteral("cannot read the TIFF header")));
    Info info = readInfo(tiff.get());
    if (!Picture::sizeAllowed(info.width, info.height)) {
        return error(QStringLiteral("TIFF picture of %1 × %2 pixels is empty or too large")
                         .arg(info.width)
                         .arg(info.height));
    }
    if (info.photometric == PHOTOMETRIC_YCBCR && info.compression == COMPRESSION_JPEG) {
        // The JPEG codec converts to RGB itself, after which the pixels read as plain RGB.
        TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        info.photometric = PHOTOMETRIC_RGB;
    }
    Plan plan;
    const bool ours = planFor(info, plan);
    Result<QImage> image = ours ? readPixels(tiff.get(), file, info, plan) : readWithRgbaInterface(tiff.get(), file, info);
    if (!image.ok())
        return image.error();

    // Only pixels read by readPixels need the orientation applied; the RGBA interface already
    // returned them top-left.
    const QImage upright = ours ? oriented(*image, info.orientation) : *image;
    if (upright.isNull())
        return error(QStringLiteral("not enough memory for the picture"));
    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(upright,
                                            dpiOf(info.xResolution, info.resolutionUnit),
                                            dpiOf(info.yResolution, info.resolutionUnit));
    // Reports the depth and sample count stored in the file, not those of the 8-bit picture.
    loaded.params.bitsPerSample = info.bits;
    loaded.params.samplesPerPixel = info.samples;
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &)
{
    if (picture.isEmpty())
        return error(QStringLiteral("cannot write an empty picture"));
    // 8-bit RGB, or RGBA with unassociated alpha when the picture has an alpha plane; Deflate at
    // its fastest level with the horizontal predictor, in strips of about 256 KB. On screen
    // pictures that is as quick as LZW and a fifth smaller; higher levels gain a few per cent at
    // several times the time. Every current TIFF reader reads Deflate.
    const bool alpha = picture.hasAlpha();
    const int samples = alpha ? 4 : 3;
    const std::int64_t rowBytes = std::int64_t(picture.width()) * samples;
    // Width 1000 in RGB is 3000 bytes per row, which gives 87 rows per strip; rows over 256 KB get
    // one row per strip.
    const std::uint32_t rowsPerStrip = std::uint32_t(std::max<std::int64_t>(1, (256 << 10) / rowBytes));
    // Classic TIFF addresses 4 GB; larger pictures need BigTIFF.
    const bool big = rowBytes * picture.height() > (std::int64_t(3) << 30);

    QByteArray out;
    // The memory file writes into out, which is complete only after the handle is closed below.
    MemoryFile file(&out);
    // "w8" opens the file as BigTIFF.
    Handle tiff = TiffIo::open(file, big ? "w8" : "w");
    if (!tiff)
        return error(file.errorOr(QStringLiteral("cannot start a TIFF file")));
    TIFF *t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(picture.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(picture.height()));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (alpha) {
        // Unassociated alpha: the colour samples are written as the picture holds them, without
        // being multiplied by the opacity.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Deflate level 1, the fastest.
    TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(picture.dpiX()));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(picture.dpiY()));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

    std::vector<std::uint8_t> line(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *src = picture.constRow(y);
        std::uint8_t *dst = line.data();
        for (int x = 0; x < picture.width(); ++x, dst += samples) {
            dst[0] = std::uint8_t(qRed(src[x]));
            dst[1] = std::uint8_t(qGreen(src[x]));
            dst[2] = std::uint8_t(qBlue(src[x]));
            if (alpha)
                dst[3] = std::uint8_t(qAlpha(src[x]));
        }
        // Scanlines must be written in order from row 0.
        if (TIFFWriteScanline(t, line.data(), std::uint32_t(y), 0) < 0)
            return error(file.errorOr(QStringLiteral("cannot write the TIFF pixels")));
    }
    // Writes the directory of tags after the pixel data.
    if (!TIFFWriteDirectory(t))
        return error(file.errorOr(QStringLiteral("cannot finish the TIFF file")));
    // Closing the handle lets libtiff finish writing into out, so it must happen before out is
    // returned.
    tiff.reset();
    return out;
}

QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("TIFF Bitmap (TIF)");
    if (!sniff(bytes))
        return name;
    MemoryFile file(bytes);
    Handle tiff = TiffIo::open(file, "r");
    if (!tiff)
        return name;
    const Info info = readInfo(tiff.get());
    QString text = QStringLiteral("%1 - %2, %3-bit %4")
                       .arg(name, QLatin1String(compressionName(info.compression)))
                       .arg(qint64(info.bits) * info.samples)
                       .arg(colourModelName(info));
    // Every directory is counted as a page, though decode reads only the first.
    const int pages = TIFFNumberOfDirectories(tiff.get());
    if (pages > 1)
        text += QStringLiteral(", %1 pages").arg(pages);
    return text;
}

} // namespace TiffCodec
