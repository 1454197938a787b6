/*
 * Writes a picture as a one-page PDF. encode splits the picture into horizontal bands when JPEG is
 * chosen, or keeps one band otherwise. Each band becomes an image object, compressed by the JPEG
 * codec or by zlib over raw RGB. A content stream then places the bands so together they fill the
 * page, followed by the page, page tree, catalogue and info objects. Document collects the bytes
 * and records each object's offset by id, so objects can be written in any order, and finish adds
 * the cross-reference table and trailer.
 */
#include "platform/codecs/PdfWriter.h"

#include <zlib.h>

#include <cmath>
#include <new>
#include <vector>

namespace PdfWriter {

namespace {

// JPEG cannot be taller than this; a taller picture goes into the page as several images
// stacked without a gap.
constexpr int maxJpegRows = 65500;

class Document {
public:
    // The second line holds bytes above 127, which marks the file as binary.
    Document() { m_out += "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"; }

    // Starts object `id` (objects are numbered in the order they are written, from 1).
    void begin(int id)
    {
        // Offsets are indexed by id, so the images (6 upwards) can be written before objects 1 to
        // 5.
        if (int(m_offsets.size()) < id)
            m_offsets.resize(std::size_t(id), 0);
        m_offsets[std::size_t(id - 1)] = m_out.size();
        m_out += QByteArray::number(id) + " 0 obj\n";
    }
    void object(int id, const QByteArray &body)
    {
        begin(id);
        m_out += body + "\nendobj\n";
    }
    void stream(int id, const QByteArray &dictionary, const QByteArray &data)
    {
        begin(id);
        // Length is the exact size of `data`, not counting the newline before endstream.
        m_out += "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n";
        m_out += data;
        m_out += "\nendstream\nendobj\n";
    }

    // The xref offset is taken before the table is written. Entry 0 is the head of the free list,
    // so Size is the object count plus one. m_out is moved out, so the Document cannot be used
    // afterwards.
    QByteArray finish(int root, int info)
    {
        const qsizetype xref = m_out.size();
        m_out += "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + "\n";
        m_out += "0000000000 65535 f \n";
        for (qsizetype offset : m_offsets)
            m_out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_out += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + " /Root "
                 + QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\n";
        m_out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    std::vector<qsizetype> m_offsets;
};

// Page length in points of `pixels` at `dpi`, rounded half to even, at least one point.
int points(int pixels, int dpi)
{
    // Pixels divided by dots per inch give inches, and 72 points make an inch: 1700 pixels at 200
    // dpi give 612 points. A dpi of zero or less uses the default.
    const double value = std::nearbyint(double(pixels) / double(dpi > 0 ? dpi : Picture::DefaultDpi) * 72.0);
    // Capping at 1e9 keeps the conversion to int in range.
    return std::max(1, int(std::min(value, 1e9)));
}

QByteArray number(double value)
{
    // Four decimals, with trailing zeros and a bare point removed: 12.5000 becomes 12.5, and
    // 3.0000 becomes 3.
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Drops alpha, packs R, G, B bytes row by row, and compresses them at zlib level 6, which is the
// zlib format that /FlateDecode expects.
Result<QByteArray> flateRgb(const Picture &picture)
{
    QByteArray raw;
    raw.resize(qsizetype(picture.width()) * picture.height() * 3);
    char *p = raw.data();
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x) {
            *p++ = char(qRed(line[x]));
            *p++ = char(qGreen(line[x]));
            *p++ = char(qBlue(line[x]));
        }
    }
    // compressBound is the worst case, so compress2 has room; it updates `size` to the real
    // length, and the buffer is then cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), 6)
        != Z_OK)
        return Error{QStringLiteral("cannot compress the PDF picture")};
    packed.resize(qsizetype(size));
    return packed;
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    return bytes.startsWith("%PDF-");
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    const bool jpeg = params.pdfCompression == PdfCompression::Jpeg;
    // Paper sizes in the parameters are already in points and take precedence.
    const int pageWidth = params.pdfPaperWidth > 0 ? params.pdfPaperWidth : points(picture.width(), picture.dpiX());
    const int pageHeight =
        params.pdfPaperHeight > 0 ? params.pdfPaperHeight : points(picture.height(), picture.dpiY());

    try {
        // Bands of rows, each one image; the picture fills the page.
        const int bands = jpeg ? (picture.height() + maxJpegRows - 1) / maxJpegRows : 1;
        const int rowsPerBand = (picture.height() + bands - 1) / bands;
        Document document;
        // These ids must match the literal references "2 0 R", "3 0 R" and "4 0 R" in the
        // dictionaries below.
        constexpr int catalog = 1, pages = 2, page = 3, contents = 4, info = 5, firstImage = 6;

        QByteArray drawing;
        QByteArray images;
        for (int band = 0; band < bands; ++band) {
            const int top = band * rowsPerBand;
            const int rows = std::min(rowsPerBand, picture.height() - top);
            // With one band the picture is used as it is, without a copy.
            const Picture part = bands == 1 ? picture : picture.copy(QRect(0, top, picture.width(), rows));
            // The error value only gives `data` a starting value; both branches replace it.
            Result<QByteArray> data = Error{QString()};
            QByteArray filter;
            if (jpeg) {
                // The caller's other parameters are passed to the JPEG encoder unchanged.
                FormatParams jpegParams = params;
                jpegParams.fileType = FileType::Jpeg;
                data = Codecs::encode(part, jpegParams);
                filter = "/DCTDecode";
            } else {
                data = flateRgb(part);
                filter = "/FlateDecode";
            }
            if (!data.ok())
                return data.error();
            const int id = firstImage + band;
            document.stream(id,
                            "/Type /XObject /Subtype /Image /Width " + QByteArray::number(part.width()) + " /Height "
                                + QByteArray::number(rows) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                + filter,
                            *data);
            // PDF's y axis points up: band 0 is at the top of the page.
            const double height = double(pageHeight) * rows / picture.height();
            const double bottom = double(pageHeight) * (picture.height() - top - rows) / picture.height();
            // The cm matrix stretches the image's unit square to the page width by the band height
            // and lifts it to `bottom`; q and Q keep each band's transform separate.
            drawing += "q " + QByteArray::number(pageWidth) + " 0 0 " + number(height) + " 0 " + number(bottom)
                       + " cm /Im" + QByteArray::number(band) + " Do Q\n";
            images += " /Im" + QByteArray::number(band) + " " + QByteArray::number(id) + " 0 R";
        }
        document.stream(contents, {}, drawing);
        document.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pageWidth) + " "
                                  + QByteArray::number(pageHeight) + "] /Resources << /XObject <<" + images
                                  + " >> /ProcSet [/PDF /ImageC] >> /Contents 4 0 R >>");
        document.object(pages, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        document.object(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
        document.object(info, "<< /Producer (Quorbel Capture) >>");
        return document.finish(catalog, info);
    } catch (const std::bad_alloc &) {
        return Error{QStringLiteral("not enough memory to write the PDF file")};
    }
}

} // namespace PdfWriter
