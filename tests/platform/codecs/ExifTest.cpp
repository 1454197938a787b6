/*
 * Builds EXIF data byte by byte and checks what the codecs read from it. TiffBuilder lays out a
 * TIFF header and IFDs in either byte order, exifTiff chains IFD0, the EXIF IFD and a Canon maker
 * note by patching offsets after the sizes are known, and jpegWithExif or a hand-made PNG chunk
 * wraps the result. Codecs::readExif fills an ExifInfo and Codecs::exifRows turns it into thirteen
 * labelled rows, which the tests look up by label. Other tests fill ExifInfo directly to check
 * formatting alone, feed damaged or absent data, check JPEG resolution taken from EXIF, and
 * compare exiftool-written fixtures row by row.
 */
#include "platform/codecs/Codecs.h"
#include "platform/codecs/Exif.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>

// gtest finds this overload for QString values, so failed expectations print the text in quotes
// instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds the TIFF structure of an EXIF block field by field, in either byte order.
class TiffBuilder {
public:
    // One IFD entry; count is in units of the type, not bytes, and value already holds its bytes
    // in the builder's byte order.
    struct Field {
        quint16 tag;
        quint16 type; // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED, 10 SRATIONAL
        quint32 count;
        QByteArray value;
    };

    // The flag picks the byte order of every number written, including the header's "II" or "MM"
    // mark.
    explicit TiffBuilder(bool little) : m_little(little) {}

    QByteArray u16(quint16 v) const
    {
        QByteArray out(2, '\0');
        m_little ? qToLittleEndian(v, out.data()) : qToBigEndian(v, out.data());
        return out;
    }
    QByteArray u32(quint32 v) const
    {
        QByteArray out(4, '\0');
        m_little ? qToLittleEndian(v, out.data()) : qToBigEndian(v, out.data());
        return out;
    }
    // The count includes the terminating NUL, so "Canon" gives count 6 and six bytes, which are
    // too many for the entry and go after the IFD.
    Field ascii(quint16 tag, const QByteArray &text) const { return {tag, 2, quint32(text.size() + 1), text + '\0'}; }
    Field shorts(quint16 tag, const QList<quint16> &values) const
    {
        QByteArray bytes;
        for (quint16 v : values)
            bytes += u16(v);
        return {tag, 3, quint32(values.size()), bytes};
    }
    Field rational(quint16 tag, quint32 numerator, quint32 denominator) const
    {
        // A RATIONAL is eight bytes, so it is always stored outside its entry.
        return {tag, 5, 1, u32(numerator) + u32(denominator)};
    }
    Field srational(quint16 tag, qint32 numerator, qint32 denominator) const
    {
        // The cast keeps the two's complement bits, so -2 is written as 0xFFFFFFFE and read back
        // signed.
        return {tag, 10, 1, u32(quint32(numerator)) + u32(quint32(denominator))};
    }
    // A LONG whose value is an offset from the start of the TIFF header, used for the EXIF IFD
    // link.
    Field pointer(quint16 tag, quint32 offset) const { return {tag, 4, 1, u32(offset)}; }

    // One IFD placed at `offset`, followed by the values that do not fit in their entries.
    QByteArray ifd(QList<Field> fields, quint32 offset) const
    {
        // TIFF entries must be in ascending tag order; sorting the by-value copy leaves the
        // caller's list order free.
        std::sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.tag < b.tag; });
        QByteArray entries = u16(quint16(fields.size()));
        QByteArray data;
        // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte next-IFD offset, so
        // out-of-line data starts after that: 8 fields at offset 8 give 8 + 2 + 96 + 4 = 110.
        const quint32 dataStart = offset + 2 + 12 * quint32(fields.size()) + 4;
        for (const Field &f : fields) {
            entries += u16(f.tag) + u16(f.type) + u32(f.count);
            // Values of up to four bytes sit in the entry itself, left-justified and zero-padded.
            if (f.value.size() <= 4) {
                entries += f.value + QByteArray(4 - f.value.size(), '\0');
            } else {
                entries += u32(dataStart + quint32(data.size()));
                data += f.value;
                // Keeps every out-of-line value on an even offset.
                if (data.size() % 2)
                    data += '\0';
            }
        }
        // A next-IFD offset of zero ends the chain.
        return entries + u32(0) + data;
    }

    // The header's IFD0 offset is 8, the header's own size, so IFD0 follows it directly.
    QByteArray header() const { return (m_little ? QByteArray("II") : QByteArray("MM")) + u16(42) + u32(8); }

private:
    bool m_little;
};

// Variations for the maker note tests: the Make text, whether the EXIF ISO tag is present, and the
// ISO code put in the maker note.
struct Camera {
    QByteArray make = "Canon";
    bool withIso = true;
    int canonIso = 17;
};

// A complete TIFF structure: IFD0, the EXIF IFD and a Canon maker note.
QByteArray exifTiff(bool little, const Camera &camera = {})
{
    const TiffBuilder b(little);
    // Forty SHORTs for maker note tag 1; index 16 carries the ISO code that readExif reports as
    // canonIsoCode.
    QList<quint16> settings(40, 0);
    settings[0] = 80;
    settings[16] = quint16(camera.canonIso);
    const QList<TiffBuilder::Field> makerFields{b.shorts(1, settings), b.ascii(6, "IMG:DIGITAL")};
    QList<TiffBuilder::Field> exifFields{
        b.rational(0x829a, 1, 250),   // exposure time 1/250 s
        b.rational(0x829d, 28, 10),   // F number 2.8
        b.shorts(0x8822, {3}),        // aperture priority
        b.srational(0x9204, -2, 3),   // bias -0.67 EV
        b.rational(0x9205, 4, 1),     // max aperture 4 (APEX)
        b.shorts(0x9207, {5}),        // multi-segment
        b.shorts(0x9209, {16}),       // flash off
        b.rational(0x920a, 466, 10),  // 46.6 mm
        b.ascii(0x9003, "2001:01:01 01:01:01"),
    };
    // Two ISO values are written; the row shows only the first ("ISO 200").
    if (camera.withIso)
        exifFields.append(b.shorts(0x8827, {200, 400}));

    // The Software text holds an embedded NUL, which the row shows as a space ("Firmware  1.10").
    QList<TiffBuilder::Field> ifd0{
        b.ascii(0x010f, camera.make),
        b.ascii(0x0110, "Canon PowerShot S40"),
        b.ascii(0x0131, QByteArray("Firmware\0 1.10", 14)),
        b.ascii(0x0132, "2005:03:14 12:30:05"),
        b.rational(0x011a, 180, 1),
        b.rational(0x011b, 180, 1),
        b.shorts(0x0128, {2}),
        b.pointer(0x8769, 0),
    };
    // An IFD's size does not depend on its values, so building IFD0 with a placeholder pointer
    // gives its size and the EXIF IFD can start right after it.
    const quint32 ifd0Size = quint32(b.ifd(ifd0, 8).size());
    const quint32 exifAt = 8 + ifd0Size;
    // The EXIF pointer is last in this list, so it is replaced in place before IFD0 is built for
    // real.
    ifd0.last() = b.pointer(0x8769, exifAt);
    // The maker note sits after the EXIF IFD; its entry is patched to point there.
    const quint32 makerSize = quint32(b.ifd(makerFields, 0).size());
    // The maker note is UNDEFINED with its byte size as count and an empty value, so its entry is
    // written inline as four zeros and patched below.
    exifFields.append({0x927c, 7, makerSize, {}});
    QByteArray exif = b.ifd(exifFields, exifAt);
    // Right after the EXIF IFD and all its out-of-line values.
    const quint32 makerAt = exifAt + quint32(exif.size());
    // The entries were sorted inside ifd(), so the maker note entry is found by reading tags back:
    // entry i starts at 2 + 12 × i and its value field is 8 bytes further.
    for (qsizetype i = 0; i < exifFields.size(); ++i) {
        const qsizetype at = 2 + 12 * i;
        const quint16 tag = little ? qFromLittleEndian<quint16>(exif.constData() + at)
                                   : qFromBigEndian<quint16>(exif.constData() + at);
        if (tag == 0x927c)
            exif.replace(at + 8, 4, b.u32(makerAt));
    }
    // The final layout is header, IFD0 at 8, EXIF IFD at exifAt and maker note at makerAt,
    // matching every offset written above.
    return b.header() + b.ifd(ifd0, 8) + exif + b.ifd(makerFields, makerAt);
}

// A JPEG made by our writer with an EXIF segment right after its start marker.
QByteArray jpegWithExif(const QByteArray &tiff)
{
    FormatParams params;
    params.fileType = FileType::Jpeg;
    QByteArray jpeg = *Codecs::encode(TestSupport::patternPicture(16, 16), params);
    // The APP1 payload is the "Exif" identifier with two NULs, then the TIFF data.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The big-endian segment length counts its own two bytes but not the marker: a 300-byte
    // payload gives 302, written as 0x01 0x2E.
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 255);
    // The first two bytes are the JPEG start marker, so the EXIF segment comes before the writer's
    // JFIF segment.
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

QString value(const QList<ExifRow> &rows, const char *label)
{
    for (const ExifRow &row : rows) {
        if (row.label == QLatin1String(label))
            return row.value;
    }
    // A text no row can have, so a missing label fails even an expectation of an empty value.
    return QStringLiteral("<no row>");
}

TEST(Exif, ReadsTheViewerFieldsInBothByteOrders)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        const ExifInfo info = Codecs::readExif(jpegWithExif(exifTiff(little)));
        ASSERT_TRUE(info.present);
        const QList<ExifRow> rows = Codecs::exifRows(info);
        // exifRows gives every label, filled or not; the count stays 13.
        ASSERT_EQ(rows.size(), 13);
        EXPECT_EQ(value(rows, "Make"), "Canon");
        EXPECT_EQ(value(rows, "Model"), "Canon PowerShot S40");
        EXPECT_EQ(value(rows, "Software"), "Firmware  1.10");
        // The EXIF colons in the date become dashes.
        EXPECT_EQ(value(rows, "Date/Time"), "2005-03-14 12:30:05");
        EXPECT_EQ(value(rows, "Exposure Time"), "1/250 sec");
        EXPECT_EQ(value(rows, "Exposure Program"), "Aperture priority");
        EXPECT_EQ(value(rows, "Exposure Bias"), "-0.67 EV");
        EXPECT_EQ(value(rows, "F Number"), "F 2.8");
        EXPECT_EQ(value(rows, "Max Aperture"), "F 4");
        EXPECT_EQ(value(rows, "ISO Speed ratings"), "ISO 200");
        EXPECT_EQ(value(rows, "Flash"), "Flash did not fire [off]");
        EXPECT_EQ(value(rows, "Focal Length"), "46.6 mm");
        EXPECT_EQ(value(rows, "Metering Mode"), "Multi-segment");
        // The maker note code is read even when the EXIF ISO tag is present.
        EXPECT_EQ(info.canonIsoCode, 17);
    }
}

TEST(Exif, CanonMakerNoteSuppliesMissingIso)
{
    struct Case {
        QByteArray make;
        int code;
        const char *expected;
    };
    // Without the EXIF ISO tag, Canon codes 15, 17 and 19 give "Auto", "100" and "400" with no
    // "ISO" prefix; code 20 and a non-Canon make leave the row empty, and "CANON INC." counts as
    // Canon.
    const Case cases[] = {{"Canon", 15, "Auto"}, {"Canon", 17, "100"}, {"CANON INC.", 19, "400"},
                          {"Canon", 20, ""},     {"Nikon", 17, ""}};
    for (const Case &c : cases) {
        Camera camera;
        camera.make = c.make;
        camera.withIso = false;
        camera.canonIso = c.code;
        const ExifInfo info = Codecs::readExif(jpegWithExif(exifTiff(true, camera)));
        EXPECT_EQ(value(Codecs::exifRows(info), "ISO Speed ratings"), c.expected) << c.make.constData() << " " << c.code;
    }
}

TEST(Exif, FormatsValuesAsTheViewerShowsThem)
{
    // Filling ExifInfo by hand tests exifRows' formatting without any parsing.
    ExifInfo info;
    info.present = true;
    info.exposureTime = 2.5;
    info.exposureProgram = 9;
    info.exposureBias = 0;
    info.maxAperture = -1;
    info.flash = 0;
    info.meteringMode = 4;
    info.dateTime = QStringLiteral("2005/03/14");
    const QList<ExifRow> rows = Codecs::exifRows(info);
    EXPECT_EQ(value(rows, "Exposure Time"), "2.5 sec");
    // Exposure program 9 has no text and leaves the row empty.
    EXPECT_EQ(value(rows, "Exposure Program"), "");
    EXPECT_EQ(value(rows, "Exposure Bias"), "0 EV");
    EXPECT_EQ(value(rows, "Max Aperture"), "");
    // Flash value 0 gives no bracketed mode.
    EXPECT_EQ(value(rows, "Flash"), "Flash did not fire");
    // Metering mode 4 is shown with a leading space, exactly as expected here.
    EXPECT_EQ(value(rows, "Metering Mode"), " Multi-spot");
    // A date not in EXIF colon form is passed through unchanged.
    EXPECT_EQ(value(rows, "Date/Time"), "2005/03/14");
    EXPECT_EQ(value(rows, "F Number"), "");
    EXPECT_EQ(value(rows, "Focal Length"), "");

    // Without an exposure time the fields that depend on it stay empty.
    info.exposureTime = 0;
    // Max aperture is valid here, yet stays empty because the exposure time is zero.
    info.maxAperture = 4;
    const QList<ExifRow> unexposed = Codecs::exifRows(info);
    EXPECT_EQ(value(unexposed, "Exposure Time"), "");
    EXPECT_EQ(value(unexposed, "Exposure Bias"), "");
    EXPECT_EQ(value(unexposed, "Max Aperture"), "");
    EXPECT_EQ(value(unexposed, "Flash"), "");
}

TEST(Exif, FilesWithoutExifGiveEmptyValues)
{
    FormatParams params;
    params.fileType = FileType::Jpeg;
    const QByteArray plain = *Codecs::encode(TestSupport::patternPicture(8, 8), params);
    // A header pointing IFD0 at offset 8, where the entry count reads 0xFFFF with no entries after
    // it.
    const QByteArray damaged = jpegWithExif(QByteArray("II*\0\x08\0\0\0\xff\xff", 10));
    for (const QByteArray &bytes : {plain, damaged, QByteArray("not a picture"), QByteArray()}) {
        const ExifInfo info = Codecs::readExif(bytes);
        EXPECT_FALSE(info.present);
        const QList<ExifRow> rows = Codecs::exifRows(info);
        ASSERT_EQ(rows.size(), 13);
        for (const ExifRow &row : rows)
            EXPECT_TRUE(row.value.isEmpty()) << row.label.toStdString();
    }
}

TEST(Exif, ReadsPngExifChunk)
{
    FormatParams params;
    params.fileType = FileType::Png;
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk (length, type, 13 data bytes,
    // CRC), so the EXIF chunk goes right after IHDR.
    const QByteArray png = *Codecs::encode(TestSupport::patternPicture(8, 8), params);
    const QByteArray tiff = exifTiff(false);
    QByteArray chunk(4, '\0');
    // PNG chunk lengths are big-endian and count only the data.
    qToBigEndian<quint32>(quint32(tiff.size()), chunk.data());
    chunk += "eXIf" + tiff + QByteArray(4, '\0'); // the CRC is not checked for this
    const QByteArray withExif = png.left(8 + 25) + chunk + png.mid(8 + 25);
    const ExifInfo info = Codecs::readExif(withExif);
    ASSERT_TRUE(info.present);
    EXPECT_EQ(info.model, "Canon PowerShot S40");
}

TEST(Exif, JpegTakesResolutionFromExifWhenJfifHasNone)
{
    QByteArray bytes = jpegWithExif(exifTiff(true));
    // Our writer's JFIF segment follows the EXIF one; set its density unit to "none".
    const qsizetype jfif = bytes.indexOf("JFIF");
    ASSERT_GT(jfif, 0);
    // The density unit byte is 7 bytes after "JFIF" (the NUL and two version bytes sit between); 0
    // means no unit, so the EXIF 180 per inch resolution is used.
    bytes[jfif + 7] = 0;
    Result<LoadedPicture> loaded = Codecs::read(bytes);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->picture.dpiX(), 180);
    EXPECT_EQ(loaded->picture.dpiY(), 180);
}

} // namespace

namespace {

// Camera pictures whose EXIF blocks exiftool wrote (see tests/data/codecs/exif/make-fixtures.sh).
TEST(Exif, CameraPicturesWrittenByExiftool)
{
    // Each case lists the thirteen row values in exifRows order: Make, Model, Software, Date/Time,
    // Exposure Time, Exposure Program, Exposure Bias, F Number, Max Aperture, ISO, Flash, Focal
    // Length, Metering Mode.
    const struct {
        const char *file;
        QStringList values;
    } cases[] = {
        {"canon-makernote-iso.jpg",
            {"Canon", "Canon PowerShot S40", "Firmware 1.10", "2005-03-14 12:30:05", "1/250 sec", "Aperture priority",
                "-0.67 EV", "F 2.8", "F 4", "100", "Flash did not fire [off]", "21.3 mm", "Multi-segment"}},
        {"long-exposure-little-endian.jpg",
            {"NIKON CORPORATION", "NIKON D70", "", "2006-07-08 21:45:00", "2.5 sec", "Manual", "0 EV", "F 8", "F 3",
                "ISO 400", "Flash fired [auto]", "50 mm", "Center weighted average"}},
        {"png-exif-chunk.png",
            {"OLYMPUS IMAGING CORP.", "E-M10", "", "", "1/80 sec", "", "0 EV", "F 5.6", "", "ISO 200",
                "Flash did not fire", "", "Spot"}},
        {"no-exif.jpg", QStringList(13, QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = TestSupport::readData(QStringLiteral("codecs/exif/") + QLatin1String(c.file));
        ASSERT_FALSE(bytes.isEmpty());
        const QList<ExifRow> rows = Codecs::exifRows(Codecs::readExif(bytes));
        ASSERT_EQ(rows.size(), 13);
        // Rows are compared by position, so a change in exifRows' row order breaks every case.
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(rows[i].value, c.values[i]) << rows[i].label.toStdString();
    }
}

} // namespace
