#include "platform/codecs/WmfText.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <iconv.h>

namespace WmfText {

const char *codePage(int charset)
{
    switch (charset) {
    case 0: return "CP1252";   // ANSI
    case 1: return "GBK";      // DEFAULT
    case 2: return "ISO-8859-1"; // SYMBOL: glyph codes, shown as Latin-1
    case 77: return "MACINTOSH";
    case 128: return "CP932";  // SHIFTJIS
    case 129: return "CP949";  // HANGUL
    case 130: return "JOHAB";
    case 134: return "GBK";    // GB2312
    case 136: return "BIG5";
    case 161: return "CP1253"; // GREEK
    case 162: return "CP1254"; // TURKISH
    case 163: return "CP1258"; // VIETNAMESE
    case 177: return "CP1255"; // HEBREW
    case 178: return "CP1256"; // ARABIC
    case 186: return "CP1257"; // BALTIC
    case 204: return "CP1251"; // RUSSIAN
    case 222: return "CP874";  // THAI
    case 238: return "CP1250"; // EASTEUROPE
    case 255: return "CP437";  // OEM
    default: return "CP1252";
    }
}

QString decode(QByteArrayView bytes, int charset, std::vector<int> *byteCounts)
{
    QString result;
    if (byteCounts)
        byteCounts->clear();
    iconv_t converter = iconv_open("UTF-32LE", codePage(charset));
    if (converter == iconv_t(-1)) {
        for (const char c : bytes) {
            if (c) {
                result.append(QChar(std::uint8_t(c)));
                if (byteCounts)
                    byteCounts->push_back(1);
            }
        }
        return result;
    }
    // One character at a time: the output has room for exactly one, so iconv stops after it
    // and tells us how many bytes it took.
    const char *in = bytes.data();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        char32_t ucs4 = 0;
        char *out = reinterpret_cast<char *>(&ucs4);
        std::size_t room = sizeof ucs4;
        char *from = const_cast<char *>(in);
        const std::size_t before = left;
        const std::size_t rc = iconv(converter, &from, &left, &out, &room);
        std::size_t used = before - left;
        if (room == 0) {
            // One character converted (iconv may also report E2BIG for the next one).
        } else if (rc == std::size_t(-1) && used == 0) {
            // An invalid or incomplete sequence: show a replacement and move on by one byte.
            ucs4 = 0xfffd;
            used = 1;
            left = before - 1;
            from = const_cast<char *>(in) + 1;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        in = from;
        if (ucs4 != 0) {
            result.append(QString::fromUcs4(&ucs4, 1));
            if (byteCounts)
                byteCounts->push_back(int(used));
        }
        if (used == 0)
            break; // no progress: stop rather than loop
    }
    iconv_close(converter);
    return result;
}

} // namespace WmfText
