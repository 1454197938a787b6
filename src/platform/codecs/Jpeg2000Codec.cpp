/*
 * Decodes .jp2 files and raw JPEG 2000 code streams into pictures and encodes pictures back, both
 * through OpenJPEG. decode picks the container by signature and hands both kinds to decodeStream,
 * which checks the header before any sample allocation, decodes either the whole picture or one
 * tile at a time, and paints the samples into an ARGB image through layoutOf and sampleAt.
 * encodeStream writes full-width tiles of 8-bit sRGB planes, then adds a resolution box for JP2
 * output. describe reads only the main code-stream header via Jpeg2000Boxes.
 */
#include "platform/codecs/Jpeg2000Codec.h"

#include "platform/codecs/CodecIo.h"
#include "platform/codecs/Jpeg2000Boxes.h"
#include "platform/codecs/OpenJpegIo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Jpeg2000Codec {

namespace {

using OpenJpegIo::Codec;
using OpenJpegIo::Image;
using OpenJpegIo::Messages;
using OpenJpegIo::Stream;

// The signature box that opens a .jp2 file; all 12 bytes are compared, including the leading
// zeros, which is why the length is given explicitly where it is used.
constexpr char Jp2Signature[] = "\x00\x00\x00\x0c\x6a\x50\x20\x20\x0d\x0a\x87\x0a";
// checkHeader refuses images with more components, and layoutOf looks at no more than four.
constexpr int MaxComponents = 4;
// checkHeader refuses precision above this; sampleAt scales each component from its own maximum.
constexpr int MaxPrecision = 16;
// Pictures are encoded in tiles of at most this many pixels (full-width bands), so that
// OpenJPEG holds one band rather than the whole of a long capture.
constexpr std::int64_t TilePixels = 16 << 20;
// Largest decoded samples of a tiled picture held at once rather than a tile at a time.
constexpr std::uint64_t WholeDecodeBytes = std::uint64_t(1) << 30;

Error error(const QString &text)
{
    return Error{text};
}

// How the components of a decoded image make a colour.
struct Layout {
    // The model decides how many entries of colour[] are read: Grey one, Rgb and Ycc three, Cmyk
    // four.
    enum Model { Grey, Rgb, Ycc, Cmyk } model = Grey;
    // Indices into opj_image_t::comps, one per colour channel of the model.
    int colour[4] = {0, 0, 0, 0};
    // Index of the opacity component, or -1 when there is none.
    int alpha = -1;
    // Set when OpenJPEG marks the alpha component with 2; paint then unpremultiplies each pixel.
    bool premultiplied = false;
};

Layout layoutOf(const opj_image_t &image)
{
    Layout layout;
    // Components beyond the fourth are ignored throughout.
    const int count = std::min<int>(int(image.numcomps), MaxComponents);
    for (int i = 0; i < count; ++i) {
        // The first component flagged as alpha is taken; any later flagged ones count as colour.
        if (image.comps[i].alpha && layout.alpha < 0) {
            layout.alpha = i;
            layout.premultiplied = image.comps[i].alpha == 2;
        }
    }
    std::vector<int> colours;
    for (int i = 0; i < count; ++i) {
        if (i != layout.alpha)
            colours.push_back(i);
    }
    if (colours.empty()) {
        // A lone component marked as opacity is still the only picture there is.
        layout.alpha = -1;
        colours.push_back(0);
    }
    const int n = int(colours.size());
    // CMYK needs four colour components and sYCC or e-YCC three; three or more with a subsampled
    // second component and neither grey nor sRGB declared count as YCbCr; other non-grey images
    // with three become RGB; anything else, e.g. two components, is grey.
    if (image.color_space == OPJ_CLRSPC_CMYK && n >= 4)
        layout.model = Layout::Cmyk;
    else if (n >= 3 && (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC))
        layout.model = Layout::Ycc;
    else if (n >= 3 && image.color_space != OPJ_CLRSPC_GRAY
             && (image.comps[colours[1]].dx > 1 || image.comps[colours[1]].dy > 1)
             && image.color_space != OPJ_CLRSPC_SRGB)
        layout.model = Layout::Ycc; // subsampled chroma without a colour space: YCbCr, as usual
    else if (n >= 3 && image.color_space != OPJ_CLRSPC_GRAY)
        layout.model = Layout::Rgb;
    else
        layout.model = Layout::Grey;
    // The channels this model reads; colour components past these stay unused unless chosen as
    // alpha below.
    const int used = layout.model == Layout::Cmyk ? 4 : (layout.model == Layout::Grey ? 1 : 3);
    for (int i = 0; i < used; ++i)
        layout.colour[i] = colours[std::size_t(i)];
    // Grey plus a second component and no channel definition: grey with alpha; likewise RGB
    // plus a fourth.
    if (layout.alpha < 0 && ((layout.model == Layout::Grey && n == 2) || (layout.model != Layout::Grey && n == 4
                                                                           && layout.model != Layout::Cmyk)))
        layout.alpha = colours[std::size_t(n - 1)];
    return layout;
}

// One component's sample at a point of the reference grid, scaled to 0..255.
int sampleAt(const opj_image_comp_t &c, std::uint32_t x, std::uint32_t y)
{
    // Maps grid coordinates onto the component's own grid through its subsampling factor and
    // offset, then clamps to its bounds so edge points reuse the edge sample; e.g. dx 2, x 7, x0 1
    // gives index 2.
    const std::int64_t cx = std::clamp<std::int64_t>(std::int64_t(x / c.dx) - c.x0, 0, std::int64_t(c.w) - 1);
    const std::int64_t cy = std::clamp<std::int64_t>(std::int64_t(y / c.dy) - c.y0, 0, std::int64_t(c.h) - 1);
    std::int64_t v = c.data[cy * c.w + cx];
    // Signed samples are shifted up by half their range, e.g. 8-bit -128..127 becomes 0..255.
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    // Values out of range are clamped before scaling by the component's maximum: 255 for 8-bit,
    // 65535 for 16-bit.
    const std::int64_t max = (std::int64_t(1) << c.prec) - 1;
    return CodecIo::scaleTo8(std::uint32_t(std::clamp<std::int64_t>(v, 0, max)), std::uint32_t(max));
}

int clampByte(double v)
{
    // Rounds to the nearest integer and clips, for the YCbCr conversion results.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Writes the decoded samples of `image` (the whole picture or one tile) covering the
// picture rectangle [x0, x1) × [y0, y1) into `out`.
void paint(const opj_image_t &image, std::uint32_t originX, std::uint32_t originY, std::uint32_t x0,
           std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, QImage &out)
{
    // A component with no decoded samples makes this call paint nothing, leaving out as it was.
    for (std::uint32_t i = 0; i < image.numcomps; ++i) {
        if (!image.comps[i].data || image.comps[i].w == 0 || image.comps[i].h == 0)
            return;
    }
    const Layout layout = layoutOf(image);
    const opj_image_comp_t *comps = image.comps;
    const opj_image_comp_t &first = comps[layout.colour[0]];
    // The common case: unsigned 8-bit components at full resolution covering the region.
    bool plain = layout.model == Layout::Rgb || layout.model == Layout::Grey;
    // The fast path needs every component 8-bit, unsigned and not subsampled, with the same
    // position and size as the first colour component.
    for (std::uint32_t i = 0; i < image.numcomps && i < MaxComponents; ++i) {
        const opj_image_comp_t &c = comps[i];
        plain = plain && c.dx == 1 && c.dy == 1 && c.prec == 8 && !c.sgnd && c.x0 == first.x0 && c.y0 == first.y0
                && c.w == first.w && c.h == first.h;
    }
    // The buffer must also start exactly at the region's top-left on the grid and span it, so data
    // row y - y0 is picture row y.
    plain = plain && !layout.premultiplied && first.x0 == originX + x0 && first.y0 == originY + y0
            && first.w >= x1 - x0 && first.h >= y1 - y0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        // out is Format_ARGB32, so each scan line is an array of QRgb.
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(int(y)));
        if (plain) {
            // The row stride is the component width, which may exceed the region width; index i
            // starts at the region's left edge because first.x0 equals it.
            const std::size_t row = std::size_t(y - y0) * first.w;
            const OPJ_INT32 *r = comps[layout.colour[0]].data + row;
            const OPJ_INT32 *g = comps[layout.colour[1]].data + row;
            const OPJ_INT32 *b = comps[layout.colour[2]].data + row;
            const OPJ_INT32 *a = layout.alpha >= 0 ? comps[layout.alpha].data + row : nullptr;
            for (std::uint32_t x = x0, i = 0; x < x1; ++x, ++i) {
                const int red = std::clamp(r[i], 0, 255);
                const int green = layout.model == Layout::Grey ? red : std::clamp(g[i], 0, 255);
                const int blue = layout.model == Layout::Grey ? red : std::clamp(b[i], 0, 255);
                line[x] = qRgba(red, green, blue, a ? std::clamp(a[i], 0, 255) : 255);
            }
            continue;
        }
        // General path: every pixel samples each used component at its grid point, which handles
        // subsampling, precision, signedness and offsets.
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint32_t gx = originX + x;
            const std::uint32_t gy = originY + y;
            int c[4] = {0, 0, 0, 0};
            const int used = layout.model == Layout::Cmyk ? 4 : (layout.model == Layout::Grey ? 1 : 3);
            for (int k = 0; k < used; ++k)
                c[k] = sampleAt(comps[layout.colour[k]], gx, gy);
            QRgb colour;
            switch (layout.model) {
            case Layout::Grey:
                colour = qRgb(c[0], c[0], c[0]);
                break;
            case Layout::Rgb:
                colour = qRgb(c[0], c[1], c[2]);
                break;
            // JFIF-style YCbCr to RGB, with chroma centred on 128.
            case Layout::Ycc: {
                const double cb = c[1] - 128.0;
                const double cr = c[2] - 128.0;
                colour = qRgb(clampByte(c[0] + 1.402 * cr), clampByte(c[0] - 0.344136 * cb - 0.714136 * cr),
                              clampByte(c[0] + 1.772 * cb));
                break;
            }
            // CMYK: each channel is inverted and scaled by the inverted black, e.g. C 0 and K 128
            // give red 255·127/255 = 127.
            default:
                colour = qRgb((255 - c[0]) * (255 - c[3]) / 255, (255 - c[1]) * (255 - c[3]) / 255,
                              (255 - c[2]) * (255 - c[3]) / 255);
                break;
            }
            const int alpha = layout.alpha >= 0 ? sampleAt(comps[layout.alpha], gx, gy) : 255;
            // The alpha byte replaces whatever qRgb put in the top byte.
            colour = (colour & 0x00ffffffu) | (QRgb(alpha) << 24);
            // Premultiplied sources are divided back out to match the straight-alpha
            // Format_ARGB32.
            line[x] = layout.premultiplied ? qUnpremultiply(colour) : colour;
        }
    }
}

// Checks a header before OpenJPEG allocates anything for the samples.
Status checkHeader(const opj_image_t &image)
{
    // Uses header fields alone: an empty area, an area over the picture limit, zero or more than
    // four components, or a component with zero subsampling or precision outside 1..16 is refused.
    if (image.x1 <= image.x0 || image.y1 <= image.y0)
        return error(QStringLiteral("JPEG 2000 picture has no pixels"));
    if (!Picture::sizeAllowed(std::int64_t(image.x1) - image.x0, std::int64_t(image.y1) - image.y0)) {
        return error(QStringLiteral("JPEG 2000 picture of %1 × %2 pixels is too large")
                         .arg(std::int64_t(image.x1) - image.x0)
                         .arg(std::int64_t(image.y1) - image.y0));
    }
    if (image.numcomps < 1 || image.numcomps > MaxComponents)
        return error(QStringLiteral("JPEG 2000 pictures with %1 components are not supported").arg(image.numcomps));
    for (std::uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t &c = image.comps[i];
        // A zero dx or dy would divide by zero in sampleAt.
        if (c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > MaxPrecision)
            return error(QStringLiteral("JPEG 2000 component %1 has an unsupported layout").arg(i));
    }
    return {};
}

Result<LoadedPicture> decodeStream(QByteArrayView bytes, bool jp2)
{
    // Attached to the codec right after creation; errorOr supplies the message of each failure
    // below.
    Messages messages;
    Codec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return error(QStringLiteral("cannot start the JPEG 2000 decoder"));
    messages.attach(codec.get());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return error(messages.errorOr(QStringLiteral("cannot set up the JPEG 2000 decoder")));
    Stream stream = OpenJpegIo::readStream(bytes);
    opj_image_t *raw = nullptr;
    // Only the header is read here, so checkHeader can refuse a picture before any sample memory
    // exists.
    const bool headerRead = stream && opj_read_header(stream.get(), codec.get(), &raw);
    Image image(raw);
    if (!headerRead || !image)
        return error(messages.errorOr(QStringLiteral("JPEG 2000 header is damaged")));
    if (Status status = checkHeader(*image); !status.ok())
        return status.error();

    const std::uint32_t originX = image->x0;
    const std::uint32_t originY = image->y0;
    const std::uint32_t width = image->x1 - image->x0;
    const std::uint32_t height = image->y1 - image->y0;
    // The bit depth reported to callers is the first component's precision.
    const int bits = int(image->comps[0].prec);
    std::uint32_t tilesAcross = 1, tilesDown = 1, tileX = 0, tileY = 0, tileWidth = 0, tileHeight = 0;
    // Without code-stream info the picture counts as a single tile, which forces the whole-picture
    // path.
    if (opj_codestream_info_v2_t *info = opj_get_cstr_info(codec.get())) {
        tilesAcross = info->tw;
        tilesDown = info->th;
        tileX = info->tx0;
        tileY = info->ty0;
        tileWidth = info->tdx;
        tileHeight = info->tdy;
        opj_destroy_cstr_info(&info);
    }

    // The size is already within the picture limit, but the allocation can still fail; a null
    // QImage is reported rather than painted.
    QImage out(int(width), int(height), QImage::Format_ARGB32);
    if (out.isNull())
        return error(QStringLiteral("not enough memory for the picture"));
    const std::uint64_t tiles = std::uint64_t(tilesAcross) * tilesDown;
    // OpenJPEG's tile-by-tile decoding walks every tile of the picture for each tile it decodes,
    // so tens of thousands of tiny tiles take minutes; decoding the whole picture at once is
    // linear but holds every component's samples as 32-bit integers. Tiles one at a time only
    // where that would take too much memory.
    const bool wholeAtOnce =
        tiles <= 1 || std::uint64_t(width) * height * image->numcomps * sizeof(OPJ_INT32) <= WholeDecodeBytes;
    // E.g. 20000 × 20000 with 3 components needs 20000·20000·3·4 = 4.8e9 bytes, more than 2^30, so
    // a multi-tile picture of that size is decoded tile by tile.
    if (wholeAtOnce) {
        // opj_end_decompress must follow opj_decode; a failure of either discards the picture.
        if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
            return error(messages.errorOr(QStringLiteral("JPEG 2000 data is damaged")));
        // The painted region is the whole picture, with samples read at the image origin's offset.
        paint(*image, originX, originY, 0, 0, width, height, out);
    } else {
        // One tile at a time, so that only one tile's samples are held.
        for (std::uint64_t t = 0; t < tiles; ++t) {
            // image receives the samples of tile t alone and is reused for each tile.
            if (!opj_get_decoded_tile(codec.get(), stream.get(), image.get(), OPJ_UINT32(t)))
                return error(messages.errorOr(QStringLiteral("JPEG 2000 tile is damaged")));
            // Tile t's column and row in raster order, e.g. t 5 with 4 across is column 1, row 1.
            const std::uint64_t p = t % tilesAcross;
            const std::uint64_t q = t / tilesAcross;
            // Tile bounds on the grid, clipped to the picture area so that edge tiles are trimmed.
            const std::uint64_t gx0 = std::max<std::uint64_t>(tileX + p * tileWidth, originX);
            const std::uint64_t gy0 = std::max<std::uint64_t>(tileY + q * tileHeight, originY);
            const std::uint64_t gx1 = std::min<std::uint64_t>(tileX + (p + 1) * tileWidth, originX + width);
            const std::uint64_t gy1 = std::min<std::uint64_t>(tileY + (q + 1) * tileHeight, originY + height);
            // A tile wholly outside the picture area paints nothing.
            if (gx1 > gx0 && gy1 > gy0)
                paint(*image, originX, originY, std::uint32_t(gx0 - originX), std::uint32_t(gy0 - originY),
                      std::uint32_t(gx1 - originX), std::uint32_t(gy1 - originY), out);
        }
    }
    const int samples = int(image->numcomps);
    // Only JP2 carries resolution boxes; raw code streams report 0, 0.
    const auto [dpiX, dpiY] = jp2 ? Jpeg2000Boxes::resolution(bytes) : std::pair<int, int>{0, 0};
    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(std::move(out), dpiX, dpiY);
    loaded.params.bitsPerSample = bits;
    loaded.params.samplesPerPixel = samples;
    return loaded;
}

Result<QByteArray> encodeStream(const Picture &picture, const FormatParams &params, bool jp2)
{
    if (picture.isEmpty())
        return error(QStringLiteral("cannot write an empty picture"));
    const bool alpha = picture.hasAlpha();
    // Output is always RGB, with a fourth opacity component only when the picture has alpha.
    const int components = alpha ? 4 : 3;
    const std::uint32_t width = std::uint32_t(picture.width());
    const std::uint32_t height = std::uint32_t(picture.height());
    // Rows per tile: TilePixels over the width, at least 64 and at most the height; e.g. width
    // 4096 gives 4096 rows, width 500000 gives 64.
    const std::uint32_t tileRows =
        std::min<std::uint32_t>(height, std::uint32_t(std::max<std::int64_t>(64, TilePixels / width)));

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // The rate is the fraction of the uncompressed size to aim for; OpenJPEG takes its inverse,
    // the compression ratio. A rate of 1 or more asks for lossless coding (reversible 5/3
    // wavelet); nonsense rates fall back to the usual 0.1.
    double rate = params.j2kRate;
    // NaN, infinities, zero and negatives become 0.1, a compression ratio of 10.
    if (!std::isfinite(rate) || rate <= 0)
        rate = 0.1;
    parameters.tcp_numlayers = 1;
    // A single quality layer whose size comes from rate allocation over tcp_rates.
    parameters.cp_disto_alloc = 1;
    if (rate < 1) {
        parameters.irreversible = 1;
        // The ratio is 1/rate with the rate floored at 0.001, so at most 1000:1; e.g. rate 0.1
        // gives 10.
        parameters.tcp_rates[0] = float(1.0 / std::max(rate, 0.001));
    } else {
        parameters.irreversible = 0;
        // A ratio of 0 sets no rate limit, so the reversible wavelet codes losslessly.
        parameters.tcp_rates[0] = 0;
    }
    // Applies the multi-component colour transform to the first three components.
    parameters.tcp_mct = 1;
    // Each resolution level halves the picture; the smallest must keep a pixel.
    const std::uint32_t shortest = std::min(width, tileRows);
    int levels = 1;
    // Levels grow while 2^levels fits the shortest side, capped at 6; e.g. shortest 40 gives 6,
    // shortest 3 gives 2, shortest 1 stays at 1.
    while (levels < 6 && (std::uint32_t(1) << levels) <= shortest)
        ++levels;
    parameters.numresolution = levels;
    // Tiles are full-width bands from the origin; only the last may be shorter.
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = 0;
    parameters.cp_ty0 = 0;
    parameters.cp_tdx = int(width);
    parameters.cp_tdy = int(tileRows);

    // Per-component geometry: full resolution, unsigned 8-bit samples.
    opj_image_cmptparm_t componentParameters[4] = {};
    for (int i = 0; i < components; ++i) {
        opj_image_cmptparm_t &c = componentParameters[i];
        c.dx = 1;
        c.dy = 1;
        c.w = width;
        c.h = height;
        c.prec = 8;
        c.sgnd = 0;
    }
    // A tile-created image has no sample buffers; its data arrives tile by tile through
    // opj_write_tile.
    Image image(opj_image_tile_create(OPJ_UINT32(components), componentParameters, OPJ_CLRSPC_SRGB));
    if (!image)
        return error(QStringLiteral("not enough memory for the JPEG 2000 encoder"));
    // The image area is set explicitly to the whole picture from origin 0, 0, matching the tile
    // grid.
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    // The fourth component is marked as straight (not premultiplied) opacity, matching what
    // layoutOf reads back.
    if (alpha)
        image->comps[3].alpha = 1;

    Messages messages;
    Codec codec(opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return error(QStringLiteral("cannot start the JPEG 2000 encoder"));
    messages.attach(codec.get());
    QByteArray out;
    Stream stream = OpenJpegIo::writeStream(out);
    // Encoder setup and start must succeed before any tile is written; the stream writes into out.
    if (!stream || !opj_setup_encoder(codec.get(), &parameters, image.get())
        || !opj_start_compress(codec.get(), image.get(), stream.get()))
        return error(messages.errorOr(QStringLiteral("cannot set up the JPEG 2000 encoder")));

    // Tile data: each component's plane of 8-bit samples in turn.
    std::vector<std::uint8_t> tile;
    // Ceiling division, e.g. height 10000 with 4096 rows gives 3 tiles, the last 1808 rows high.
    const std::uint32_t tiles = (height + tileRows - 1) / tileRows;
    for (std::uint32_t t = 0; t < tiles; ++t) {
        const std::uint32_t y0 = t * tileRows;
        const std::uint32_t rows = std::min(tileRows, height - y0);
        const std::size_t plane = std::size_t(width) * rows;
        // The buffer holds the tile's planes back to back, each width × rows bytes: red, green,
        // blue, then opacity when present.
        tile.resize(plane * std::size_t(components));
        for (std::uint32_t r = 0; r < rows; ++r) {
            const QRgb *src = picture.constRow(int(y0 + r));
            // Row r sits at offset r × width in every plane; the other planes follow at
            // plane-sized steps.
            std::uint8_t *red = tile.data() + std::size_t(r) * width;
            std::uint8_t *green = red + plane;
            std::uint8_t *blue = green + plane;
            std::uint8_t *opacity = blue + plane;
            for (std::uint32_t x = 0; x < width; ++x) {
                red[x] = std::uint8_t(qRed(src[x]));
                green[x] = std::uint8_t(qGreen(src[x]));
                blue[x] = std::uint8_t(qBlue(src[x]));
                if (alpha)
                    opacity[x] = std::uint8_t(qAlpha(src[x]));
            }
        }
        // Tile indices run in raster order, which for full-width bands is top to bottom.
        if (!opj_write_tile(codec.get(), t, tile.data(), OPJ_UINT32(tile.size()), stream.get()))
            return error(messages.errorOr(QStringLiteral("JPEG 2000 encoding failed")));
    }
    if (!opj_end_compress(codec.get(), stream.get()))
        return error(messages.errorOr(QStringLiteral("JPEG 2000 encoding failed")));
    // The stream is released before out is edited, so no later stream writes land in it.
    stream.reset();
    if (jp2)
        Jpeg2000Boxes::addResolution(out, picture.dpiX(), picture.dpiY());
    return out;
}

QString modelName(int components)
{
    switch (components) {
    case 1: return QStringLiteral("grey");
    case 2: return QStringLiteral("grey with alpha");
    case 3: return QStringLiteral("RGB");
    case 4: return QStringLiteral("RGBA");
    default: return QStringLiteral("%1 components").arg(components);
    }
}

} // namespace

bool sniffJp2(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(Jp2Signature, 12));
}

bool sniffJ2k(QByteArrayView bytes)
{
    return bytes.size() >= 4 && bytes.startsWith(QByteArrayView("\xff\x4f\xff\x51", 4));
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    // JP2 is tried first by its signature box, then a bare code stream; anything else is refused.
    if (sniffJp2(bytes))
        return decodeStream(bytes, true);
    if (sniffJ2k(bytes))
        return decodeStream(bytes, false);
    return error(QStringLiteral("not a JPEG 2000 file"));
}

Result<QByteArray> encodeJp2(const Picture &picture, const FormatParams &params)
{
    return encodeStream(picture, params, true);
}

Result<QByteArray> encodeJ2k(const Picture &picture, const FormatParams &params)
{
    return encodeStream(picture, params, false);
}

QString describe(QByteArrayView bytes)
{
    const bool jp2 = sniffJp2(bytes);
    const QString name = jp2 ? QStringLiteral("JPEG 2000 (JP2)") : QStringLiteral("JPEG 2000 code stream (J2K)");
    const std::optional<Jpeg2000Boxes::CodestreamHeader> h =
        Jpeg2000Boxes::readCodestreamHeader(jp2 ? Jpeg2000Boxes::codestreamOf(bytes) : bytes);
    if (!h)
        return name;
    // Bits are summed over components, e.g. 8-bit with 3 components reads "24-bit RGB".
    return QStringLiteral("%1 - wavelet %2, %3-bit %4")
        .arg(name, h->reversible ? QStringLiteral("5/3") : QStringLiteral("9/7"))
        .arg(h->precision * h->components)
        .arg(modelName(h->components));
}

} // namespace Jpeg2000Codec
