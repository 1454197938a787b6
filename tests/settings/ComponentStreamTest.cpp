/*
 * Tests ComponentStream's writer and reader for a binary object stream made of a "TPF0" signature,
 * a class name, an object name and property records, each record being a short-string name
 * followed by a tagged value. Parameterised cases fix the exact bytes for each value kind and read
 * them back through readObject with TestProperties as the schema. The other tests cover empty
 * text, GBK decoding of single-byte text, case-insensitive names, ignored trailing bytes, the
 * optional prefix byte, and rejection of damaged or cut-off streams.
 */
#include "settings/ComponentStream.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <climits>

using namespace ComponentStream;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray shortString(const QByteArray &text)
{
    // One length byte followed by the text; char(size) wraps above 255, so this helper only suits
    // short text.
    return char(text.size()) + text;
}

// The signature, the class name "TTest" and a zero byte that stands for an empty object name;
// AcceptsAnObjectName puts a real name in that place.
const QByteArray Header = QByteArray("TPF0") + shortString("TTest") + bytes({0});

// The bytes a single property named "P" is stored as: tag and payload, without name or framing.
QByteArray valueBytes(PropertyValue value)
{
    // A one-property stream is written and its known frame stripped off, so the tests compare only
    // the tag and payload.
    const Property property{"P", std::move(value)};
    const QByteArray stream = writeObject("TTest", std::span(&property, 1));
    const QByteArray prefix = Header + shortString("P");
    EXPECT_TRUE(stream.startsWith(prefix));
    // The two trailing zeros end the property list and then the empty child list, as the "no child
    // list end" case shows.
    EXPECT_TRUE(stream.endsWith(bytes({0, 0})));
    return stream.mid(prefix.size(), stream.size() - prefix.size() - 2);
}

QByteArray streamWith(const QByteArray &records)
{
    return Header + records + bytes({0, 0});
}

// readObject reports each value's position in this table as its index, whatever order the stream
// uses.
const PropertyInfo TestProperties[] = {
    {"Number", PropertyKind::Integer}, {"Flag", PropertyKind::Boolean}, {"Label", PropertyKind::Text},
    {"Shade", PropertyKind::Colour},   {"Style", PropertyKind::FontStyles},
};

Result<std::vector<ReadProperty>> readTest(const QByteArray &data)
{
    return readObject(data, "TTest", TestProperties);
}

// The one value read from a stream holding one record, or the reason it failed.
std::optional<PropertyValue> readOne(const QByteArray &records)
{
    // A failed read and a read that yields more or fewer than one value both come back as nullopt.
    const auto values = readTest(streamWith(records));
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front().value;
}

struct EncodingCase {
    const char *what;
    PropertyValue value;
    QByteArray stored;
};

class ValueEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ValueEncoding, WritesTheExactBytesAndReadsThemBack)
{
    const EncodingCase &c = GetParam();
    EXPECT_EQ(valueBytes(c.value).toHex(' ').toStdString(), c.stored.toHex(' ').toStdString());

    // Indexed by the variant's alternative, so this assumes PropertyValue lists int, bool,
    // QString, TColor and TFontStyles in the same order as TestProperties.
    static const QByteArray nameOfKind[] = {"Number", "Flag", "Label", "Shade", "Style"};
    const QByteArray records = shortString(nameOfKind[c.value.index()]) + c.stored;
    const auto read = readOne(records);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == c.value);
}

QString repeated(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

const QString Screen = QStringLiteral("屏幕");
const QByteArray ScreenUtf8 = QStringLiteral("屏幕").toUtf8();

INSTANTIATE_TEST_SUITE_P(
    Examples, ValueEncoding,
    ::testing::Values(
        EncodingCase{"zero", 0, bytes({0x02, 0x00})},
        EncodingCase{"minus 35", -35, bytes({0x02, 0xDD})},
        EncodingCase{"1000", 1000, bytes({0x03, 0xE8, 0x03})},
        EncodingCase{"6000", 6000, bytes({0x03, 0x70, 0x17})},
        EncodingCase{"100000", 100000, bytes({0x04, 0xA0, 0x86, 0x01, 0x00})},
        EncodingCase{"int8 top", 127, bytes({0x02, 0x7F})},
        EncodingCase{"int16 start", 128, bytes({0x03, 0x80, 0x00})},
        EncodingCase{"int8 bottom", -128, bytes({0x02, 0x80})},
        EncodingCase{"int16 below", -129, bytes({0x03, 0x7F, 0xFF})},
        EncodingCase{"int16 top", 32767, bytes({0x03, 0xFF, 0x7F})},
        EncodingCase{"int32 start", 32768, bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
        EncodingCase{"int16 bottom", -32768, bytes({0x03, 0x00, 0x80})},
        EncodingCase{"int32 below", -32769, bytes({0x04, 0xFF, 0x7F, 0xFF, 0xFF})},
        EncodingCase{"int max", INT_MAX, bytes({0x04, 0xFF, 0xFF, 0xFF, 0x7F})},
        EncodingCase{"int min", INT_MIN, bytes({0x04, 0x00, 0x00, 0x00, 0x80})},
        EncodingCase{"false", false, bytes({0x08})},
        EncodingCase{"true", true, bytes({0x09})},
        EncodingCase{"red by name", TColor(0x0000FF), bytes({0x07}) + shortString("clRed")},
        EncodingCase{"unnamed colour", TColor(0xC8C8C8), bytes({0x04, 0xC8, 0xC8, 0xC8, 0x00})},
        EncodingCase{"small unnamed colour", TColor(0x000001), bytes({0x02, 0x01})},
        EncodingCase{"black", TColor(0x000000), bytes({0x07}) + shortString("clBlack")},
        EncodingCase{"medium grey", TColor(0xA4A0A0), bytes({0x07}) + shortString("clMedGray")},
        EncodingCase{"button face", TColor(0x8000000F), bytes({0x07}) + shortString("clBtnFace")},
        EncodingCase{"scroll bar", TColor(0x80000000), bytes({0x07}) + shortString("clScrollBar")},
        EncodingCase{"none", TColor(0x1FFFFFFF), bytes({0x07}) + shortString("clNone")},
        EncodingCase{"default", TColor(0x20000000), bytes({0x07}) + shortString("clDefault")},
        EncodingCase{"unnamed system colour", TColor(0x80000040), bytes({0x04, 0x40, 0x00, 0x00, 0x80})},
        EncodingCase{"bold", TFontStyles{fsBold}, bytes({0x0B}) + shortString("fsBold") + bytes({0x00})},
        EncodingCase{"no style", TFontStyles{}, bytes({0x0B, 0x00})},
        EncodingCase{"all styles", TFontStyles{fsStrikeOut, fsBold, fsUnderline, fsItalic},
                     bytes({0x0B}) + shortString("fsBold") + shortString("fsItalic") + shortString("fsUnderline")
                         + shortString("fsStrikeOut") + bytes({0x00})},
        EncodingCase{"template", QStringLiteral("$Y-$M-$D_$H$N$S"), bytes({0x06, 0x0F}) + "$Y-$M-$D_$H$N$S"},
        EncodingCase{"255 ASCII characters", repeated('a', 255),
                     bytes({0x06, 0xFF}) + repeated('a', 255).toLatin1()},
        EncodingCase{"256 ASCII characters", repeated('a', 256),
                     bytes({0x0C, 0x00, 0x01, 0x00, 0x00}) + repeated('a', 256).toLatin1()},
        EncodingCase{"path mixing ASCII and Chinese", QStringLiteral("C:\\") + Screen + QStringLiteral("\\"),
                     bytes({0x14, 0x0A, 0x00, 0x00, 0x00}) + "C:\\" + ScreenUtf8 + "\\"},
        EncodingCase{"Chinese only", Screen, bytes({0x12, 0x02, 0x00, 0x00, 0x00, 0x4F, 0x5C, 0x55, 0x5E})},
        EncodingCase{"accented Latin", QStringLiteral("caf\u00e9"), bytes({0x14, 0x05, 0x00, 0x00, 0x00}) + "caf\xc3\xa9"},
        EncodingCase{"lone surrogate kept as UTF-16", QStringLiteral("ab") + QChar(0xD800),
                     bytes({0x12, 0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00, 0x00, 0xD8})},
        EncodingCase{"character outside the basic plane", QStringLiteral("\U0001F600"),
                     bytes({0x12, 0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE})}),
    [](const auto &info) {
        // gtest needs identifier-like test names, so every character that is not a letter or digit
        // becomes an underscore.
        QByteArray name = info.param.what;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name.toStdString();
    });

TEST(ComponentStream, LeavesEmptyTextOut)
{
    const Property properties[] = {{"Label", QString()}, {"Number", 5}};
    // An empty QString produces no record at all, so only Number appears in the stream.
    EXPECT_EQ(writeObject("TTest", properties), streamWith(shortString("Number") + bytes({0x02, 0x05})));
}

TEST(ComponentStream, ReadsSingleByteTextAsGbkWhenItIsNotAscii)
{
    // "屏幕" in the Simplified Chinese code page.
    const QByteArray gbk = bytes({0xC6, 0xC1, 0xC4, 0xBB});
    const auto shortForm = readOne(shortString("Label") + bytes({0x06, 0x04}) + gbk);
    ASSERT_TRUE(shortForm.has_value());
    EXPECT_EQ(std::get<QString>(*shortForm), Screen);

    // A stream that ends after a GBK lead byte yields U+FFFD for it rather than failing.
    const auto cutOff = readOne(shortString("Label") + bytes({0x06, 0x02, 0x41, 0xC6}));
    ASSERT_TRUE(cutOff.has_value());
    EXPECT_EQ(std::get<QString>(*cutOff), QStringLiteral("A\uFFFD"));

    // The long form's length of 6 covers "a", the four GBK bytes and "b".
    const auto longForm = readOne(shortString("Label") + bytes({0x0C, 0x06, 0, 0, 0}) + "a" + gbk + "b");
    ASSERT_TRUE(longForm.has_value());
    EXPECT_EQ(std::get<QString>(*longForm), QStringLiteral("a屏幕b"));
}

// A second opinion on the decoding, from Qt's converter, on complete sequences.
TEST(ComponentStream, GbkDecodingAgreesWithQt)
{
    const QByteArray samples[] = {
        bytes({0xC6, 0xC1, 0xC4, 0xBB}),
        QByteArray("D:\\") + bytes({0xBD, 0xD8, 0xCD, 0xBC}) + "\\x",
        bytes({0x81, 0x40, 0xFE, 0x4F}),
        // A lead byte with a bad trail byte.
        bytes({0xC6, 0x20, 0x42}),
    };
    ASSERT_TRUE(QStringDecoder("GBK").isValid());
    for (const QByteArray &sample : samples) {
        // Stateless, so no partial sequence carries over from one sample to the next.
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        const QString fromQt = decoder.decode(sample);
        const QString fromIconv = decodeGbkWithIconv(sample);
        EXPECT_EQ(fromIconv.toStdU16String(), fromQt.toStdU16String()) << sample.toHex().toStdString();
    }
}

TEST(ComponentStream, AcceptsNamesAndIdentifiersInAnyLetterCase)
{
    // Property names, the boolean identifier, colour names and style names all match regardless of
    // letter case.
    const auto values = readTest(streamWith(shortString("nUMBER") + bytes({0x02, 0x07}) + shortString("FLAG")
                                            + bytes({0x07}) + shortString("tRUE") + shortString("shade")
                                            + bytes({0x07}) + shortString("CLRED") + shortString("style")
                                            + bytes({0x0B}) + shortString("FSITALIC") + bytes({0x00})));
    ASSERT_TRUE(values.ok()) << values.error().message.toStdString();
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ((*values)[0].index, 0u);
    EXPECT_EQ(std::get<int>((*values)[0].value), 7);
    EXPECT_EQ(std::get<bool>((*values)[1].value), true);
    EXPECT_EQ(std::get<TColor>((*values)[2].value), TColor(0x0000FF));
    EXPECT_EQ(std::get<TFontStyles>((*values)[3].value), TFontStyles{fsItalic});

    // The three zeros are an empty object name, the end of the properties and the end of the
    // children.
    const auto lowerClass = readObject(QByteArray("TPF0") + shortString("ttest") + bytes({0, 0, 0}), "TTest",
                                       TestProperties);
    EXPECT_TRUE(lowerClass.ok());
}

TEST(ComponentStream, ReadsBooleanIdentifierFalse)
{
    const auto value = readOne(shortString("Flag") + bytes({0x07}) + shortString("False"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::get<bool>(*value), false);
}

TEST(ComponentStream, ReadsPropertiesInAnyOrderAndIgnoresBytesAfterTheEnd)
{
    // Flag comes before Number here, yet the reported indices are still 1 and 0 from the table,
    // and the bytes after the second end marker are never read.
    const QByteArray data = streamWith(shortString("Flag") + bytes({0x09}) + shortString("Number")
                                       + bytes({0x03, 0x10, 0x27}))
                            + "trailing bytes";
    const auto values = readTest(data);
    ASSERT_TRUE(values.ok());
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].index, 1u);
    EXPECT_EQ((*values)[1].index, 0u);
    EXPECT_EQ(std::get<int>((*values)[1].value), 10000);
}

TEST(ComponentStream, SkipsThePrefixByteAndItsChildPosition)
{
    // The body ends with Number = 1 followed by the two end markers, so each call below differs
    // only in what follows "TPF0".
    const QByteArray body = shortString("TTest") + bytes({0x00}) + shortString("Number") + bytes({0x02, 0x01, 0, 0});
    EXPECT_TRUE(readTest(QByteArray("TPF0") + bytes({0xF0}) + body).ok());
    EXPECT_TRUE(readTest(QByteArray("TPF0") + bytes({0xF1}) + body).ok());
    // With flag 2 set, as in 0xF2 and 0xF6, an integer value follows the prefix byte and is
    // skipped along with it.
    EXPECT_TRUE(readTest(QByteArray("TPF0") + bytes({0xF2, 0x02, 0x05}) + body).ok());
    EXPECT_TRUE(readTest(QByteArray("TPF0") + bytes({0xF6, 0x04, 1, 2, 3, 4}) + body).ok());
    // Flag 2 promises an integer, so anything else is damage.
    EXPECT_FALSE(readTest(QByteArray("TPF0") + bytes({0xF2, 0x08}) + body).ok());
    // A prefix byte with nothing after it leaves no class name to read.
    EXPECT_FALSE(readTest(QByteArray("TPF0") + bytes({0xF2})).ok());
}

TEST(ComponentStream, AcceptsAnObjectName)
{
    const QByteArray data = QByteArray("TPF0") + shortString("TTest") + shortString("Settings1") + bytes({0, 0});
    EXPECT_TRUE(readTest(data).ok());
}

TEST(ComponentStream, RejectsDamagedStreams)
{
    const QByteArray good = streamWith(shortString("Number") + bytes({0x02, 0x01}));
    ASSERT_TRUE(readTest(good).ok());

    struct Case {
        const char *what;
        QByteArray data;
    };
    // good.mid(4) drops only the signature, and good.mid(10) drops the signature and the six bytes
    // of shortString("TTest").
    const Case cases[] = {
        {"empty", {}},
        {"wrong signature", QByteArray("TPF1") + good.mid(4)},
        {"other class", QByteArray("TPF0") + shortString("TOther") + good.mid(10)},
        {"unknown property", streamWith(shortString("Number") + bytes({0x02, 0x01}) + shortString("Extra")
                                        + bytes({0x02, 0x01}))},
        {"integer as boolean", streamWith(shortString("Number") + bytes({0x09}))},
        {"integer as int64", streamWith(shortString("Number") + bytes({0x13, 1, 0, 0, 0, 0, 0, 0, 0}))},
        {"integer as text", streamWith(shortString("Number") + bytes({0x06, 0x01}) + "1")},
        {"boolean as integer", streamWith(shortString("Flag") + bytes({0x02, 0x01}))},
        {"boolean as other identifier", streamWith(shortString("Flag") + bytes({0x07}) + shortString("Yes"))},
        {"unknown colour name", streamWith(shortString("Shade") + bytes({0x07}) + shortString("clPink"))},
        {"colour as boolean", streamWith(shortString("Shade") + bytes({0x08}))},
        {"text as integer", streamWith(shortString("Label") + bytes({0x02, 0x01}))},
        {"text as identifier", streamWith(shortString("Label") + bytes({0x07}) + shortString("abc"))},
        {"unknown style", streamWith(shortString("Style") + bytes({0x0B}) + shortString("fsShadow") + bytes({0}))},
        {"style as integer", streamWith(shortString("Style") + bytes({0x02, 0x01}))},
        {"list tag", streamWith(shortString("Number") + bytes({0x01, 0x00}))},
        {"nil tag", streamWith(shortString("Label") + bytes({0x0D}))},
        {"child object", Header + bytes({0x00}) + shortString("TChild") + bytes({0x00, 0x00, 0x00})},
        {"no child list end", Header + bytes({0x00})},
        {"huge long string", streamWith(shortString("Label") + bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc")},
        {"huge wide string", streamWith(shortString("Label") + bytes({0x12, 0xFF, 0xFF, 0xFF, 0x7F}) + "abcd")},
    };
    // Lengths far larger than the remaining data must make the read fail.
    for (const Case &c : cases)
        EXPECT_FALSE(readTest(c.data).ok()) << c.what;
}

TEST(ComponentStream, RejectsEveryTruncationOfAValidStream)
{
    const Property properties[] = {
        {"Number", 100000},
        {"Flag", true},
        {"Label", QStringLiteral("C:\\") + Screen},
        {"Shade", TColor(0x0000FF)},
        {"Style", TFontStyles{fsBold, fsUnderline}},
    };
    const QByteArray full = writeObject("TTest", properties);
    ASSERT_TRUE(readTest(full).ok());
    // Every cut, including length 0, loses at least the final end marker, so none of them may
    // parse.
    for (qsizetype length = 0; length < full.size(); ++length)
        EXPECT_FALSE(readTest(full.left(length)).ok()) << "cut after " << length << " bytes";
}

} // namespace
