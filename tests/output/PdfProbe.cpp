/*
 * Reads a PDF into memory, finds each numbered object by scanning for "N 0 obj" headers, and walks
 * from the catalog through the page tree down to the page objects. For each page it reads the
 * media box and parses the content stream for the operators q, Q, cm and Do to learn where each
 * image lands. It then looks each drawn image up in the page's resources to get its pixel size.
 * Document holds the bytes and the offset of each object's body, and object() splits a body into
 * dictionary and stream, inflating flate streams. Page count and rendering come from the pdfinfo
 * and pdftoppm programs, with -1 or a null image when they fail.
 */
#include "PdfProbe.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <zlib.h>

namespace PdfProbe {
namespace {

// One object split at its "stream" keyword: the text before it, and the stream's bytes, already
// inflated when the dictionary names /FlateDecode. The stream stays empty for an object without
// one.
struct Object {
    QByteArray dictionary;
    QByteArray stream;
};

class Document {
public:
    explicit Document(QByteArray data) : m_data(std::move(data))
    {
        // A header counts only at the start of the data or right after a CR or LF, and only
        // generation 0 is matched. fromLatin1 maps each byte to one character, so capturedEnd is
        // also a byte offset into m_data.
        static const QRegularExpression header(QStringLiteral("(?:^|[\\r\\n])(\\d+) 0 obj"));
        auto it = header.globalMatch(QString::fromLatin1(m_data));
        while (it.hasNext()) {
            const auto match = it.next();
            // The stored offset points just past "obj". If a number has two headers, insert keeps
            // the later one.
            m_offsets.insert(match.captured(1).toInt(), match.capturedEnd(0));
        }
    }

    bool has(int number) const { return m_offsets.contains(number); }

    // Everything from just after "obj" up to the next "endobj", or to the end of the data when
    // none follows. Unknown numbers give an empty array.
    QByteArray body(int number) const
    {
        const qsizetype start = m_offsets.value(number, -1);
        if (start < 0)
            return {};
        const qsizetype end = m_data.indexOf("endobj", start);
        return m_data.mid(start, end < 0 ? -1 : end - start);
    }

    Object object(int number) const
    {
        Object result;
        const qsizetype start = m_offsets.value(number, -1);
        if (start < 0)
            return result;
        const qsizetype streamAt = m_data.indexOf("stream", start);
        const qsizetype endAt = m_data.indexOf("endobj", start);
        // A "stream" keyword that first appears after this object's endobj belongs to a later
        // object, so this object is returned as a plain dictionary.
        if (streamAt < 0 || (endAt >= 0 && streamAt > endAt)) {
            result.dictionary = body(number);
            return result;
        }
        result.dictionary = m_data.mid(start, streamAt - start);
        // The 6 skips the word "stream"; the CRLF or LF after it is not part of the stream's data.
        qsizetype dataAt = streamAt + 6;
        if (m_data.mid(dataAt, 2) == "\r\n")
            dataAt += 2;
        else if (m_data.at(dataAt) == '\n')
            dataAt += 1;
        // /Length may be direct or a reference to an object holding the number. A -1 here makes
        // mid() take everything to the end of the data.
        const qsizetype length = integer(result.dictionary, "/Length");
        result.stream = m_data.mid(dataAt, length);
        // A stream that does not inflate cleanly comes back empty.
        if (result.dictionary.contains("/FlateDecode"))
            result.stream = inflate(result.stream);
        return result;
    }

    // A number after `key`, following an indirect reference when there is one.
    qsizetype integer(const QByteArray &dictionary, const char *key) const
    {
        // The key is escaped so it matches literally. For "/Length 12 0 R" the result is the
        // trimmed body of object 12 read as a number, so a body of "345" gives 345. Without a
        // number after the key the result is -1.
        const QRegularExpression pattern(QRegularExpression::escape(QLatin1String(key))
                                         + QStringLiteral("\\s+(\\d+)(?:\\s+0\\s+R)?"));
        const auto match = pattern.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch())
            return -1;
        if (match.captured(0).endsWith(QLatin1Char('R')))
            return body(match.captured(1).toInt()).trimmed().toLongLong();
        return match.captured(1).toLongLong();
    }

    // Only indirect values count: "/Pages 3 0 R" gives 3, and a direct value or a missing key
    // gives -1. The first match anywhere in the text wins.
    static int reference(const QByteArray &dictionary, const char *key)
    {
        const QRegularExpression pattern(QRegularExpression::escape(QLatin1String(key))
                                         + QStringLiteral("\\s+(\\d+)\\s+0\\s+R"));
        const auto match = pattern.match(QString::fromLatin1(dictionary));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // Decompresses a zlib stream in 64 KiB steps, appending what each call produced. The loop
    // stops at the first status other than Z_OK, and only Z_STREAM_END returns the data, so
    // truncated or corrupt input gives an empty array.
    static QByteArray inflate(const QByteArray &compressed)
    {
        QByteArray out;
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return {};
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
        stream.avail_in = uInt(compressed.size());
        char buffer[65536];
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            status = ::inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        }
        inflateEnd(&stream);
        return status == Z_STREAM_END ? out : QByteArray();
    }

private:
    QByteArray m_data;
    // Object number to the byte offset just past its "obj" keyword.
    QHash<int, qsizetype> m_offsets;
};

// The object numbers of every "N 0 R" in the text, in order; "[4 0 R 7 0 R]" gives 4 and 7.
QList<int> references(const QByteArray &array)
{
    QList<int> result;
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    auto it = ref.globalMatch(QString::fromLatin1(array));
    while (it.hasNext())
        result.append(it.next().captured(1).toInt());
    return result;
}

// Depth-first, so pages come out in document order. Nodes deeper than 16 levels are skipped, which
// also stops a tree that points back at itself. Unknown objects are skipped too.
void collectPages(const Document &document, int number, QList<int> &pages, int depth = 0)
{
    const QByteArray dictionary = document.object(number).dictionary;
    if (depth > 16 || dictionary.isEmpty())
        return;
    // The /Pages test must come first, because "/Type /Page" is also a prefix of "/Type /Pages".
    if (dictionary.contains("/Type /Pages")) {
        const qsizetype kids = dictionary.indexOf("/Kids");
        // The kids are taken from the first '[' after /Kids up to the next ']'.
        const qsizetype open = dictionary.indexOf('[', kids);
        const qsizetype close = dictionary.indexOf(']', open);
        for (const int kid : references(dictionary.mid(open, close - open)))
            collectPages(document, kid, pages, depth + 1);
    } else if (dictionary.contains("/Type /Page")) {
        pages.append(number);
    }
}

// Where the images of one content stream go, in the page's own coordinates.
QList<std::pair<QByteArray, QRectF>> imagesDrawn(const QByteArray &content)
{
    QList<std::pair<QByteArray, QRectF>> result;
    QList<QTransform> stack;
    QTransform ctm;
    QList<double> operands;
    QByteArray lastName;
    // Tokens split at whitespace, brackets, angle brackets and parentheses. Numbers pile up as
    // operands, and any other token clears them, so cm sees only the numbers written just before
    // it.
    static const QRegularExpression tokenPattern(QStringLiteral("[^\\s\\[\\]<>()]+"));
    auto it = tokenPattern.globalMatch(QString::fromLatin1(content));
    while (it.hasNext()) {
        const QString token = it.next().captured(0);
        bool isNumber = false;
        const double number = token.toDouble(&isNumber);
        if (isNumber) {
            operands.append(number);
            continue;
        }
        if (token.startsWith(QLatin1Char('/'))) {
            lastName = token.mid(1).toLatin1();
        } else if (token == QLatin1String("q")) {
            stack.append(ctm);
        } else if (token == QLatin1String("Q")) {
            // An unmatched Q keeps the current matrix.
            if (!stack.isEmpty())
                ctm = stack.takeLast();
        } else if (token == QLatin1String("cm") && operands.size() >= 6) {
            // The last six operands are a b c d e f, and QTransform's argument order maps them the
            // same way PDF does. Multiplying on the left applies the new matrix before the current
            // one, as cm concatenates onto the CTM.
            const auto o = operands.mid(operands.size() - 6);
            ctm = QTransform(o[0], o[1], o[2], o[3], o[4], o[5]) * ctm;
        } else if (token == QLatin1String("Do")) {
            // An image is drawn into the unit square, so the mapped square is its place in PDF's
            // bottom-up units. After "200 0 0 100 50 60 cm" it is x 50, y 60, 200 × 100. The name
            // is the last one seen before Do.
            result.append({lastName, ctm.mapRect(QRectF(0, 0, 1, 1))});
        }
        operands.clear();
    }
    return result;
}

// Numbers in the first bracketed array after key: "/MediaBox [0 0 612 792]" gives 0, 0, 612 and
// 792. A missing key gives an empty list, and an entry that is not a number becomes 0.
QList<double> numbersAfter(const QByteArray &dictionary, const char *key)
{
    QList<double> result;
    const qsizetype at = dictionary.indexOf(key);
    if (at < 0)
        return result;
    const qsizetype open = dictionary.indexOf('[', at);
    const qsizetype close = dictionary.indexOf(']', open);
    for (const QByteArray &part : dictionary.mid(open + 1, close - open - 1).simplified().split(' '))
        result.append(part.toDouble());
    return result;
}

} // namespace

Result<QList<Page>> readPages(const QString &pdfPath)
{
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("cannot open %1").arg(pdfPath)};
    const Document document(file.readAll());
    int catalog = -1;
    // The catalog is the lowest-numbered object under 100000 whose body mentions /Type /Catalog.
    for (int number = 1; number < 100000 && catalog < 0; ++number) {
        if (document.has(number) && document.body(number).contains("/Type /Catalog"))
            catalog = number;
    }
    if (catalog < 0)
        return Error{QStringLiteral("no catalog")};
    QList<int> pageObjects;
    // The tree is walked from the object that the catalog's /Pages reference names.
    collectPages(document, Document::reference(document.body(catalog), "/Pages"), pageObjects);

    QList<Page> pages;
    for (const int number : pageObjects) {
        const QByteArray dictionary = document.object(number).dictionary;
        Page page;
        const QList<double> box = numbersAfter(dictionary, "/MediaBox");
        // Without a four-number media box the page keeps an empty size.
        if (box.size() == 4)
            page.size = QSizeF(box[2] - box[0], box[3] - box[1]);
        QByteArray resources = dictionary;
        // Resources may be written inline in the page dictionary or behind a reference. Names are
        // looked up in whichever text applies.
        const int resourcesRef = Document::reference(dictionary, "/Resources");
        if (resourcesRef > 0)
            resources = document.body(resourcesRef);
        const int contents = Document::reference(dictionary, "/Contents");
        for (const auto &[name, rect] : imagesDrawn(document.object(contents).stream)) {
            // A drawn name such as Im1 is searched as "/Im1" followed by a reference in the
            // resources.
            const int image = Document::reference(resources, ("/" + name).constData());
            const QByteArray imageDictionary = document.object(image).dictionary;
            ImagePlacement placement;
            // PDF's y runs upward from the bottom edge. On a 792-point page, a rect from y 60 to
            // 160 gets top 792 − 160 = 632.
            placement.rect = QRectF(rect.left(), page.size.height() - rect.bottom(), rect.width(), rect.height());
            // A width or height that is missing becomes -1.
            placement.pixels = QSize(int(document.integer(imageDictionary, "/Width")),
                                     int(document.integer(imageDictionary, "/Height")));
            page.images.append(placement);
        }
        pages.append(page);
    }
    return pages;
}

// Waits up to 30 seconds. A timeout, a nonzero exit or no "Pages:" line gives -1; MultilineOption
// lets ^ match at each line start.
int pdfinfoPageCount(const QString &pdfPath)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdfPath});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"),
                                              QRegularExpression::MultilineOption);
    const auto match = pagesLine.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// -f and -l with the same number restrict the output to that page, and -singlefile names the
// output prefix.png. The temporary folder is removed on return, after QImage has loaded the file.
// A failure or a 60-second timeout gives a null image.
QImage renderPage(const QString &pdfPath, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                               QString::number(page), QStringLiteral("-singlefile"), pdfPath, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace PdfProbe
