// Plays arbitrary bytes as a Windows metafile: every record is bounds-checked, so nothing may
// crash, leak or run away.
#include "platform/codecs/WmfReader.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Picture::setPixelLimit(std::int64_t(1) << 20);
    // Text needs fonts, which need a GUI application (the offscreen platform).
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)WmfReader::describe(bytes);
    (void)WmfReader::decode(bytes);
    return 0;
}
