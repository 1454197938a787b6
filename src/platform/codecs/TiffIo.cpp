#include "platform/codecs/TiffIo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace TiffIo {

namespace {

// A single allocation libtiff may make for one file: above the largest strip or tile a
// picture within the pixel limit can need, far below what a hostile header could ask for.
constexpr tmsize_t MaxSingleAllocation = tmsize_t(2) << 30;

MemoryFile &fileOf(thandle_t handle)
{
    return *static_cast<MemoryFile *>(handle);
}

// libtiff prints to stderr through its process-wide handlers when it has no file handle yet
// (for instance when a header is too short to open). Our per-file handlers take everything
// after that; the global ones are silenced once.
void silenceGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

} // namespace

MemoryFile::MemoryFile(QByteArrayView input)
    : m_input(reinterpret_cast<const std::uint8_t *>(input.data()))
    , m_size(input.size())
{
}

MemoryFile::MemoryFile(QByteArray *output) : m_output(output), m_size(output->size()) {}

tmsize_t MemoryFile::read(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &f = fileOf(handle);
    const std::uint8_t *data = f.m_input ? f.m_input : reinterpret_cast<const std::uint8_t *>(f.m_output->constData());
    if (size < 0 || f.m_position >= f.m_size)
        return 0;
    const std::int64_t count = std::min<std::int64_t>(size, f.m_size - f.m_position);
    std::memcpy(buffer, data + f.m_position, std::size_t(count));
    f.m_position += count;
    return tmsize_t(count);
}

tmsize_t MemoryFile::write(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile &f = fileOf(handle);
    if (!f.m_output || size < 0)
        return -1;
    const std::int64_t end = f.m_position + size;
    if (end > f.m_output->size()) {
        // Grow geometrically so that writing scanline by scanline stays linear.
        if (end > f.m_output->capacity())
            f.m_output->reserve(std::max<std::int64_t>(end, f.m_output->capacity() * 2));
        f.m_output->resize(end);
    }
    std::memcpy(f.m_output->data() + f.m_position, buffer, std::size_t(size));
    f.m_position = end;
    f.m_size = std::max(f.m_size, end);
    return size;
}

toff_t MemoryFile::seek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile &f = fileOf(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = f.m_position;
    else if (whence == SEEK_END)
        base = f.m_size;
    if (offset > toff_t(std::numeric_limits<std::int64_t>::max() - base))
        return toff_t(-1);
    const std::int64_t target = base + std::int64_t(offset);
    // Reading never goes past the end; writing may, and the gap is filled on the next write.
    if (!f.m_output && target > f.m_size)
        return toff_t(-1);
    if (f.m_output && target > f.m_output->size()) {
        f.m_output->resize(target, '\0');
        f.m_size = target;
    }
    f.m_position = target;
    return toff_t(target);
}

int MemoryFile::close(thandle_t)
{
    return 0;
}

toff_t MemoryFile::size(thandle_t handle)
{
    return toff_t(fileOf(handle).m_size);
}

int MemoryFile::map(thandle_t handle, void **base, toff_t *size)
{
    MemoryFile &f = fileOf(handle);
    if (!f.m_input)
        return 0;
    *base = const_cast<std::uint8_t *>(f.m_input);
    *size = toff_t(f.m_size);
    return 1;
}

void MemoryFile::unmap(thandle_t, void *, toff_t) {}

int MemoryFile::error(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *f = static_cast<MemoryFile *>(user);
    if (f && f->m_error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        f->m_error = module ? QStringLiteral("TIFF %1: %2").arg(QString::fromLocal8Bit(module), QString::fromLocal8Bit(text))
                            : QStringLiteral("TIFF: %1").arg(QString::fromLocal8Bit(text));
    }
    return 1;
}

int MemoryFile::warning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

Handle open(MemoryFile &file, const char *mode)
{
    silenceGlobalHandlers();
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, &MemoryFile::error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &MemoryFile::warning, &file);
    TIFF *tiff = TIFFClientOpenExt("memory", mode, &file, &MemoryFile::read, &MemoryFile::write, &MemoryFile::seek,
                                   &MemoryFile::close, &MemoryFile::size, &MemoryFile::map, &MemoryFile::unmap,
                                   options);
    TIFFOpenOptionsFree(options);
    return Handle(tiff);
}

} // namespace TiffIo
