// Our own PNG reader held against libpng's path: the same outcome and, when a picture comes out,
// the same pixels, alpha plane, resolution and format details.
#include "platform/codecs/PngDecoder.h"
#include "PngFiles.h"
#include "platform/codecs/Codecs.h"
#include "platform/codecs/PngLibpngReader.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Which reader gave the outcome: our PngDecoder, or libpng after ours declined.
enum class Path { Ours, Libpng };

// Reads `bytes` both ways. Our reader must either decline or agree with libpng exactly; the codec's
// answer must be libpng's. Returns which reader the codec used.
Path expectSameAsLibpng(const QByteArray &bytes, const QString &name)
{
    // An empty optional means our reader declined the file; unlike libpng's Result, it carries no
    // error message.
    const std::optional<LoadedPicture> ours = PngDecoder::decode(bytes);
    const Result<LoadedPicture> theirs = PngLibpngReader::decode(bytes);
    const Result<LoadedPicture> codec = Codecs::read(bytes);
    // Whatever the codec does inside, it must succeed or fail exactly when libpng does, and give
    // libpng's pixels when both succeed.
    EXPECT_EQ(codec.ok(), theirs.ok()) << qPrintable(name);
    if (codec.ok() && theirs.ok()) {
        EXPECT_TRUE(TestSupport::picturesMatch(theirs->picture, codec->picture)) << qPrintable(name);
    }
    // Declining is always acceptable and counts as Path::Libpng.
    if (!ours)
        return Path::Libpng;
    // Our reader accepting a file that libpng refuses counts as a failure; Path::Ours is still
    // returned so the caller's own expectation can be checked too.
    EXPECT_TRUE(theirs.ok()) << qPrintable(name) << ": libpng refuses what we read: "
                             << qPrintable(theirs.error().message);
    if (!theirs.ok())
        return Path::Ours;
    EXPECT_TRUE(TestSupport::picturesMatch(theirs->picture, ours->picture)) << qPrintable(name);
    // Beyond the pixels, the alpha plane, both resolutions and the reported depth and sample count
    // must match libpng's.
    EXPECT_EQ(ours->picture.hasAlpha(), theirs->picture.hasAlpha()) << qPrintable(name);
    EXPECT_EQ(ours->picture.dpiX(), theirs->picture.dpiX()) << qPrintable(name);
    EXPECT_EQ(ours->picture.dpiY(), theirs->picture.dpiY()) << qPrintable(name);
    EXPECT_EQ(ours->params.fileType, FileType::Png) << qPrintable(name);
    EXPECT_EQ(ours->params.bitsPerSample, theirs->params.bitsPerSample) << qPrintable(name);
    EXPECT_EQ(ours->params.samplesPerPixel, theirs->params.samplesPerPixel) << qPrintable(name);
    return Path::Ours;
}

TEST(PngDecoder, ReadsEveryFixtureLikeLibpng)
{
    // The fixtures our reader leaves to libpng; it reads every other one itself.
    const QStringList libpngOnly = {
        QStringLiteral("codecs/png/rgba-interlaced.png"),
        QStringLiteral("codecs/hostile/png-2147483647-pixels-wide.png"),
    };
    // An empty name gives the data root; every .png below it, in any subdirectory, is checked.
    const QString root = TestSupport::dataPath(QString());
    QDirIterator files(root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    bool sawAny = false;
    while (files.hasNext()) {
        // Names relative to the root are the form the libpngOnly list uses.
        const QString name = QDir(root).relativeFilePath(files.next());
        const QByteArray bytes = TestSupport::readData(name);
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(name);
        const Path expected = libpngOnly.contains(name) ? Path::Libpng : Path::Ours;
        EXPECT_EQ(expectSameAsLibpng(bytes, name), expected) << qPrintable(name);
        sawAny = true;
    }
    // Without this, a missing or empty data directory would let the test pass without checking
    // anything.
    EXPECT_TRUE(sawAny);
}

// Builders for files made here: image data from rows given filtered.
using PngFiles::chunk;
using PngFiles::header;
using PngFiles::signature;

QByteArray zlibStream(const QByteArray &raw, int windowBits = 15)
{
    z_stream stream{};
    // Level 6, memory level 8, default strategy. windowBits picks the zlib window, from 8
    // (smallest) to 15 (largest); 8 serves the small-window cases below.
    deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the most this input can deflate to, so the single Z_FINISH call completes
    // the stream and total_out is its length.
    QByteArray out(int(deflateBound(&stream, uLong(raw.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Each value becomes two bytes, high byte first: 0x0123 gives 0x01 then 0x23. tRNS key samples
// take this form at every bit depth.
QByteArray big16(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values) {
        out += char(v >> 8);
        out += char(v & 0xff);
    }
    return out;
}

// The end chunk shared by every file built below.
const QByteArray iend = chunk("IEND", {});

// A PNG colour type, a bit depth that type allows, and the samples per pixel it implies.
struct Layout {
    int colourType;
    int depth;
    int channels;
};

// Random rows, each under one of the five filters in turn (the first under None, so that its first
// pixel can serve as the key colour): whatever bytes follow a filter byte make a valid picture.
QByteArray randomRows(const Layout &layout, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    // Bytes per row, rounded up: 5 pixels of one 2-bit sample are 10 bits, so 2 bytes.
    const int rowBytes = (width * layout.channels * layout.depth + 7) / 8;
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        // Filter byte y % 5 cycles through None, Sub, Up, Average and Paeth. Unfiltering is
        // arithmetic modulo 256, so any bytes that follow still decode.
        raw += char(y % 5);
        for (int i = 0; i < rowBytes; ++i)
            raw += char(random.bounded(256));
    }
    return raw;
}

TEST(PngDecoder, EveryLayoutFilterAndKeyColourMatchesLibpng)
{
    // Every colour type and bit depth pair that PNG allows.
    const Layout layouts[] = {
        {0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3},  {2, 16, 3}, {3, 1, 1},
        {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4},
    };
    // One pixel, then 5 and 33, widths that leave a partial last byte at depths below 8.
    const int widths[] = {1, 5, 33};
    // Each file gets its own seed, so the rows differ between files yet repeat from run to run.
    quint32 seed = 1;
    for (const Layout &layout : layouts) {
        for (const int width : widths) {
            for (const bool key : {false, true}) {
                const QString name = QStringLiteral("colour type %1, %2 bit, %3 wide%4")
                                         .arg(layout.colourType)
                                         .arg(layout.depth)
                                         .arg(width)
                                         .arg(key ? ", with tRNS" : "");
                // Eleven rows give every filter at least two rows.
                const QByteArray raw = randomRows(layout, width, 11, seed++);
                QByteArray extra;
                if (layout.colourType == 3) {
                    // Fewer colours than indices: the indices past the end read as black.
                    const int colours = std::max(1, (1 << layout.depth) - 3);
                    QByteArray palette;
                    for (int i = 0; i < colours * 3; ++i)
                        palette += char(i * 29 + 7);
                    extra += chunk("PLTE", palette);
                    if (key)
                        extra += chunk("tRNS", QByteArray("\x00\x80\xff\x10", std::min(4, colours)));
                } else if (key && layout.colourType == 0) {
                    // Row 0 is unfiltered, so raw[1] is its first sample. Below depth 8 that
                    // sample is the byte's top bits, as raw[1] >> 6 at depth 2, so the key matches
                    // at least the first pixel.
                    const int first = layout.depth == 16 ? (uchar(raw[1]) << 8 | uchar(raw[2]))
                                                         : uchar(raw[1]) >> (8 - layout.depth);
                    extra += chunk("tRNS", big16({first}));
                } else if (key && layout.colourType == 2) {
                    // Bytes per sample; sample(i) reads the i-th sample of the first pixel,
                    // joining two bytes at depth 16.
                    const int step = layout.depth / 8;
                    auto sample = [&](int i) {
                        const int at = 1 + i * step;
                        return step == 2 ? (uchar(raw[at]) << 8 | uchar(raw[at + 1])) : uchar(raw[at]);
                    };
                    extra += chunk("tRNS", big16({sample(0), sample(1), sample(2)}));
                } else if (key) {
                    continue; // colour types with alpha carry no tRNS
                }
                const QByteArray file = signature + header(quint32(width), 11, layout.depth, layout.colourType) +
                                        extra + chunk("IDAT", zlibStream(raw)) + iend;
                // Every valid layout must be read by our own reader.
                EXPECT_EQ(expectSameAsLibpng(file, name), Path::Ours) << qPrintable(name);
            }
        }
    }
}

// Damaged and unusual files, each a small change to a plain 3 × 4 RGB file: the outcome (refused,
// or read, and then with which pixels) is libpng's, whichever reader gives it.
TEST(PngDecoder, DamagedAndUnusualFilesKeepLibpngsOutcome)
{
    const Layout rgb{2, 8, 3};
    // Four random rows of three RGB pixels: 4 × (1 + 9) = 40 bytes.
    const QByteArray raw = randomRows(rgb, 3, 4, 7);
    const QByteArray stream = zlibStream(raw);
    const QByteArray ihdr = header(3, 4, 8, 2);
    const QByteArray idat = chunk("IDAT", stream);
    // A tEXt chunk: keyword, a zero byte, then the text.
    const QByteArray text = chunk("tEXt", QByteArray("Comment\0hello", 13));
    const QByteArray good = signature + ihdr + idat + iend;
    ASSERT_EQ(expectSameAsLibpng(good, "plain"), Path::Ours);

    // Flips the lowest bit of one byte. At 8 + 8 + 13 that is the header's first CRC byte. At 8 +
    // ihdr.size() + idat.size() - 1 it is the last CRC byte of the image data. At 8 + ihdr.size()
    // + 10 it is the text chunk's third data byte, breaking that chunk's CRC.
    auto withByteFlipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    QByteArray badFilter = raw;
    // Filter type 5 does not exist; only 0 to 4 are defined.
    badFilter[0] = char(5);
    QByteArray trailing = stream;
    // Extra bytes after the end of the zlib stream, inside the image data chunk.
    trailing += "junk";
    QByteArray badAdler = stream;
    // The stream ends with its Adler-32 checksum, so flipping the last byte breaks only the
    // checksum.
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 0x01);
    const qsizetype half = stream.size() / 2;
    // Two palette entries of three bytes, the most a 1-bit picture may have.
    const QByteArray palette = chunk("PLTE", QByteArray(6, '\x40'));
    const QByteArray ihdrPalette = header(3, 4, 1, 3);
    // Four rows of a filter byte plus one byte for three 1-bit pixels, all zero, so every pixel is
    // index 0.
    const QByteArray paletteRows = zlibStream(QByteArray(4 * 2, '\0'));
    // A filter byte and one sample: a 1 × 1 picture.
    const QByteArray onePixelGrey = zlibStream(QByteArray("\0\x07", 2));
    // 100 rows of 10 bytes are 1000 bytes, more than the 256-byte window of windowBits 8, while
    // the 40 bytes of raw fit.
    const QByteArray tallRaw = randomRows(rgb, 3, 100, 8);
    // The same rows behind a hundred empty stored blocks: far longer than the rows themselves.
    QByteArray padded("\x78\x01", 2);
    for (int i = 0; i < 100; ++i)
        padded += QByteArray("\x00\x00\x00\xff\xff", 5);
    // A final stored block holding the raw rows: its header byte, then the length low byte first
    // (raw.size() is 40, so 40 then 0), then the one's complement in the same order.
    padded += QByteArray("\x01", 1) + char(raw.size()) + '\0' + char(~raw.size()) + '\xff' + raw;
    QByteArray adler(4, '\0');
    // The zlib trailer: the Adler-32 of the uncompressed rows, started from 1 and written
    // big-endian.
    qToBigEndian<quint32>(quint32(adler32(1, reinterpret_cast<const Bytef *>(raw.constData()), uInt(raw.size()))),
                          adler.data());
    padded += adler;

    struct Case {
        const char *name;
        QByteArray bytes;
        Path path; // which reader gives the outcome
    };
    // Path::Ours marks files our reader must handle itself, and Path::Libpng those it must
    // decline.
    const Case cases[] = {
        {"image data split over three chunks", signature + ihdr + chunk("IDAT", stream.left(half)) +
                                                   chunk("IDAT", {}) + chunk("IDAT", stream.mid(half)) + iend,
         Path::Ours},
        {"no end chunk, garbage after the image data", signature + ihdr + idat + "garbage", Path::Ours},
        {"text and unknown ancillary chunks", signature + ihdr + text + chunk("quRb", "x") + idat + text + iend,
         Path::Ours},
        {"unknown critical chunk after the image data", signature + ihdr + idat + chunk("QURB", "x") + iend,
         Path::Ours},
        {"resolution in no unit", signature + ihdr + chunk("pHYs", QByteArray("\0\0\x0b\x13\0\0\x0b\x13\0", 9)) +
                                      idat + iend,
         Path::Ours},
        {"header CRC wrong", withByteFlipped(good, 8 + 8 + 13), Path::Libpng},
        {"image data CRC wrong", withByteFlipped(good, 8 + ihdr.size() + idat.size() - 1), Path::Libpng},
        {"ancillary chunk CRC wrong", withByteFlipped(signature + ihdr + text + idat + iend, 8 + ihdr.size() + 10),
         Path::Libpng},
        {"unknown critical chunk before the image data", signature + ihdr + chunk("QURB", "x") + idat + iend,
         Path::Libpng},
        {"chunk type not letters", signature + ihdr + chunk("t3XT", "x") + idat + iend, Path::Libpng},
        {"end chunk before the image data", signature + ihdr + iend + idat + iend, Path::Libpng},
        {"image data interrupted by another chunk",
         signature + ihdr + chunk("IDAT", stream.left(half)) + text + chunk("IDAT", stream.mid(half)) + iend,
         Path::Libpng},
        {"image data cut short", signature + ihdr + chunk("IDAT", stream.left(half)) + iend, Path::Libpng},
        {"unknown filter type", signature + ihdr + chunk("IDAT", zlibStream(badFilter)) + iend, Path::Libpng},
        {"compressed data after the stream", signature + ihdr + chunk("IDAT", trailing) + iend, Path::Libpng},
        {"checksum of the stream wrong", signature + ihdr + chunk("IDAT", badAdler) + iend, Path::Libpng},
        {"more rows than the header says", signature + header(3, 3, 8, 2) + idat + iend, Path::Libpng},
        {"fewer rows than the header says", signature + header(3, 5, 8, 2) + idat + iend, Path::Libpng},
        {"window small, but larger than the image", signature + ihdr + chunk("IDAT", zlibStream(raw, 8)) + iend,
         Path::Ours},
        {"window smaller than the image",
         signature + header(3, 100, 8, 2) + chunk("IDAT", zlibStream(tallRaw, 8)) + iend, Path::Libpng},
        {"image data padded with empty blocks", signature + ihdr + chunk("IDAT", padded) + iend, Path::Ours},
        {"interlaced", signature + header(3, 4, 8, 2, 1) + idat + iend, Path::Libpng},
        {"palette missing", signature + ihdrPalette + chunk("IDAT", paletteRows) + iend, Path::Libpng},
        {"palette twice", signature + ihdrPalette + palette + palette + chunk("IDAT", paletteRows) + iend,
         Path::Libpng},
        {"palette longer than the depth allows",
         signature + ihdrPalette + chunk("PLTE", QByteArray(9, '\x40')) + chunk("IDAT", paletteRows) + iend,
         Path::Libpng},
        {"transparency before the palette",
         signature + ihdrPalette + chunk("tRNS", "\x10") + palette + chunk("IDAT", paletteRows) + iend,
         Path::Libpng},
        {"transparency longer than the palette",
         signature + ihdrPalette + palette + chunk("tRNS", "\x10\x20\x30") + chunk("IDAT", paletteRows) + iend,
         Path::Libpng},
        {"palette in a grey picture",
         signature + header(1, 1, 8, 0) + palette + chunk("IDAT", onePixelGrey) + iend, Path::Libpng},
        {"key colour out of the samples' range",
         signature + header(1, 1, 4, 0) + chunk("tRNS", big16({0x17})) + chunk("IDAT", onePixelGrey) + iend,
         Path::Libpng},
        {"key colour in a picture with alpha",
         signature + header(1, 1, 8, 4) + chunk("tRNS", big16({7})) + chunk("IDAT", zlibStream("\0\x07\x08")) +
             iend,
         Path::Libpng},
        {"resolution twice", signature + ihdr + chunk("pHYs", QByteArray("\0\0\x0b\x13\0\0\x0b\x13\x01", 9)) +
                                 chunk("pHYs", QByteArray("\0\0\x0b\x14\0\0\x0b\x14\x01", 9)) + idat + iend,
         Path::Libpng},
    };
    // Each case first faces the helper's checks against libpng, then the expected reader.
    for (const Case &c : cases)
        EXPECT_EQ(expectSameAsLibpng(c.bytes, c.name), c.path) << c.name;
}

} // namespace
