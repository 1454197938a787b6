/*
 * Converts settings objects to and from a tagged binary stream. writeObject drives a Writer that
 * appends the signature, the class name and an empty object name. Each property follows as a
 * short-string name, a tag byte and a payload, and two zero bytes end the stream. readObject walks
 * the same layout with a Reader whose reads return an empty optional when the data runs out, so
 * truncation anywhere becomes a failure instead of a read past the end. readValue decodes each
 * payload by the kind the caller's class description gives and rejects tags that do not suit it.
 */
#include "settings/ComponentStream.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <iconv.h>

namespace ComponentStream {
namespace {

// Neither the writer nor the reader uses TagNull; a value carrying it fails to read whatever the
// property's kind.
enum Tag : std::uint8_t {
    TagNull = 0x00,
    TagInt8 = 0x02,
    TagInt16 = 0x03,
    TagInt32 = 0x04,
    TagString = 0x06,
    TagIdent = 0x07,
    TagFalse = 0x08,
    TagTrue = 0x09,
    TagSet = 0x0b,
    TagLongString = 0x0c,
    TagWideString = 0x12,
    TagUtf8String = 0x14,
};

// The four leading bytes of every stream; both sides use an explicit length of 4, so the literal's
// terminating NUL is never written or compared.
constexpr char Signature[] = "TPF0";

// Pairs a stream name with its colour value; the names are ASCII, so each fits a short string.
struct NamedColour {
    const char *name;
    TColor value;
};

// Sets the top bit over an index, so systemColour(15) gives 0x8000000F; each such value used below
// is in the table, so the writer emits it by name.
constexpr TColor systemColour(int index)
{
    return 0x80000000u | TColor(index);
}

// Lookup order matters when writing: the first name with the value wins.
constexpr std::array<NamedColour, 52> ColourNames{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", systemColour(10)},
    {"clActiveCaption", systemColour(2)},
    {"clAppWorkSpace", systemColour(12)},
    {"clBackground", systemColour(1)},
    {"clBtnFace", systemColour(15)},
    {"clBtnHighlight", systemColour(20)},
    {"clBtnShadow", systemColour(16)},
    {"clBtnText", systemColour(18)},
    {"clCaptionText", systemColour(9)},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", systemColour(27)},
    {"clGradientInactiveCaption", systemColour(28)},
    {"clGrayText", systemColour(17)},
    {"clHighlight", systemColour(13)},
    {"clHighlightText", systemColour(14)},
    {"clHotLight", systemColour(26)},
    {"clInactiveBorder", systemColour(11)},
    {"clInactiveCaption", systemColour(3)},
    {"clInactiveCaptionText", systemColour(19)},
    {"clInfoBk", systemColour(24)},
    {"clInfoText", systemColour(23)},
    {"clMenu", systemColour(4)},
    {"clMenuBar", systemColour(30)},
    {"clMenuHighlight", systemColour(29)},
    {"clMenuText", systemColour(7)},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", systemColour(0)},
    {"cl3DDkShadow", systemColour(21)},
    {"cl3DLight", systemColour(22)},
    {"clWindow", systemColour(5)},
    {"clWindowFrame", systemColour(6)},
    {"clWindowText", systemColour(8)},
}};

// Position i names style TFontStyle(i), both when a set is written and when names read back are
// matched.
constexpr std::array<const char *, 4> FontStyleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Compares lengths first, so a name that is only a prefix of another never matches; only ASCII
// letter case is ignored.
bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// True for empty input; any byte with the top bit set makes the text non-ASCII.
bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ---- Writing ----

class Writer {
public:
    // Every other Writer method is built on these two appends to m_out.
    void bytes(QByteArrayView data) { m_out.append(data.data(), data.size()); }
    void byte(std::uint8_t value) { m_out.append(char(value)); }
    // Emits the low `size` bytes of the value, least significant first: 0x1234 with size 2 gives
    // 0x34 0x12. A negative int passed in keeps its two's-complement bytes, so -1 with size 1
    // gives 0xFF.
    void littleEndian(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            byte(std::uint8_t(value >> (8 * i)));
    }
    // A one-byte length followed by the bytes, used for class, object, property, colour and style
    // names. An empty view writes a single 0, which the reader takes as the end of a list.
    void shortString(QByteArrayView text)
    {
        byte(std::uint8_t(text.size()));
        bytes(text);
    }

    // Picks the narrowest tag whose signed range holds the value: 100 becomes TagInt8 then 0x64,
    // 200 becomes TagInt16 then 0xC8 0x00, and 40000 becomes TagInt32 with four bytes. The reader
    // sign-extends each width, so the same int comes back.
    void integer(int value)
    {
        if (value >= -128 && value <= 127) {
            byte(TagInt8);
            littleEndian(std::uint32_t(value), 1);
        } else if (value >= -32768 && value <= 32767) {
            byte(TagInt16);
            littleEndian(std::uint32_t(value), 2);
        } else {
            byte(TagInt32);
            littleEndian(std::uint32_t(value), 4);
        }
    }

    // A colour with a table name is written as an identifier, any other as a plain integer; a
    // colour property reads back in either form.
    void colour(TColor value)
    {
        const QByteArray name = colourName(value);
        if (name.isEmpty()) {
            integer(static_cast<int>(value));
        } else {
            byte(TagIdent);
            shortString(name);
        }
    }

    // A set is a list of member names ended by an empty name. Names are written in FontStyleNames
    // order, and an empty set is just TagSet followed by the 0 byte.
    void fontStyles(TFontStyles styles)
    {
        byte(TagSet);
        for (std::size_t i = 0; i < FontStyleNames.size(); ++i) {
            if (styles.contains(TFontStyle(i)))
                shortString(FontStyleNames[i]);
        }
        byte(0);
    }

    // Plain ASCII as a single-byte string, other text as UTF-8 when that is shorter than UTF-16,
    // else as UTF-16 (the usual case for Chinese, whose characters take three UTF-8 bytes).
    void text(const QString &value)
    {
        // How the form is chosen: "aé" has 3 UTF-8 bytes against 4 for its 2 UTF-16 units, so it
        // goes as UTF-8. "é" alone has 2 bytes against 2, and because the test is strict it goes
        // as UTF-16.
        const QByteArray utf8 = value.toUtf8();
        const qsizetype units = value.size();
        // A lone surrogate has no UTF-8 form; UTF-16 keeps such text exactly as it was read.
        if (utf8.size() < 2 * units && value.isValidUtf16()) {
            if (isAscii(utf8)) {
                // ASCII of up to 255 bytes fits TagString's one-byte length; longer ASCII needs
                // TagLongString's four-byte length. Both read back through singleByteText, which
                // returns ASCII unchanged.
                if (utf8.size() <= 255) {
                    byte(TagString);
                    byte(std::uint8_t(utf8.size()));
                } else {
                    byte(TagLongString);
                    littleEndian(std::uint32_t(utf8.size()), 4);
                }
            } else {
                byte(TagUtf8String);
                littleEndian(std::uint32_t(utf8.size()), 4);
            }
            bytes(utf8);
        } else {
            // The length counts UTF-16 code units, not bytes. Each unit follows as two
            // little-endian bytes, so a surrogate pair is written as its two halves.
            byte(TagWideString);
            littleEndian(std::uint32_t(units), 4);
            for (QChar unit : value)
                littleEndian(unit.unicode(), 2);
        }
    }

    // Moves the buffer out and leaves the Writer empty, so call it once, after the last write.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// ---- Reading ----

class Reader {
public:
    // Reads advance through a view that the caller must keep alive; each read checks left() and
    // yields nullopt instead of reading past the end.
    explicit Reader(QByteArrayView data) : m_data(data) {}

    qsizetype left() const { return m_data.size() - m_pos; }

    std::optional<std::uint8_t> byte()
    {
        if (left() < 1)
            return std::nullopt;
        return static_cast<std::uint8_t>(m_data[m_pos++]);
    }
    // Like byte() but without advancing, so the optional prefix byte can be tested before it is
    // consumed.
    std::optional<std::uint8_t> peek() const
    {
        if (left() < 1)
            return std::nullopt;
        return static_cast<std::uint8_t>(m_data[m_pos]);
    }
    // The count is compared as a 64-bit unsigned value, so a length read from the stream, even
    // doubled for wide strings, cannot overflow before the check. The returned view points into
    // the caller's data.
    std::optional<QByteArrayView> bytes(std::uint64_t count)
    {
        if (count > std::uint64_t(left()))
            return std::nullopt;
        const QByteArrayView view = m_data.sliced(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return view;
    }
    // Inverse of Writer::littleEndian: bytes 0x34 0x12 give 0x1234. Sizes here are at most 4, so
    // the shifts stay within 32 bits.
    std::optional<std::uint32_t> littleEndian(int size)
    {
        const auto raw = bytes(std::uint64_t(size));
        if (!raw)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint32_t(static_cast<std::uint8_t>((*raw)[i])) << (8 * i);
        return value;
    }
    // A length byte, then that many bytes; a zero length gives an empty view, which callers take
    // as the end of a list.
    std::optional<QByteArrayView> shortString()
    {
        const auto length = byte();
        if (!length)
            return std::nullopt;
        return bytes(*length);
    }

    // The payload of an integer tag, sign-extended.
    std::optional<int> integerPayload(std::uint8_t tag)
    {
        // Narrowing to the signed type before widening makes the sign bit count. An Int8 payload
        // 0xFF gives -1, and an Int16 payload 0x80 0xFF gives 0xFF80, that is -128. A non-integer
        // tag gives nullopt and consumes nothing.
        switch (tag) {
        case TagInt8:
            if (auto v = littleEndian(1))
                return int(std::int8_t(*v));
            return std::nullopt;
        case TagInt16:
            if (auto v = littleEndian(2))
                return int(std::int16_t(*v));
            return std::nullopt;
        case TagInt32:
            if (auto v = littleEndian(4))
                return int(std::int32_t(*v));
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

private:
    QByteArrayView m_data;
    // Index of the next unread byte; it stays between 0 and m_data.size().
    qsizetype m_pos = 0;
};

// Single-byte text holds ASCII as written by us; other bytes come from files written on systems
// whose code page was Simplified Chinese. glibc's converter does the decoding: Qt's own (through
// ICU) silently drops a lead byte cut off at the end of the text.
QString singleByteText(QByteArrayView bytes)
{
    // ASCII bytes read the same as Latin-1, so the converter is opened only for text that holds
    // other bytes.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return decodeGbkWithIconv(bytes);
}

// TagString and TagLongString differ only in the width of their length. TagUtf8String is decoded
// as UTF-8, and TagWideString as raw UTF-16 units, so a lone surrogate written by Writer::text
// comes back unchanged.
std::optional<QString> readText(Reader &reader, std::uint8_t tag)
{
    switch (tag) {
    case TagString: {
        const auto length = reader.byte();
        if (!length)
            return std::nullopt;
        const auto raw = reader.bytes(*length);
        if (!raw)
            return std::nullopt;
        return singleByteText(*raw);
    }
    case TagLongString:
    case TagUtf8String: {
        const auto length = reader.littleEndian(4);
        if (!length)
            return std::nullopt;
        const auto raw = reader.bytes(*length);
        if (!raw)
            return std::nullopt;
        return tag == TagUtf8String ? QString::fromUtf8(*raw) : singleByteText(*raw);
    }
    case TagWideString: {
        const auto units = reader.littleEndian(4);
        if (!units)
            return std::nullopt;
        // The unit count is doubled in 64 bits, so a huge count fails the bounds check instead of
        // wrapping to a small size.
        const auto raw = reader.bytes(std::uint64_t(*units) * 2);
        if (!raw)
            return std::nullopt;
        // Each unit is assembled from its low and high byte: 0x2D 0x4E gives U+4E2D.
        QString text(qsizetype(*units), Qt::Uninitialized);
        for (qsizetype i = 0; i < qsizetype(*units); ++i) {
            const auto low = static_cast<std::uint8_t>((*raw)[2 * i]);
            const auto high = static_cast<std::uint8_t>((*raw)[2 * i + 1]);
            text[i] = QChar(char16_t(low | (high << 8)));
        }
        return text;
    }
    default:
        return std::nullopt;
    }
}

// The tag is read before the kind is examined. Each kind accepts only its own tags, so a
// mismatched tag fails instead of being converted.
std::optional<PropertyValue> readValue(Reader &reader, PropertyKind kind)
{
    const auto tag = reader.byte();
    if (!tag)
        return std::nullopt;
    switch (kind) {
    case PropertyKind::Integer:
        if (auto value = reader.integerPayload(*tag))
            return PropertyValue(std::in_place_type<int>, *value);
        return std::nullopt;
    // A colour comes either as an identifier from the colour table or as an integer payload of any
    // of the three widths.
    case PropertyKind::Colour: {
        if (*tag == TagIdent) {
            const auto name = reader.shortString();
            TColor color = 0;
            if (name && colourFromName(*name, &color))
                return PropertyValue(std::in_place_type<TColor>, color);
            return std::nullopt;
        }
        if (auto value = reader.integerPayload(*tag))
            return PropertyValue(std::in_place_type<TColor>, static_cast<TColor>(*value));
        return std::nullopt;
    }
    // Takes the two dedicated tags, or the identifiers False and True in any ASCII case; any other
    // tag or identifier fails.
    case PropertyKind::Boolean:
        if (*tag == TagFalse || *tag == TagTrue)
            return PropertyValue(std::in_place_type<bool>, *tag == TagTrue);
        if (*tag == TagIdent) {
            const auto name = reader.shortString();
            if (name && equalsIgnoringAsciiCase(*name, "False"))
                return PropertyValue(std::in_place_type<bool>, false);
            if (name && equalsIgnoringAsciiCase(*name, "True"))
                return PropertyValue(std::in_place_type<bool>, true);
        }
        return std::nullopt;
    // Reads member names until the empty name that ends the set. A repeated name just sets its
    // style again; an unknown name, or data ending before the empty name, fails the whole value.
    case PropertyKind::FontStyles: {
        if (*tag != TagSet)
            return std::nullopt;
        TFontStyles styles;
        for (;;) {
            const auto name = reader.shortString();
            if (!name)
                return std::nullopt;
            if (name->isEmpty())
                return PropertyValue(std::in_place_type<TFontStyles>, styles);
            bool known = false;
            for (std::size_t i = 0; i < FontStyleNames.size() && !known; ++i) {
                if (equalsIgnoringAsciiCase(*name, FontStyleNames[i])) {
                    styles.insert(TFontStyle(i));
                    known = true;
                }
            }
            if (!known)
                return std::nullopt;
        }
    }
    // Any of the four text tags is accepted, whichever form the writer would have chosen for that
    // text.
    case PropertyKind::Text:
        if (auto text = readText(reader, *tag))
            return PropertyValue(std::in_place_type<QString>, std::move(*text));
        return std::nullopt;
    }
    return std::nullopt;
}

// Wraps a fixed ASCII message in the Error carried by a failed Result.
Error failure(const char *what)
{
    return Error{QString::fromLatin1(what)};
}

} // namespace

// When glibc cannot open a GBK converter, each byte becomes one Latin-1 character instead.
QString decodeGbkWithIconv(QByteArrayView bytes)
{
    const iconv_t converter = ::iconv_open("UTF-8", "GBK");
    if (converter == iconv_t(-1))
        return QString::fromLatin1(bytes);
    // iconv takes a non-const input pointer, so the bytes are copied into a buffer it can advance
    // through.
    QByteArray input(bytes.data(), bytes.size());
    QByteArray utf8;
    char *in = input.data();
    std::size_t inLeft = std::size_t(input.size());
    char buffer[1024];
    // Each pass converts into the fixed buffer and appends what was produced. E2BIG only means the
    // buffer filled, so the loop goes on with a fresh buffer. Any other failure skips one byte, so
    // a two-byte character missing its trail byte becomes a single U+FFFD.
    while (inLeft > 0) {
        char *out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (result == std::size_t(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: one replacement character for its first byte.
            utf8.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(converter);
    return QString::fromUtf8(utf8);
}

// An empty result for a value outside the table is what makes Writer::colour write a number
// instead.
QByteArray colourName(TColor color)
{
    for (const NamedColour &entry : ColourNames) {
        if (entry.value == color)
            return QByteArray(entry.name);
    }
    return {};
}

// Leaves *color untouched when no name matches; because lengths are compared, a partial name never
// matches.
bool colourFromName(QByteArrayView name, TColor *color)
{
    for (const NamedColour &entry : ColourNames) {
        if (equalsIgnoringAsciiCase(name, entry.name)) {
            *color = entry.value;
            return true;
        }
    }
    return false;
}

// The empty short string after the class name is the object name. Each value's encoding is picked
// by the variant alternative it holds; the last branch of the lambda serves TFontStyles, the only
// alternative left.
QByteArray writeObject(QByteArrayView className, std::span<const Property> properties)
{
    Writer writer;
    writer.bytes(QByteArrayView(Signature, 4));
    writer.shortString(className);
    writer.shortString({});
    for (const Property &property : properties) {
        // Empty text never reaches the stream, so when read back that property is simply absent
        // from the result.
        if (const auto *text = std::get_if<QString>(&property.value); text && text->isEmpty())
            continue;
        writer.shortString(property.name);
        std::visit(
            [&writer](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, int>)
                    writer.integer(value);
                else if constexpr (std::is_same_v<T, bool>)
                    writer.byte(value ? TagTrue : TagFalse);
                else if constexpr (std::is_same_v<T, QString>)
                    writer.text(value);
                else if constexpr (std::is_same_v<T, TColor>)
                    writer.colour(value);
                else
                    writer.fontStyles(value);
            },
            property.value);
    }
    // The first zero is the empty name ending the property list, the second the empty child list;
    // readObject expects exactly this pair.
    writer.byte(0);
    writer.byte(0);
    return writer.take();
}

// Records are returned in stream order with the index of their PropertyInfo. A property written
// twice yields two entries, and one not written at all is absent.
Result<std::vector<ReadProperty>> readObject(QByteArrayView data, QByteArrayView className,
                                             std::span<const PropertyInfo> properties)
{
    Reader reader(data);
    // The signature must match byte for byte; letter case matters here, unlike in the names that
    // follow.
    const auto signature = reader.bytes(4);
    if (!signature || *signature != QByteArrayView(Signature, 4))
        return failure("not a component stream");

    // An optional prefix byte (high nibble F) with flags; flag 2 means a child position follows.
    if (const auto first = reader.peek(); first && (*first & 0xf0) == 0xf0) {
        // Consumes the prefix byte. With flag 2 set, a valid integer tag and payload must follow;
        // its value is checked but then ignored.
        reader.byte();
        if (*first & 0x02) {
            const auto tag = reader.byte();
            if (!tag || !reader.integerPayload(*tag))
                return failure("bad child position after the prefix byte");
        }
    }

    const auto streamClass = reader.shortString();
    if (!streamClass)
        return failure("truncated class name");
    // The class name is compared ignoring ASCII case; the object name after it is read only to
    // skip it, whatever it holds.
    if (!equalsIgnoringAsciiCase(*streamClass, className))
        return failure("unexpected class");
    if (!reader.shortString())
        return failure("truncated object name");

    std::vector<ReadProperty> values;
    for (;;) {
        const auto name = reader.shortString();
        if (!name)
            return failure("truncated property list");
        if (name->isEmpty())
            break;
        std::optional<std::size_t> index;
        // A linear, case-insensitive search of the class description; the first matching entry
        // supplies the index and the kind.
        for (std::size_t i = 0; i < properties.size() && !index; ++i) {
            if (equalsIgnoringAsciiCase(*name, properties[i].name))
                index = i;
        }
        if (!index)
            return failure("unknown property");
        auto value = readValue(reader, properties[*index].kind);
        if (!value)
            return failure("bad or truncated property value");
        values.push_back({*index, std::move(*value)});
    }

    // The settings objects own no child objects, so the child list must be empty.
    const auto childEnd = reader.byte();
    if (!childEnd)
        return failure("truncated child list");
    // A nonzero byte here would start a child object, which this reader does not take; data after
    // the zero byte is not examined.
    if (*childEnd != 0)
        return failure("unexpected child object");
    return values;
}

} // namespace ComponentStream
