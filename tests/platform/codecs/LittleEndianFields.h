#pragma once

#include <QByteArray>

#include <cstdint>

// Appends the fields of hand-made bitmaps and icons, least significant byte first.
inline void le16(QByteArray &out, int v)
{
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

inline void le32(QByteArray &out, std::int64_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}
