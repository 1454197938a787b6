// One picture of 16-bit samples, written by hand as PNG, PPM and TIFF (samples, and a TIFF colour
// map): every reader narrows the samples to 8 bits the same way, to the nearest level.
#include "platform/codecs/Codecs.h"

#include <QtEndian>

#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct Level {
    std::uint16_t wide;
    int narrow;
};

// Values either side of where rounding and truncation part (truncation would give 1, 254).
const Level levels[] = {{0, 0}, {386, 2}, {0x7fff, 127}, {0x8000, 128}, {0xff00, 254}, {0xffff, 255}};
constexpr int width = int(std::size(levels));

// Pixel i takes the levels i, i + 1 and i + 2 as red, green and blue.
int levelIndex(int x, int channel)
{
    return (x + channel) % width;
}

QByteArray bigEndianSamples()
{
    QByteArray out;
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t v = levels[levelIndex(x, c)].wide;
            out.append(char(v >> 8)).append(char(v & 0xff));
        }
    }
    return out;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                          crc.data());
    return out + body + crc;
}

QByteArray png16()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(1, header.data() + 4);
    header[8] = 16;
    header[9] = 2;
    const QByteArray raw = QByteArray(1, '\0') + bigEndianSamples();
    QByteArray packed(256, '\0');
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    packed.resize(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) +
           pngChunk("IEND", {});
}

QByteArray ppm16()
{
    return QByteArray("P6\n") + QByteArray::number(width) + " 1\n65535\n" + bigEndianSamples();
}

// A little-endian TIFF of one strip; each tag's values are SHORTs, or LONGs where marked, kept in
// the entry when they fit and after the directory otherwise.
QByteArray tiff(std::map<int, std::vector<std::uint32_t>> shorts, const QByteArray &strip)
{
    auto le16 = [](QByteArray &out, std::uint32_t v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
    auto le32 = [&](QByteArray &out, std::uint32_t v) {
        le16(out, v & 0xffff);
        le16(out, v >> 16);
    };
    shorts[273] = {8};
    shorts[279] = {std::uint32_t(strip.size())};
    QByteArray out("II*\0", 4);
    const std::uint32_t ifd = 8 + std::uint32_t(strip.size() + (strip.size() & 1));
    le32(out, ifd);
    out += strip;
    if (strip.size() & 1)
        out.append('\0');
    std::uint32_t extra = ifd + 2 + 12 * std::uint32_t(shorts.size()) + 4;
    QByteArray extraBytes;
    le16(out, std::uint32_t(shorts.size()));
    for (const auto &[tag, values] : shorts) {
        const bool isLong = tag == 273 || tag == 279;
        le16(out, std::uint32_t(tag));
        le16(out, isLong ? 4 : 3);
        le32(out, std::uint32_t(values.size()));
        if (isLong) {
            le32(out, values[0]);
        } else if (values.size() <= 2) {
            le16(out, values[0]);
            le16(out, values.size() == 2 ? values[1] : 0);
        } else {
            le32(out, extra + std::uint32_t(extraBytes.size()));
            for (const std::uint32_t v : values)
                le16(extraBytes, v);
        }
    }
    le32(out, 0);
    return out + extraBytes;
}

QByteArray tiffRgb16()
{
    QByteArray strip;
    const QByteArray big = bigEndianSamples();
    for (qsizetype i = 0; i < big.size(); i += 2)
        strip.append(big[i + 1]).append(big[i]);
    return tiff({{256, {width}}, {257, {1}}, {258, {16, 16, 16}}, {259, {1}}, {262, {2}}, {277, {3}}, {278, {1}},
                 {284, {1}}},
                strip);
}

// Pixel i is colour map entry i, whose 16-bit components are the pixel's levels.
QByteArray tiffColourMap()
{
    std::vector<std::uint32_t> map(3 * 16, 0);
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c)
            map[std::size_t(c * 16 + x)] = levels[levelIndex(x, c)].wide;
    }
    return tiff({{256, {width}}, {257, {1}}, {258, {4}}, {259, {1}}, {262, {3}}, {277, {1}}, {278, {1}},
                 {320, map}},
                QByteArray::fromHex("012345"));
}

TEST(SixteenBitSamples, EveryReaderRoundsToTheNearestLevel)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"PNG", png16()},
        {"PPM", ppm16()},
        {"TIFF", tiffRgb16()},
        {"TIFF colour map", tiffColourMap()},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const Result<LoadedPicture> loaded = Codecs::read(file.bytes);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        ASSERT_EQ(loaded->picture.size(), QSize(width, 1));
        for (int x = 0; x < width; ++x) {
            const QRgb expected = qRgb(levels[levelIndex(x, 0)].narrow, levels[levelIndex(x, 1)].narrow,
                                       levels[levelIndex(x, 2)].narrow);
            EXPECT_EQ(loaded->picture.constRow(0)[x], expected) << "pixel " << x;
        }
    }
}

} // namespace
