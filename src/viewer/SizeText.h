#pragma once

#include <QString>

#include <cstdint>

// A file size as the comparison windows show it: from 10,240 bytes on in whole kilobytes rounded
// up ("12KB"), below that in bytes ("10,239 字节"), with the digit grouping of the user's locale;
// "N/A" for no size (0 or less).
QString SizeText(std::int64_t bytes);
