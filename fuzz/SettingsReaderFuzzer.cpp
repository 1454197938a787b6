// Feeds arbitrary bytes to the settings file reader, as both settings classes and through the
// bare stream reader. Whatever is accepted must write back into a stream that reads again, and from
// then on writing and reading must keep every value. (The first cycle may change values: an empty
// text has no record, so it reads back as its default.)
#include "annotate/TTextBoardSettings.h"
#include "settings/ComponentStream.h"
#include "settings/TProgramSettings.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <typename Object, typename Read, typename Write>
void checkRoundTrip(QByteArrayView data, Read read, Write write)
{
    const std::optional<Object> first = read(data);
    if (!first)
        return;
    const std::optional<Object> second = read(write(*first));
    if (!second)
        std::abort();
    const std::optional<Object> third = read(write(*second));
    if (!third || !(*third == *second))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRoundTrip<TProgramSettings>(bytes, readProgramSettings, writeProgramSettings);
    checkRoundTrip<TTextBoardSettings>(bytes, readTextBoardSettings, writeTextBoardSettings);

    static const ComponentStream::PropertyInfo anyKind[] = {
        {"I", ComponentStream::PropertyKind::Integer},   {"B", ComponentStream::PropertyKind::Boolean},
        {"T", ComponentStream::PropertyKind::Text},      {"C", ComponentStream::PropertyKind::Colour},
        {"S", ComponentStream::PropertyKind::FontStyles},
    };
    (void)ComponentStream::readObject(bytes, "TFuzz", anyKind);
    return 0;
}
