#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

#include <tiffio.h>

// libtiff over a file held in memory, with its messages collected instead of printed.
namespace TiffIo {

// The bytes libtiff reads from or writes to, and the first error it reported.
class MemoryFile {
public:
    explicit MemoryFile(QByteArrayView input);
    explicit MemoryFile(QByteArray *output);

    // The first error libtiff reported, or `fallback` when it reported none.
    QString errorOr(const QString &fallback) const { return m_error.isEmpty() ? fallback : m_error; }

    // libtiff's callbacks.
    static tmsize_t read(thandle_t handle, void *buffer, tmsize_t size);
    static tmsize_t write(thandle_t handle, void *buffer, tmsize_t size);
    static toff_t seek(thandle_t handle, toff_t offset, int whence);
    static int close(thandle_t handle);
    static toff_t size(thandle_t handle);
    static int map(thandle_t handle, void **base, toff_t *size);
    static void unmap(thandle_t handle, void *base, toff_t size);
    static int error(TIFF *tiff, void *user, const char *module, const char *format, va_list args);
    static int warning(TIFF *tiff, void *user, const char *module, const char *format, va_list args);

private:
    const std::uint8_t *m_input = nullptr;
    QByteArray *m_output = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    QString m_error;
};

struct TiffCloser {
    void operator()(TIFF *tiff) const
    {
        if (tiff)
            TIFFClose(tiff);
    }
};
using Handle = std::unique_ptr<TIFF, TiffCloser>;

// Opens a TIFF in memory ("r" to read, "w" or "w8" to write). Returns null on failure; the
// reason is in the file's error.
Handle open(MemoryFile &file, const char *mode);

} // namespace TiffIo
