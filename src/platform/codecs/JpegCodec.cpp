/*
 * Reads and writes JPEG pictures through libjpeg, and describes or rates JPEG files by walking
 * their header segments. decode checks the signature, reads the header, checks the size, decodes
 * rows straight into a QImage (converting CMYK through a scratch row), then takes the resolution
 * from JFIF density or else from Exif, and estimates the quality. encode compresses the picture's
 * rows into a growing malloc'd buffer. Each libjpeg step runs in its own function with its own
 * setjmp. A fatal library error makes that function return false and leaves its text in the shared
 * ErrorManager.
 */
#include "platform/codecs/JpegCodec.h"

#include "platform/codecs/Exif.h"
#include "platform/codecs/JpegMarkers.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace JpegCodec {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture; hostile
// files use that to keep a decoder busy for minutes.
constexpr int maxScans = 500;

// Matches the in-memory byte order of a Format_RGB32 pixel, which is a native-endian 0xAARRGGBB
// word: B, G, R, X on little-endian machines and X, R, G, B on big-endian ones. Rows are therefore
// decoded and encoded in place without conversion.
constexpr J_COLOR_SPACE nativeColourSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours records the
// message and jumps back to the setjmp() of the step that was running; those steps hold no
// object with a destructor, so the jump skips nothing but libjpeg's own frames.
struct ErrorManager {
    // Must stay the first member, because libjpeg holds only a pointer to it and the handlers cast
    // that pointer back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Filled by onErrorExit or onProgress before they jump; decode and encode put it into their
    // Error text.
    char message[JMSG_LENGTH_MAX];
};

void onErrorExit(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    // Resumes in whichever of readHeader, readPixels or compress last called setjmp, and that
    // function then returns false.
    std::longjmp(errors->jump, 1);
}

// Levels of 0 and above are trace messages; they return without output, as do all warnings other
// than a premature end of file.
void onMessage(j_common_ptr cinfo, int level)
{
    // A file that ends before its last scan would be shown half grey; we call it damaged.
    // Other warnings (stray bytes between markers and the like) leave a usable picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        onErrorExit(cinfo);
}

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        const auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
        // input_scan_number counts the scans begun, so the 501st scan stops the decode with this
        // message.
        if (dinfo->input_scan_number > maxScans) {
            auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
            std::snprintf(errors->message, sizeof errors->message, "more than %d scans", maxScans);
            std::longjmp(errors->jump, 1);
        }
    }
}

void installErrorManager(jpeg_common_struct *cinfo, ErrorManager *errors)
{
    // jpeg_std_error fills in the standard handlers and two of them are then replaced; this has to
    // happen before jpeg_create_* so that errors during creation also jump.
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = onErrorExit;
    errors->pub.emit_message = onMessage;
    // Cleared because a readPixels failure from a short jpeg_read_scanlines count returns without
    // any message being formatted.
    errors->message[0] = '\0';
}

// The facts decode needs from the header, copied out of cinfo while readHeader's setjmp still
// guards the read.
struct Header {
    int width = 0;
    int height = 0;
    int components = 0;
    // True for both CMYK and YCCK files; readPixels asks libjpeg for CMYK output in either case.
    bool cmyk = false;
    bool adobe = false;
    // Set only when a JFIF segment gives a real unit; unit 0 carries only an aspect ratio, so
    // decode then falls back to Exif.
    bool jfifDensity = false;
    int densityUnit = 0;
    int densityX = 0;
    int densityY = 0;
};

// Creates the decompressor over the in-memory bytes and reads the header. Returns false on any
// fatal libjpeg error, with errors->message filled in. The caller destroys cinfo in either case.
bool readHeader(jpeg_decompress_struct *cinfo, ErrorManager *errors, const unsigned char *data,
                unsigned long size, Header *header)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    header->width = int(cinfo->image_width);
    header->height = int(cinfo->image_height);
    header->components = cinfo->num_components;
    header->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    header->adobe = cinfo->saw_Adobe_marker;
    header->jfifDensity = cinfo->saw_JFIF_marker && cinfo->density_unit != 0;
    header->densityUnit = cinfo->density_unit;
    header->densityX = cinfo->X_density;
    header->densityY = cinfo->Y_density;
    return true;
}

// Decodes into the picture's rows: directly as BGRX for grey and colour files, through a CMYK
// row for four-colour files.
bool readPixels(jpeg_decompress_struct *cinfo, ErrorManager *errors, unsigned char *bits, std::size_t stride,
                unsigned char *cmykRow, bool adobe)
{
    if (setjmp(errors->jump))
        return false;
    const bool cmyk = cmykRow != nullptr;
    // Must be set before jpeg_start_decompress, which fixes the output layout; libjpeg converts
    // grey and YCbCr data to the chosen layout.
    cinfo->out_color_space = cmyk ? JCS_CMYK : nativeColourSpace;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        auto *target = reinterpret_cast<QRgb *>(bits + std::size_t(y) * stride);
        // For colour files libjpeg writes straight into the image row; for CMYK files it fills the
        // scratch row of width * 4 bytes.
        JSAMPROW row = cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(target);
        // A short count is treated as a failure, and errors->message stays empty in that case.
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
        if (!cmyk)
            continue;
        // Adobe's files store the inks inverted (255 = no ink), which is what most CMYK JPEGs
        // are; plain files store ink amounts.
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
            int c = cmykRow[x * 4], m = cmykRow[x * 4 + 1], yy = cmykRow[x * 4 + 2], k = cmykRow[x * 4 + 3];
            if (!adobe) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            // Each channel is the ink-free level times black's ink-free level, rounded: c = 255
            // (no cyan) and k = 128 give red (255 * 128 + 127) / 255 = 128.
            target[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (yy * k + 127) / 255);
        }
    }
    // Finishing reads on to the end marker, so a file cut off after its last row still raises
    // JWRN_JPEG_EOF here and fails through onMessage.
    jpeg_finish_decompress(cinfo);
    return true;
}

// Rounds to whole dots per inch, converting from centimetres when asked: 118 dots per cm gives
// 299.72, which rounds to 300. Values below 1 or above a million, and NaN, fall back to
// DefaultDpi.
int dpiFrom(double value, bool centimetres)
{
    const double dpi = std::nearbyint(centimetres ? value * 2.54 : value);
    return dpi >= 1 && dpi <= 1000000 ? int(dpi) : Picture::DefaultDpi;
}

// A destination that grows a malloc'd buffer we own, so that it is ours to free whether or not
// the compression succeeds.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    unsigned char *buffer = nullptr;
    // Bytes allocated. size is set only by termDestination, so it stays 0 after a failed
    // compression.
    std::size_t capacity = 0;
    std::size_t size = 0;
};

void initDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // Starts at 64 KiB, and growDestination doubles it from there.
    dest->capacity = 1 << 16;
    dest->buffer = static_cast<unsigned char *>(std::malloc(dest->capacity));
    if (!dest->buffer)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

// libjpeg calls this when the whole buffer is full, so output resumes at the old capacity: 65536
// bytes grow to 131072, with 65536 free. A failed realloc leaves the old block in dest->buffer,
// which encode still frees after the jump.
boolean growDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    const std::size_t capacity = dest->capacity * 2;
    auto *grown = static_cast<unsigned char *>(std::realloc(dest->buffer, capacity));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->buffer = grown;
    dest->pub.next_output_byte = grown + dest->capacity;
    dest->pub.free_in_buffer = capacity - dest->capacity;
    dest->capacity = capacity;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // Bytes written are the capacity less what is still free; libjpeg calls this from
    // jpeg_finish_compress.
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// Runs the whole compression into dest. Returns false on a fatal error, after which dest->buffer
// may still hold a block that the caller must free.
bool compress(jpeg_compress_struct *cinfo, ErrorManager *errors, const Picture &picture, int quality,
              MemoryDestination *dest)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_compress(cinfo);
    // Set after jpeg_create_compress, which resets the struct apart from its error manager.
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = growDestination;
    dest->pub.term_destination = termDestination;
    cinfo->dest = &dest->pub;
    cinfo->image_width = JDIMENSION(picture.width());
    cinfo->image_height = JDIMENSION(picture.height());
    cinfo->input_components = 4;
    cinfo->in_color_space = nativeColourSpace; // the alpha byte of ARGB32 pixels is skipped as X
    // jpeg_set_defaults reads in_color_space and resets the quality and JFIF fields, hence this
    // order.
    jpeg_set_defaults(cinfo);
    // TRUE caps every table entry at 255, the same limit scaled() applies to baseline tables, so
    // estimateJpegQuality can match these files exactly.
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->write_JFIF_header = TRUE;
    cinfo->density_unit = 1; // dots per inch
    // Clamped to fit the 16-bit field: a dpi of 0 is written as 1, and 70000 as 65535.
    cinfo->X_density = UINT16(std::clamp(picture.dpiX(), 1, 65535));
    cinfo->Y_density = UINT16(std::clamp(picture.dpiY(), 1, 65535));
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg's row type is non-const, hence the cast on the picture's read-only row.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE *>(picture.constRow(int(cinfo->next_scanline))));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// Destroys the decompressor on every return from decode, including the early error returns after
// readHeader.
struct DecompressGuard {
    jpeg_decompress_struct *cinfo;
    ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

} // namespace

bool sniff(QByteArrayView bytes)
{
    // A JPEG starts with the SOI marker FF D8, followed by the FF of the next marker.
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xff && uchar(bytes[1]) == 0xd8 && uchar(bytes[2]) == 0xff;
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (!sniff(bytes))
        return Error{QStringLiteral("not a JPEG file")};

    jpeg_decompress_struct cinfo;
    // Zeroed so that fields libjpeg has not yet set read as null, including before
    // jpeg_create_decompress runs inside readHeader.
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager errors;
    installErrorManager(reinterpret_cast<j_common_ptr>(&cinfo), &errors);
    jpeg_progress_mgr progress;
    // Only the monitor is set here; libjpeg fills in the counters.
    progress.progress_monitor = onProgress;
    DecompressGuard guard{&cinfo};
    Header header;
    if (!readHeader(&cinfo, &errors, reinterpret_cast<const unsigned char *>(bytes.data()),
                    (unsigned long)bytes.size(), &header))
        return Error{QStringLiteral("damaged JPEG file: %1").arg(QString::fromUtf8(errors.message))};
    // Installed after the header is read, so the scan limit applies to the decoding in readPixels.
    cinfo.progress = &progress;
    if (!Picture::sizeAllowed(header.width, header.height)) {
        return Error{QStringLiteral("JPEG picture of %1 x %2 pixels is too large").arg(header.width).arg(header.height)};
    }

    QImage image(header.width, header.height, QImage::Format_RGB32);
    // Holds four bytes per pixel for CMYK files and stays empty for all others.
    std::vector<unsigned char> cmykRow(header.cmyk ? std::size_t(header.width) * 4 : 0);
    if (image.isNull())
        return Error{QStringLiteral("not enough memory for the JPEG picture")};
    if (!readPixels(&cinfo, &errors, image.bits(), std::size_t(image.bytesPerLine()),
                    header.cmyk ? cmykRow.data() : nullptr, header.adobe))
        return Error{QStringLiteral("damaged JPEG file: %1").arg(QString::fromUtf8(errors.message))};

    int dpiX = Picture::DefaultDpi;
    int dpiY = Picture::DefaultDpi;
    // JFIF units 1 and 2 mean dots per inch and dots per centimetre, and dpiFrom turns a zero
    // density into DefaultDpi. Otherwise Exif is tried, where unit 2 means inches and 3 means
    // centimetres, and both values must be positive.
    if (header.jfifDensity && (header.densityUnit == 1 || header.densityUnit == 2)) {
        dpiX = dpiFrom(header.densityX, header.densityUnit == 2);
        dpiY = dpiFrom(header.densityY, header.densityUnit == 2);
    } else {
        const ExifInfo exif = Codecs::readExif(bytes);
        if (exif.xResolution > 0 && exif.yResolution > 0
            && (exif.resolutionUnit == 2 || exif.resolutionUnit == 3)) {
            dpiX = dpiFrom(exif.xResolution, exif.resolutionUnit == 3);
            dpiY = dpiFrom(exif.yResolution, exif.resolutionUnit == 3);
        }
    }

    LoadedPicture loaded{Picture(image, dpiX, dpiY), FormatParams{}};
    loaded.params.fileType = FileType::Jpeg;
    loaded.params.bitsPerSample = 8;
    // Records the file's own component count, for example 4 for CMYK, even though the picture
    // itself is always RGB32.
    loaded.params.samplesPerPixel = header.components;
    // Returns 0 when no quality matches, which leaves jpegQuality at its default.
    const int quality = Codecs::estimateJpegQuality(bytes);
    if (quality >= 1 && quality <= 100)
        loaded.params.jpegQuality = quality;
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    if (picture.width() > JPEG_MAX_DIMENSION || picture.height() > JPEG_MAX_DIMENSION) {
        return Error{QStringLiteral("JPEG cannot hold a picture wider or taller than %1 pixels")
                         .arg(JPEG_MAX_DIMENSION)};
    }
    // Requests outside 1 to 100, such as 0 or 150, fall back to 90.
    const int quality = params.jpegQuality >= 1 && params.jpegQuality <= 100 ? params.jpegQuality : 90;

    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager errors;
    installErrorManager(reinterpret_cast<j_common_ptr>(&cinfo), &errors);
    MemoryDestination dest;
    const bool ok = compress(&cinfo, &errors, picture, quality, &dest);
    // Destroyed on both outcomes; errors.message and dest live outside cinfo and stay readable
    // afterwards.
    jpeg_destroy_compress(&cinfo);
    // Starts out as the failure, carrying whatever message the jump left, and is replaced only
    // when compression finished.
    Result<QByteArray> result = Error{QStringLiteral("JPEG writer failed: %1").arg(QString::fromUtf8(errors.message))};
    if (ok) {
        try {
            result = QByteArray(reinterpret_cast<const char *>(dest.buffer), qsizetype(dest.size));
        } catch (const std::bad_alloc &) {
            result = Error{QStringLiteral("not enough memory to write the JPEG picture")};
        }
    }
    // Freed on every path; it is null when compression failed before initDestination ran.
    std::free(dest.buffer);
    return result;
}

// Builds a one-line summary, such as "JPEG Bitmap (JPG) - progressive Huffman, YCbCr", from the
// segments up to the first frame header, without decoding the picture. Returns just the name when
// no frame header is found.
QString describe(QByteArrayView bytes)
{
    QString coding;
    int components = 0;
    bool rgbIds = false;
    int adobeTransform = -1;
    bool jfif = false;
    JpegMarkers::forEachSegment(bytes, [&](int marker, QByteArrayView payload) {
        if (marker == JpegMarkers::APP0 && payload.startsWith("JFIF"))
            jfif = true;
        // Byte 11 of an Adobe segment is its colour transform: 0 means none, 1 means YCbCr and 2
        // means YCCK.
        if (marker == JpegMarkers::APP14 && payload.size() >= 12 && payload.startsWith("Adobe"))
            adobeTransform = uchar(payload[11]);
        if (JpegMarkers::isStartOfFrame(marker) && payload.size() >= 6) {
            // Markers from 0xc9 up use arithmetic coding; the ones below use Huffman.
            const bool arithmetic = marker >= 0xc9;
            const bool progressive = marker == 0xc2 || marker == 0xca || marker == 0xc6 || marker == 0xce;
            const bool lossless = marker == 0xc3 || marker == 0xcb || marker == 0xc7 || marker == 0xcf;
            coding = arithmetic ? QStringLiteral("arithmetic") : QStringLiteral("Huffman");
            if (progressive)
                coding = QStringLiteral("progressive ") + coding;
            if (lossless)
                coding = QStringLiteral("lossless ") + coding;
            // In a frame payload, bytes 0 to 4 hold the precision, height and width, byte 5 holds
            // the component count, and each component's three-byte entry starts with its id at 6,
            // 9 and 12.
            components = uchar(payload[5]);
            if (components == 3 && payload.size() >= 6 + 9)
                rgbIds = payload[6] == 'R' && payload[9] == 'G' && payload[12] == 'B';
            // Stops the walk at the first frame header.
            return false;
        }
        return true;
    });
    const QString name = QStringLiteral("JPEG Bitmap (JPG)");
    if (coding.isEmpty())
        return name;
    QString model;
    switch (components) {
    case 1: model = QStringLiteral("greyscale"); break;
    case 3:
        // Three components count as RGB when Adobe gives transform 0, or when their ids spell R,
        // G, B and there is neither a JFIF nor an Adobe segment; otherwise they count as YCbCr.
        model = (adobeTransform == 0 || (rgbIds && !jfif && adobeTransform < 0)) ? QStringLiteral("RGB")
                                                                                : QStringLiteral("YCbCr");
        break;
    // Four components count as YCCK only for Adobe transform 2.
    case 4: model = adobeTransform == 2 ? QStringLiteral("YCCK") : QStringLiteral("CMYK"); break;
    default: model = QStringLiteral("%1 components").arg(components); break;
    }
    return QStringLiteral("%1 - %2, %3").arg(name, coding, model);
}

} // namespace JpegCodec

namespace {

// The example tables of the JPEG standard in natural order, which libjpeg and most writers scale
// by quality.
constexpr std::array<int, 64> standardLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> standardChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Maps the i-th value as stored in a DQT segment, which is in zigzag order, to its row-major place
// in the 8 by 8 table, so stored tables line up with the standard ones above.
constexpr std::array<int, 64> zigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The table libjpeg's jpeg_set_quality() makes from a standard table.
int scaled(int base, int quality, bool baseline)
{
    // Quality 50 gives scale 100 and leaves the base unchanged. Quality 75 gives scale 50, so a
    // base of 16 becomes (800 + 50) / 100 = 8. Quality 25 gives scale 200 and 32. Quality 100
    // gives scale 0, which is clamped to 1.
    const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    const long value = std::clamp((base * scale + 50) / 100, 1L, 32767L);
    // Baseline tables hold 8-bit entries, so they are capped at 255; 16-bit tables keep values up
    // to 32767.
    return int(baseline ? std::min(value, 255L) : value);
}

} // namespace

// Reads every DQT table in the header and returns the libjpeg quality from 1 to 100 whose scaled
// standard tables best match tables 0 and 1. Returns 0 when the header is malformed, has no table
// 0, or no quality comes close.
int Codecs::estimateJpegQuality(QByteArrayView bytes)
{
    std::array<std::array<int, 64>, 4> tables{};
    std::array<bool, 4> present{};
    std::array<bool, 4> wide{};
    bool damaged = false;
    const bool parsed = JpegMarkers::forEachSegment(bytes, [&](int marker, QByteArrayView payload) {
        if (marker != JpegMarkers::DQT)
            return true;
        qsizetype pos = 0;
        // One DQT segment may hold several tables back to back, each a precision/id byte followed
        // by 64 one-byte or two-byte big-endian values; a later table with the same id overwrites
        // the earlier one.
        while (pos < payload.size()) {
            const int precision = uchar(payload[pos]) >> 4;
            const int id = uchar(payload[pos]) & 15;
            const qsizetype size = precision ? 128 : 64;
            // An id above 3, a precision above 1 or a table cut short marks the header as damaged,
            // which stops the walk.
            if (id > 3 || precision > 1 || payload.size() - pos - 1 < size) {
                damaged = true;
                return false;
            }
            for (int i = 0; i < 64; ++i) {
                const int value = precision ? (uchar(payload[pos + 1 + 2 * i]) << 8) | uchar(payload[pos + 2 + 2 * i])
                                            : uchar(payload[pos + 1 + i]);
                tables[id][zigzagToNatural[i]] = value;
            }
            present[id] = true;
            wide[id] = precision == 1;
            pos += 1 + size;
        }
        return true;
    });
    // Without table 0 there is no luminance table to compare against.
    if (!parsed || damaged || !present[0])
        return 0;

    // The quality whose scaled tables lie nearest; accepted when it matches exactly or the
    // tables differ from it by little, so that a writer's own tables are not misread.
    int best = 0;
    double bestDeviation = 1e300;
    for (int quality = 1; quality <= 100; ++quality) {
        long difference = 0;
        long total = 0;
        // Only tables 0 and 1 are scored; tables 2 and 3 are read but ignored.
        for (int t = 0; t < 2; ++t) {
            if (!present[t])
                continue;
            const auto &standard = t == 0 ? standardLuminance : standardChrominance;
            for (int i = 0; i < 64; ++i) {
                const int expected = scaled(standard[i], quality, !wide[t]);
                difference += std::abs(tables[t][i] - expected);
                total += expected;
            }
        }
        // A relative error. Since table 0 is present, total sums at least 64 expected values of at
        // least 1 each, so it is never zero.
        const double deviation = double(difference) / double(total);
        // The strict comparison keeps the lowest quality when scores tie.
        if (deviation < bestDeviation) {
            bestDeviation = deviation;
            best = quality;
        }
    }
    // Accepted when the entries differ from the scaled ones by no more than 10% of the scaled
    // entries' sum.
    return bestDeviation <= 0.1 ? best : 0;
}
