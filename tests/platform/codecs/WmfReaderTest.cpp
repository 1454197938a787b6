#include "platform/codecs/Codecs.h"
#include "platform/codecs/WmfReader.h"
#include "platform/codecs/WmfText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Lays out metafile records word by word.
class Metafile {
public:
    Metafile &record(int function, std::initializer_list<int> words)
    {
        QByteArray params;
        for (const int w : words)
            params.append(char(w & 0xff)).append(char((w >> 8) & 0xff));
        return raw(function, params);
    }
    Metafile &raw(int function, const QByteArray &params)
    {
        const std::uint32_t size = 3 + std::uint32_t((params.size() + 1) / 2);
        append32(m_records, size);
        append16(m_records, function);
        m_records += params;
        if (params.size() & 1)
            m_records.append('\0');
        return *this;
    }
    Metafile &end() { return record(0, {}); }

    // Objects: a solid brush, a pen, a font.
    Metafile &brush(QRgb colour, int style = 0, int hatch = 0)
    {
        return record(0x02fc, {style, qRed(colour) | (qGreen(colour) << 8), qBlue(colour), hatch});
    }
    Metafile &pen(QRgb colour, int style = 0, int width = 0)
    {
        return record(0x02fa, {style, width, 0, qRed(colour) | (qGreen(colour) << 8), qBlue(colour)});
    }
    Metafile &select(int index) { return record(0x012d, {index}); }
    Metafile &rectangle(int left, int top, int right, int bottom)
    {
        return record(0x041b, {bottom, right, top, left});
    }
    Metafile &window(int x, int y, int width, int height)
    {
        record(0x0103, {8}); // anisotropic
        record(0x020b, {y, x});
        return record(0x020c, {height, width});
    }

    QByteArray placeable(int left, int top, int right, int bottom, int unitsPerInch, int objects = 8) const
    {
        QByteArray out;
        append32(out, 0x9ac6cdd7);
        append16(out, 0);
        for (const int v : {left, top, right, bottom})
            append16(out, v);
        append16(out, unitsPerInch);
        append32(out, 0);
        append16(out, 0);
        return out + plain(objects);
    }
    QByteArray plain(int objects = 8) const
    {
        QByteArray out;
        append16(out, 1);
        append16(out, 9);
        append16(out, 0x0300);
        append32(out, std::uint32_t(9 + m_records.size() / 2));
        append16(out, objects);
        append32(out, 0);
        append16(out, 0);
        return out + m_records;
    }

private:
    static void append16(QByteArray &out, int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
    static void append32(QByteArray &out, std::uint32_t v)
    {
        append16(out, int(v & 0xffff));
        append16(out, int(v >> 16));
    }
    QByteArray m_records;
};

constexpr QRgb red = 0xffff0000u, green = 0xff00ff00u, blue = 0xff0000ffu, white = 0xffffffffu;

Picture render(const QByteArray &bytes)
{
    Result<LoadedPicture> loaded = Codecs::read(bytes);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : qPrintable(loaded.error().message));
    if (loaded.ok()) {
        EXPECT_EQ(loaded->params.fileType, FileType::Wmf);
    }
    return loaded.ok() ? loaded->picture : Picture();
}

QRgb at(const Picture &p, int x, int y)
{
    return p.isEmpty() ? 0 : p.constRow(y)[x];
}

// A picture of 192 × 96 pixels: 2000 × 1000 logical units at 1000 units per inch, with a red
// brush and no pen selected (objects 0 and 1).
Metafile redShapes()
{
    Metafile m;
    m.window(0, 0, 2000, 1000).brush(red).select(0).pen(0, 5).select(1);
    return m;
}

} // namespace

TEST(WmfReader, PlaceableFileIsSizedByItsBoundsAndUnits)
{
    Metafile m = redShapes();
    m.rectangle(0, 0, 1000, 1000).end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    ASSERT_EQ(p.size(), QSize(192, 96));
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(p.dpiX(), 96);
    EXPECT_EQ(at(p, 50, 50), red);
    EXPECT_EQ(at(p, 150, 50), white);
}

TEST(WmfReader, WindowWithUpwardYAxisFlipsTheDrawing)
{
    Metafile m;
    m.window(0, 1000, 2000, -1000).brush(red).select(0).pen(0, 5).select(1);
    m.rectangle(0, 0, 1000, 500).end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 40, 80), red);  // bottom left
    EXPECT_EQ(at(p, 40, 20), white);
}

TEST(WmfReader, ShapesAndFillModes)
{
    // A five-pointed star drawn in one stroke: its centre is outside with alternate filling and
    // inside with winding filling.
    const std::initializer_list<int> star = {5, 1000, 50, 1290, 950, 520, 390, 1480, 390, 710, 950};
    for (const bool winding : {false, true}) {
        Metafile m = redShapes();
        m.record(0x0106, {winding ? 2 : 1}).record(0x0324, star).end();
        const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
        EXPECT_EQ(at(p, 96, 52), winding ? red : white) << "winding " << winding;
        EXPECT_EQ(at(p, 96, 15), red); // a point of the star
    }

    Metafile shapes = redShapes();
    shapes.brush(green).select(2).record(0x0418, {1000, 1000, 0, 0}); // ellipse in the left square
    // Pie in the right square from 3 o'clock counter-clockwise to 12 o'clock: the upper right quarter.
    shapes.brush(blue).select(3).record(0x081a, {0, 1500, 500, 2000, 1000, 2000, 0, 1000});
    shapes.record(0x041f, {0, 255, 900, 1900}); // SetPixel: blue at (1900, 900)
    shapes.end();
    const Picture p = render(shapes.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 48, 48), green);
    EXPECT_EQ(at(p, 3, 3), white);
    EXPECT_EQ(at(p, 168, 24), blue);
    EXPECT_EQ(at(p, 120, 72), white);
    EXPECT_EQ(at(p, 182, 86), blue);
}

TEST(WmfReader, PensDrawLinesAndPolylines)
{
    Metafile m;
    m.window(0, 0, 2000, 1000).pen(blue).select(0);
    m.record(0x0214, {500, 0}).record(0x0213, {500, 2000});   // MoveTo, LineTo across the middle
    m.pen(red, 0, 100).select(1).record(0x0325, {2, 1500, 0, 1500, 1000}); // thick vertical polyline
    m.end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 40, 48), blue);
    EXPECT_EQ(at(p, 40, 40), white);
    EXPECT_EQ(at(p, 144, 10), red);
    EXPECT_EQ(at(p, 147, 10), red); // 100 units: about ten pixels wide
    EXPECT_EQ(at(p, 160, 10), white);
}

TEST(WmfReader, ClippingAndSavedStates)
{
    Metafile m = redShapes();
    m.brush(blue);                                 // object 2
    m.record(0x001e, {});                          // SaveDC
    m.select(2).record(0x0416, {1000, 1000, 0, 0}); // blue, clipped to the left half
    m.record(0x0127, {-1});                        // RestoreDC: red again, no clip
    m.rectangle(1000, 0, 2000, 1000);              // red right half
    m.record(0x0416, {1000, 1000, 0, 0});          // clip to the left half
    m.select(2).rectangle(0, 0, 2000, 500);        // blue top, only on the left
    m.end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 150, 70), red);
    EXPECT_EQ(at(p, 150, 20), red);
    EXPECT_EQ(at(p, 40, 20), blue);
    EXPECT_EQ(at(p, 40, 70), white);
}

TEST(WmfReader, BitmapsAreStretchedIntoPlace)
{
    // StretchDIB of a 2 × 2 24-bit bitmap (bottom-up: blue, white / red, green) over the picture.
    QByteArray dib = QByteArray::fromHex("28000000 02000000 02000000 0100 1800 00000000 10000000 00000000 00000000"
                                         "00000000 00000000");
    dib += QByteArray::fromHex("ff0000 ffffff 0000 0000ff 00ff00 0000");
    Metafile m;
    m.window(0, 0, 2000, 1000);
    QByteArray params;
    for (const int w : {0x0020, 0x00cc, 0, 2, 2, 0, 0, 1000, 2000, 0, 0}) // SRCCOPY, usage, src 2×2, dest
        params.append(char(w & 0xff)).append(char((w >> 8) & 0xff));
    m.raw(0x0f43, params + dib).end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 40, 20), red);
    EXPECT_EQ(at(p, 150, 20), green);
    EXPECT_EQ(at(p, 40, 70), blue);
    EXPECT_EQ(at(p, 150, 70), white);
}

TEST(WmfReader, TextIsDrawnWithItsBackground)
{
    Metafile m;
    m.window(0, 0, 2000, 1000);
    // Font of 400 units (about 38 pixels), Latin characters.
    QByteArray font;
    for (const int w : {-400, 0, 0, 0, 700, 0, 0, 0, 0})
        font.append(char(w & 0xff)).append(char((w >> 8) & 0xff));
    font += QByteArray("Liberation Sans\0", 16);
    m.raw(0x02fb, font).select(0);
    m.record(0x0209, {0, 0}).record(0x0201, {0xffff, 0}); // black text on a yellow background
    m.record(0x0102, {2});                                // opaque
    m.raw(0x0521, QByteArray::fromHex("0200") + "WW" + QByteArray::fromHex("6400 6400")); // TextOut at 100, 100
    m.end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    int dark = 0, yellow = 0;
    for (int y = 5; y < 60; ++y)
        for (int x = 5; x < 100; ++x) {
            const QRgb c = at(p, x, y);
            dark += qRed(c) < 80 && qBlue(c) < 80;
            yellow += c == 0xffffff00u;
        }
    EXPECT_GT(dark, 100);
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(at(p, 190, 90), white);
}

TEST(WmfReader, TextInChineseCodePagesDecodes)
{
    std::vector<int> counts;
    EXPECT_EQ(WmfText::decode("\xc4\xe3\xba\xc3", 134, &counts), QStringLiteral("你好"));
    EXPECT_EQ(counts, (std::vector<int>{2, 2}));
    EXPECT_EQ(WmfText::decode("A\xe9", 0), QStringLiteral("Aé"));
    // A lead byte without its trail byte shows as a replacement character.
    EXPECT_EQ(WmfText::decode("b\xc4", 134), QStringLiteral("b") + QChar(0xfffd));
}

TEST(WmfReader, FilesWithoutPlaceableHeaderAreSizedFromTheirDrawing)
{
    Metafile framed;
    framed.window(0, 0, 300, 200).brush(red).select(0).rectangle(0, 0, 150, 200).end();
    const Picture p = render(framed.plain());
    ASSERT_EQ(p.size(), QSize(300, 200));
    EXPECT_EQ(at(p, 50, 100), red);
    EXPECT_EQ(at(p, 250, 100), white);

    Metafile loose;
    loose.brush(blue).select(0).rectangle(1010, 510, 1110, 560).end(); // device units, no window
    const Picture q = render(loose.plain());
    EXPECT_NEAR(q.width(), 100, 6);
    EXPECT_NEAR(q.height(), 50, 6);
    EXPECT_EQ(at(q, q.width() / 2, q.height() / 2), blue);
}

TEST(WmfReader, UnknownAndDamagedRecordsAreSkipped)
{
    Metafile m = redShapes();
    m.record(0x0626, {1, 2, 3});             // an escape: skipped
    m.record(0x7777, {9, 9});                // unknown: skipped
    m.record(0x0324, {30000, 1, 2});         // a polygon claiming 30000 points: skipped
    m.record(0x0538, {2, 100, 100, 1, 2});   // a polypolygon with too few points: skipped
    m.select(999).record(0x01f0, {999});     // objects that do not exist: ignored
    m.record(0x0127, {-5});                  // restoring states never saved: ignored
    m.record(0x020c, {0, 0});                // an empty window extent: ignored
    m.rectangle(0, 0, 1000, 1000).end();
    const Picture p = render(m.placeable(0, 0, 2000, 1000, 1000));
    EXPECT_EQ(at(p, 50, 50), red);
}

TEST(WmfReader, MalformedFilesAreRefused)
{
    Metafile ok = redShapes();
    ok.rectangle(0, 0, 10, 10).end();
    const QByteArray good = ok.placeable(0, 0, 2000, 1000, 1000);
    QByteArray shortRecord = good;
    shortRecord[22 + 18] = 2; // first record: size of two words
    QByteArray pastEnd = good;
    pastEnd[22 + 18 + 2] = 0x10; // first record: size beyond the file
    Metafile busy;
    busy.window(0, 0, 1000, 1000);
    for (int i = 0; i < 300; ++i)
        busy.record(0x061d, {0x0062, 0x00ff, 1000, 1000, 0, 0}); // WHITENESS over everything
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header cut short", good.left(30)},
        {"record shorter than its header", shortRecord},
        {"record past the end", pastEnd},
        {"wrong header size", QByteArray::fromHex("0100 0800 0003 00000000 0000 00000000 0000")},
        {"nothing drawn and no size", Metafile().end().plain()},
        {"too much work for the picture", busy.end().placeable(0, 0, 1000, 1000, 96)},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(WmfReader::decode(c.bytes).ok()) << c.name;
}

TEST(WmfReader, DescribeTellsPlaceableFiles)
{
    Metafile m = redShapes();
    m.end();
    EXPECT_EQ(Codecs::describeFormat(m.placeable(0, 0, 10, 10, 1440)),
              QStringLiteral("Windows Metafile (WMF) - placeable vector drawing, 1440 units per inch"));
    EXPECT_EQ(Codecs::describeFormat(m.plain()), QStringLiteral("Windows Metafile (WMF) - vector drawing"));
}
