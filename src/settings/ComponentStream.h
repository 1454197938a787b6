#pragma once

#include "common/TColor.h"
#include "platform/picture/Result.h"
#include "settings/TFontStyles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>
#include <variant>
#include <vector>

// The binary component stream the settings files are written in: a signature, the class name,
// an empty object name, one record per property (name, tag byte, payload), then two end bytes.
// The byte layout is shared with settings files written by other installations, so it is fixed.
namespace ComponentStream {

enum class PropertyKind { Integer, Boolean, Text, Colour, FontStyles };

// The value of one property; the alternative held matches the property's kind.
using PropertyValue = std::variant<int, bool, QString, TColor, TFontStyles>;

struct Property {
    QByteArray name;
    PropertyValue value;
};

// What the reader needs to know about a class: its name and its properties' names and kinds.
struct PropertyInfo {
    const char *name;
    PropertyKind kind;
};

// A value read from a stream, with the index of its property in the class description.
struct ReadProperty {
    std::size_t index;
    PropertyValue value;
};

// The whole stream of one object. Empty texts are left out; every other value is written.
QByteArray writeObject(QByteArrayView className, std::span<const Property> properties);

// Reads one object of the expected class. Fails on anything it cannot take in full: a wrong
// signature or class, an unknown property, a value tag that does not suit the property, or
// truncated data. Property names and the class name are matched without regard to ASCII case.
Result<std::vector<ReadProperty>> readObject(QByteArrayView data, QByteArrayView className,
                                             std::span<const PropertyInfo> properties);

// Colour names as the stream writes them ("clRed"); empty when the value has none.
QByteArray colourName(TColor color);
// The value of a colour name, ignoring letter case; false when the name is unknown.
bool colourFromName(QByteArrayView name, TColor *color);

// Simplified Chinese (GBK) bytes as text, through glibc's converter; a byte that starts no valid
// character becomes U+FFFD.
QString decodeGbkWithIconv(QByteArrayView bytes);

} // namespace ComponentStream
