/*
 * Pulls camera data out of a JPEG APP1 segment or a PNG eXIf chunk and turns it into the viewer's
 * EXIF rows. readExif finds the block, has libexif load it as stored, and reads each field through
 * Fields, which tolerates fields in the wrong IFD and formats it cannot use. For Canon cameras,
 * TiffReader also walks the raw TIFF data to the maker note's ISO code. exifRows then formats the
 * numbers into thirteen fixed rows with small text helpers, leaving a value empty where the field
 * is absent.
 */
#include "platform/codecs/Exif.h"

#include "platform/codecs/JpegMarkers.h"

#include <libexif/exif-data.h>

#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The explicit length keeps both NUL bytes; built from the C string alone the array would end at
// the first NUL.
const QByteArray exifHeader("Exif\0\0", 6);

// The EXIF block as libexif takes it: "Exif\0\0" followed by the TIFF structure.
QByteArray findExifBlock(QByteArrayView bytes)
{
    QByteArray block;
    // A JPEG starts with 0xFF 0xD8. The lambda copies the first APP1 payload that begins with the
    // EXIF header, answers false once it has done so and true for every other segment. A JPEG
    // without such a segment gives an empty block and is never searched as a PNG.
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xff && uchar(bytes[1]) == 0xd8) {
        JpegMarkers::forEachSegment(bytes, [&](int marker, QByteArrayView payload) {
            if (marker == JpegMarkers::APP1 && payload.startsWith(QByteArrayView(exifHeader))) {
                block = payload.toByteArray();
                return false;
            }
            return true;
        });
        return block;
    }
    static const char pngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // Each PNG chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so
    // it takes 12 + length bytes; 12 is the smallest possible chunk.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0) {
        qsizetype pos = 8;
        while (bytes.size() - pos >= 12) {
            const quint32 length = qFromBigEndian<quint32>(bytes.data() + pos);
            const QByteArrayView type = bytes.sliced(pos + 4, 4);
            // Compared in 64 bits against the room left after the 12 fixed bytes, so a huge length
            // stops the scan instead of slicing past the end. With 20 bytes left, a length of at
            // most 8 passes.
            if (length > quint64(bytes.size() - pos - 12))
                break;
            if (type == "eXIf") {
                const QByteArrayView payload = bytes.sliced(pos + 8, length);
                // Some writers put the JPEG segment's header in front of the TIFF data.
                return payload.startsWith(QByteArrayView(exifHeader)) ? payload.toByteArray()
                                                                     : exifHeader + payload.toByteArray();
            }
            if (type == "IDAT" || type == "IEND")
                break; // eXIf must come before the image data
            // Skips the data and the CRC to reach the next chunk's length field.
            pos += 12 + qsizetype(length);
        }
    }
    // Empty when the bytes are neither JPEG nor PNG, or when a PNG has no eXIf chunk before its
    // image data.
    return block;
}

// Reads the TIFF structure directly for what libexif does not give as raw numbers: the
// camera settings record of a Canon maker note, whose offsets count from the TIFF header.
class TiffReader {
public:
    // "II" marks little-endian data and "MM" big-endian; anything else, or fewer than 8 bytes,
    // clears the data, so valid() is false and every read below answers 0.
    explicit TiffReader(QByteArrayView tiff) : m_data(tiff)
    {
        if (tiff.size() >= 8 && tiff.startsWith("II"))
            m_little = true;
        else if (tiff.size() >= 8 && tiff.startsWith("MM"))
            m_little = false;
        else
            m_data = {};
    }

    bool valid() const { return !m_data.isEmpty(); }
    // The offset of the first IFD sits at byte 4, after the byte-order mark and the magic number.
    quint32 firstIfd() const { return long32(4); }

    quint16 short16(qsizetype at) const
    {
        // Out-of-range reads answer 0 instead of failing; find() then rejects 0 as an IFD offset
        // because it is below 8.
        if (at < 0 || at + 2 > m_data.size())
            return 0;
        return m_little ? qFromLittleEndian<quint16>(m_data.data() + at) : qFromBigEndian<quint16>(m_data.data() + at);
    }
    quint32 long32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_data.size())
            return 0;
        return m_little ? qFromLittleEndian<quint32>(m_data.data() + at) : qFromBigEndian<quint32>(m_data.data() + at);
    }

    struct Entry {
        quint16 type = 0;
        quint32 count = 0;
        qsizetype valueAt = -1; // where the value starts, inline or at its offset
    };

    // The entry with `tag` in the IFD at `ifd`, or an entry with valueAt -1.
    Entry find(quint32 ifd, quint16 tag) const
    {
        Entry found;
        // Offsets below 8 would point into the header; this also catches the 0 that a failed read
        // returns.
        if (ifd < 8 || qsizetype(ifd) + 2 > m_data.size())
            return found;
        // An IFD is a 2-byte entry count followed by 12-byte entries: tag, type, count, then the
        // value itself or its offset.
        const int count = short16(ifd);
        for (int i = 0; i < count; ++i) {
            const qsizetype at = qsizetype(ifd) + 2 + qsizetype(i) * 12;
            if (at + 12 > m_data.size())
                break;
            if (short16(at) != tag)
                continue;
            found.type = short16(at + 2);
            found.count = long32(at + 4);
            // Computed in 64 bits so a huge count cannot overflow. An unknown type gives size 0,
            // and the entry comes back with type and count filled but valueAt still -1.
            const quint64 size = quint64(found.count) * typeSize(found.type);
            if (size == 0 || size > quint64(m_data.size()))
                return found;
            // Values of up to 4 bytes sit inline in the entry's last field, while longer ones sit
            // at an offset counted from the TIFF header. For example, 2 SHORTs (4 bytes) are
            // inline, but 33 SHORTs (66 bytes) are at the offset.
            const qsizetype valueAt = size <= 4 ? at + 8 : qsizetype(long32(at + 8));
            if (valueAt + qsizetype(size) <= m_data.size())
                found.valueAt = valueAt;
            return found;
        }
        return found;
    }

private:
    static quint64 typeSize(quint16 type)
    {
        switch (type) {
        // TIFF field types by size: BYTE, ASCII, SBYTE and UNDEFINED take 1 byte; SHORT and SSHORT
        // 2; LONG, SLONG and FLOAT 4; RATIONAL, SRATIONAL and DOUBLE 8.
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
        }
    }

    QByteArrayView m_data;
    bool m_little = true;
};

// Value number 16 (the camera's ISO code) of tag 1 of a Canon maker note, when that record
// has at least 33 values.
int canonIsoCode(QByteArrayView tiffData)
{
    const TiffReader tiff(tiffData);
    if (!tiff.valid())
        return -1;
    // Tag 0x8769 is the Exif IFD pointer and must be a LONG; its value is the offset of the Exif
    // IFD.
    const TiffReader::Entry exifPointer = tiff.find(tiff.firstIfd(), 0x8769);
    if (exifPointer.valueAt < 0 || exifPointer.type != 4)
        return -1;
    // Tag 0x927c is the maker note; its valueAt is where its bytes start inside the TIFF data.
    const TiffReader::Entry makerNote = tiff.find(tiff.long32(exifPointer.valueAt), 0x927c);
    if (makerNote.valueAt < 0)
        return -1;
    // A Canon maker note is a bare IFD in the TIFF's own byte order.
    const TiffReader::Entry settings = tiff.find(quint32(makerNote.valueAt), 1);
    // The record must be SHORTs (type 3) and long enough to hold value 16.
    if (settings.valueAt < 0 || settings.type != 3 || settings.count < 33)
        return -1;
    // Value 16 at 2 bytes each lies 32 bytes into the record; the count check above keeps it in
    // range.
    return tiff.short16(settings.valueAt + 16 * 2);
}

struct ExifDataDeleter {
    // Drops our reference when the unique_ptr goes out of scope, on every return path of readExif.
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

QString cleanText(const ExifEntry *entry)
{
    if (!entry || !entry->data || entry->size == 0)
        return QString();
    QByteArray raw(reinterpret_cast<const char *>(entry->data), qsizetype(entry->size));
    // Trailing NULs (terminator and padding) are dropped, and inner NULs become spaces so the text
    // is not cut short: "A\0B\0\0" becomes "A B".
    while (raw.endsWith('\0'))
        raw.chop(1);
    raw.replace('\0', ' ');
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(raw);
    // Invalid UTF-8 falls back to Latin-1, so every byte still shows as some character.
    return decoder.hasError() ? QString::fromLatin1(raw) : text;
}

class Fields {
public:
    explicit Fields(ExifData *data) : m_data(data), m_order(exif_data_get_byte_order(data)) {}

    // The entry in the given IFD, or in any other but the thumbnail's when a writer put it there.
    const ExifEntry *entry(ExifIfd ifd, ExifTag tag) const
    {
        // Searches the asked IFD first, then IFD 0 and the EXIF IFD; no other IFD is ever
        // searched.
        if (ExifEntry *e = exif_content_get_entry(m_data->ifd[ifd], tag))
            return e;
        for (ExifIfd other : {EXIF_IFD_0, EXIF_IFD_EXIF}) {
            if (other == ifd)
                continue;
            if (ExifEntry *e = exif_content_get_entry(m_data->ifd[other], tag))
                return e;
        }
        return nullptr;
    }

    QString text(ExifIfd ifd, ExifTag tag) const { return cleanText(entry(ifd, tag)); }

    // A RATIONAL, SRATIONAL or integer field as a number; `absent` when missing or unusable.
    double number(ExifIfd ifd, ExifTag tag, double absent) const
    {
        const ExifEntry *e = entry(ifd, tag);
        // Only the first component is read, and at least one must exist.
        if (!e || !e->data || e->components < 1)
            return absent;
        switch (e->format) {
        case EXIF_FORMAT_RATIONAL: {
            // The size check comes before reading 8 bytes. A zero denominator gives absent, so 0/0
            // never becomes NaN.
            if (e->size < 8)
                return absent;
            const ExifRational r = exif_get_rational(e->data, m_order);
            return r.denominator ? double(r.numerator) / r.denominator : absent;
        }
        case EXIF_FORMAT_SRATIONAL: {
            if (e->size < 8)
                return absent;
            const ExifSRational r = exif_get_srational(e->data, m_order);
            return r.denominator ? double(r.numerator) / r.denominator : absent;
        }
        case EXIF_FORMAT_SHORT:
            // Read in the block's own byte order, taken once in the constructor.
            return e->size < 2 ? absent : exif_get_short(e->data, m_order);
        case EXIF_FORMAT_LONG:
            return e->size < 4 ? absent : exif_get_long(e->data, m_order);
        default:
            return absent;
        }
    }

    int integer(ExifIfd ifd, ExifTag tag, int absent) const
    {
        const double value = number(ifd, tag, absent);
        // Truncates toward zero (3.7 becomes 3). NaN, infinities and magnitudes of 1e9 or more
        // give absent, so the cast to int stays in range.
        return std::isfinite(value) && std::abs(value) < 1e9 ? int(value) : absent;
    }

private:
    ExifData *m_data;
    ExifByteOrder m_order;
};

// A number rounded to two decimals and written without trailing zeros: 2.50 is "2.5".
QString twoDecimals(double value)
{
    // Rounds to two decimals, then trims. 2.499 gives "2.50", then "2.5"; 4 gives "4.00", then
    // "4"; -0.001 gives "-0.00", then "-0", which becomes "0".
    QString text = QString::number(std::nearbyint(value * 100) / 100, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString exposureProgramText(int program)
{
    static const char *const names[] = {"Manual", "Normal", "Aperture priority", "Shutter priority",
                                        "Creative", "Action(high speed)", "Portrait", "Landscape"};
    // Values 1 to 8 index the table at program - 1; 0, meaning absent, and any other value give
    // empty.
    return program >= 1 && program <= 8 ? QString::fromLatin1(names[program - 1]) : QString();
}

QString flashText(int flash)
{
    // Only the listed flash values have a text; any other value, including -1 for absent, gives
    // empty.
    switch (flash) {
    case 0: return QStringLiteral("Flash did not fire");
    case 1: return QStringLiteral("Flash fired");
    case 9:
    case 15: return QStringLiteral("Flash fired [compulsory flash mode]");
    case 16: return QStringLiteral("Flash did not fire [off]");
    case 24: return QStringLiteral("Flash did not fire [auto]");
    case 25:
    case 31: return QStringLiteral("Flash fired [auto]");
    case 73: return QStringLiteral("Flash fired [red eye reduction]");
    case 89: return QStringLiteral("Flash fired [auto, red eye reduction]");
    default: return QString();
    }
}

QString meteringText(int mode)
{
    static const char *const names[] = {"Average", "Center weighted average", "Spot", " Multi-spot",
                                        "Multi-segment", "Partial"};
    // Values 1 to 6 index the table; anything else gives empty.
    return mode >= 1 && mode <= 6 ? QString::fromLatin1(names[mode - 1]) : QString();
}

QString isoText(const ExifInfo &info)
{
    // A standard ISO rating wins; the Canon code is used only without one, and only when the make
    // contains "CANON" in any case.
    if (info.isoSpeed >= 1)
        return QStringLiteral("ISO %1").arg(info.isoSpeed);
    if (!info.make.toUpper().contains(QLatin1String("CANON")))
        return QString();
    switch (info.canonIsoCode) {
    case 15: return QStringLiteral("Auto");
    case 16: return QStringLiteral("50");
    case 17: return QStringLiteral("100");
    case 18: return QStringLiteral("200");
    case 19: return QStringLiteral("400");
    default: return QString();
    }
}

QString dateTimeText(const QString &stored)
{
    // "2005:03:14 12:30:05" becomes "2005-03-14 12:30:05"; mid(8) keeps the day and time. Shorter
    // or differently laid-out texts pass through unchanged.
    if (stored.size() >= 19 && stored[4] == QLatin1Char(':'))
        return stored.left(4) + QLatin1Char('-') + stored.mid(5, 2) + QLatin1Char('-') + stored.mid(8);
    return stored;
}

} // namespace

namespace Codecs {

ExifInfo readExif(QByteArrayView fileBytes)
{
    ExifInfo info;
    const QByteArray block = findExifBlock(fileBytes);
    // A block no longer than its 6-byte header carries no TIFF data; this also covers the empty
    // block.
    if (block.size() <= exifHeader.size())
        return info;

    std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new());
    if (!data)
        return info;
    // As read, not "fixed": libexif would otherwise invent mandatory fields with default values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char *>(block.constData()),
                        unsigned(std::min<qsizetype>(block.size(), 0xffffffu)));
    bool any = false;
    // The load reports no errors, so whether anything was read is judged by whether any IFD got
    // entries.
    for (int i = 0; i < EXIF_IFD_COUNT; ++i)
        any = any || (data->ifd[i] && data->ifd[i]->count > 0);
    if (!any)
        return info;

    const Fields fields(data.get());
    info.present = true;
    info.make = fields.text(EXIF_IFD_0, EXIF_TAG_MAKE);
    info.model = fields.text(EXIF_IFD_0, EXIF_TAG_MODEL);
    info.software = fields.text(EXIF_IFD_0, EXIF_TAG_SOFTWARE);
    info.dateTime = fields.text(EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    // Without a DateTime in IFD 0, the original capture time is used.
    if (info.dateTime.isEmpty())
        info.dateTime = fields.text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    info.exposureTime = fields.number(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 0);
    info.exposureProgram = fields.integer(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, 0);
    info.exposureBias = fields.number(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE, 0);
    info.fNumber = fields.number(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, 0);
    // -1 marks absent, because 0 is a valid APEX value.
    info.maxAperture = fields.number(EXIF_IFD_EXIF, EXIF_TAG_MAX_APERTURE_VALUE, -1);
    info.isoSpeed = fields.integer(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 0);
    info.flash = fields.integer(EXIF_IFD_EXIF, EXIF_TAG_FLASH, -1);
    info.focalLength = fields.number(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, 0);
    info.meteringMode = fields.integer(EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, 0);
    info.xResolution = fields.number(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, 0);
    info.yResolution = fields.number(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, 0);
    info.resolutionUnit = fields.integer(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, 2);
    if (info.make.toUpper().contains(QLatin1String("CANON")))
        info.canonIsoCode = canonIsoCode(QByteArrayView(block).sliced(exifHeader.size()));
    return info;
}

QList<ExifRow> exifRows(const ExifInfo &info)
{
    // The indices used below follow this order, so inserting a row shifts every later index.
    QList<ExifRow> rows{{QStringLiteral("Make"), {}},          {QStringLiteral("Model"), {}},
                        {QStringLiteral("Software"), {}},      {QStringLiteral("Date/Time"), {}},
                        {QStringLiteral("Exposure Time"), {}}, {QStringLiteral("Exposure Program"), {}},
                        {QStringLiteral("Exposure Bias"), {}}, {QStringLiteral("F Number"), {}},
                        {QStringLiteral("Max Aperture"), {}},  {QStringLiteral("ISO Speed ratings"), {}},
                        {QStringLiteral("Flash"), {}},         {QStringLiteral("Focal Length"), {}},
                        {QStringLiteral("Metering Mode"), {}}};
    if (!info.present)
        return rows;
    const double t = info.exposureTime;
    // Exposure bias, max aperture and flash are filled only when an exposure time is present.
    const bool exposed = t > 0;
    rows[0].value = info.make;
    rows[1].value = info.model;
    rows[2].value = info.software;
    rows[3].value = dateTimeText(info.dateTime);
    // Times up to 1 second show as a rounded reciprocal: 0.004 gives "1/250 sec" and 0.3 gives
    // "1/3 sec". Longer times show in seconds: 2.5 gives "2.5 sec".
    if (t > 0 && t <= 1)
        rows[4].value = QStringLiteral("1/%1 sec").arg(qint64(std::nearbyint(1 / t)));
    else if (t > 1)
        rows[4].value = twoDecimals(t) + QStringLiteral(" sec");
    rows[5].value = exposureProgramText(info.exposureProgram);
    if (exposed)
        rows[6].value = twoDecimals(info.exposureBias) + QStringLiteral(" EV");
    if (info.fNumber > 0)
        rows[7].value = QStringLiteral("F ") + twoDecimals(info.fNumber);
    if (exposed && info.maxAperture >= 0)
        rows[8].value = QStringLiteral("F ") + twoDecimals(std::pow(1.4142, info.maxAperture));
    rows[9].value = isoText(info);
    if (exposed)
        rows[10].value = flashText(info.flash);
    if (info.focalLength > 0)
        rows[11].value = twoDecimals(info.focalLength) + QStringLiteral(" mm");
    rows[12].value = meteringText(info.meteringMode);
    return rows;
}

} // namespace Codecs
