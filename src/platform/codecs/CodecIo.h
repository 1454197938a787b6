#pragma once

#include "platform/codecs/Samples.h"
#include "platform/picture/Picture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <cstring>

// Helpers shared by our own readers and writers: bounds-checked access to a file held in memory,
// appending little-endian values, and turning decoded pixels into a Picture.
namespace CodecIo {

// Reads values from a byte range. A read past the end returns 0, leaves the position where it was
// and marks the reader failed, so a parser can read a group of fields and check ok() once.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_data(reinterpret_cast<const std::uint8_t *>(bytes.data()))
        , m_size(bytes.size())
    {
    }

    bool ok() const { return !m_failed; }
    qsizetype size() const { return m_size; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }

    bool seek(std::int64_t position)
    {
        if (position < 0 || position > m_size)
            return fail();
        m_pos = static_cast<qsizetype>(position);
        return true;
    }
    bool skip(std::int64_t count)
    {
        if (count < 0 || count > remaining())
            return fail();
        m_pos += static_cast<qsizetype>(count);
        return true;
    }

    // The next `count` bytes, or null (and failed) when fewer remain.
    const std::uint8_t *take(std::int64_t count)
    {
        if (count < 0 || count > remaining()) {
            fail();
            return nullptr;
        }
        const std::uint8_t *start = m_data + m_pos;
        m_pos += static_cast<qsizetype>(count);
        return start;
    }

    std::uint8_t u8()
    {
        const std::uint8_t *p = take(1);
        return p ? p[0] : 0;
    }
    std::uint16_t u16le()
    {
        const std::uint8_t *p = take(2);
        return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    std::uint32_t u32le()
    {
        const std::uint8_t *p = take(4);
        return p ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                       | (std::uint32_t(p[3]) << 24)
                 : 0;
    }
    std::uint16_t u16be()
    {
        const std::uint8_t *p = take(2);
        return p ? std::uint16_t((p[0] << 8) | p[1]) : 0;
    }
    std::uint32_t u32be()
    {
        const std::uint8_t *p = take(4);
        return p ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
                       | std::uint32_t(p[3])
                 : 0;
    }
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }

    const std::uint8_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

inline std::uint16_t peekU16le(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::uint32_t peekU32le(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
           | (std::uint32_t(p[3]) << 24);
}

// Appends little-endian values to a byte array.
class Writer {
public:
    explicit Writer(QByteArray &out) : m_out(out) {}
    void u8(std::uint32_t v) { m_out.append(char(v & 0xff)); }
    void u16le(std::uint32_t v)
    {
        const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        m_out.append(b, 2);
    }
    void u32le(std::uint32_t v)
    {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        m_out.append(b, 4);
    }
    void zeros(qsizetype count) { m_out.append(count, '\0'); }

private:
    QByteArray &m_out;
};

// Scales a sample of `maxValue` full scale to 0..255, rounding to nearest; 16-bit samples by the
// rule every reader shares.
inline int scaleTo8(std::uint32_t value, std::uint32_t maxValue)
{
    if (maxValue == 255)
        return int(value > 255 ? 255 : value);
    if (value >= maxValue)
        return 255;
    if (maxValue == 65535)
        return Samples::from16(value);
    return int((std::uint64_t(value) * 255 + maxValue / 2) / maxValue);
}

// Widens an n-bit sample to 8 bits by repeating its bits (5-bit 0b00011 becomes 0b00011000), the
// way 15- and 16-bit pixels are usually expanded.
inline int replicateTo8(std::uint32_t value, int bits)
{
    if (bits >= 8)
        return int((value >> (bits - 8)) & 0xff);
    int result = 0;
    for (int shift = 8 - bits; shift > -bits; shift -= bits)
        result |= shift >= 0 ? int(value << shift) : int(value >> -shift);
    return result & 0xff;
}

// Turns decoded ARGB32 pixels into a Picture that has an alpha plane only when some pixel is not
// fully opaque. A plane that is zero everywhere is taken as opaque too: such planes come from
// writers that leave the fourth byte unused, and a wholly invisible picture is never what a file
// meant to show.
Picture finishPicture(QImage image, int dpiX, int dpiY);

// Resolution in dots per inch from pixels per metre, or 0 when the value is not usable.
int dpiFromPixelsPerMetre(std::int64_t pixelsPerMetre);
std::int64_t pixelsPerMetreFromDpi(int dpi);

} // namespace CodecIo
