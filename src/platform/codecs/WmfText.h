#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// Metafile strings are bytes in the code page of the font's character set.
namespace WmfText {

// Decodes `bytes` in the code page that a font character set stands for. When `byteCounts` is
// given, it receives how many bytes each character of the result took (for per-byte advance
// arrays). NUL characters are dropped.
QString decode(QByteArrayView bytes, int charset, std::vector<int> *byteCounts = nullptr);

// The iconv name of the code page of a character set. DEFAULT_CHARSET takes GBK, the code page
// of the Simplified Chinese systems these files usually come from.
const char *codePage(int charset);

} // namespace WmfText
