/*
 * Connects OpenJPEG streams to memory. readStream serves a byte view through a heap Source, and
 * writeStream writes into the caller's QByteArray through a heap Sink. Each stream deletes its
 * Source or Sink through the free callback. The Source keeps only a pointer to the bytes and the
 * Sink only a pointer to the array, so both must outlive the stream. Messages keeps the first
 * error text of any codec it is attached to.
 */
#include "platform/codecs/OpenJpegIo.h"

#include <cstdint>
#include <cstring>

namespace OpenJpegIo {

namespace {

struct Source {
    const std::uint8_t *data;
    std::int64_t size;
    std::int64_t position = 0;
};

struct Sink {
    QByteArray *out;
    std::int64_t position = 0;
};

OPJ_SIZE_T readSource(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *s = static_cast<Source *>(user);
    // End of data is reported as the all-ones count, which is OpenJPEG's end-of-stream value.
    if (s->position >= s->size)
        return OPJ_SIZE_T(-1);
    const std::int64_t n = std::min<std::int64_t>(std::int64_t(count), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, std::size_t(n));
    s->position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T skipSource(OPJ_OFF_T count, void *user)
{
    auto *s = static_cast<Source *>(user);
    // Backward skips may not go past the start.
    if (count < 0 && -count > s->position)
        return -1;
    // Skipping past the end is allowed; the next read then reports the end.
    const std::int64_t target = std::min<std::int64_t>(s->position + count, s->size);
    const OPJ_OFF_T skipped = target - s->position;
    s->position = target;
    return skipped;
}

OPJ_BOOL seekSource(OPJ_OFF_T position, void *user)
{
    auto *s = static_cast<Source *>(user);
    // Seeking exactly to the end is allowed.
    if (position < 0 || position > s->size)
        return OPJ_FALSE;
    s->position = position;
    return OPJ_TRUE;
}

void freeSource(void *user)
{
    delete static_cast<Source *>(user);
}

// Grows the array to at least size, zero-filling any gap. Capacity at least doubles, so a capacity
// of 100 that must hold 101 bytes becomes 200.
void ensureSize(Sink *s, std::int64_t size)
{
    if (size > s->out->size()) {
        if (size > s->out->capacity())
            s->out->reserve(std::max<std::int64_t>(size, s->out->capacity() * 2));
        s->out->resize(size, '\0');
    }
}

OPJ_SIZE_T writeSink(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *s = static_cast<Sink *>(user);
    // After a seek backwards this overwrites earlier bytes; the array only ever grows.
    ensureSize(s, s->position + std::int64_t(count));
    std::memcpy(s->out->data() + s->position, buffer, count);
    s->position += std::int64_t(count);
    return count;
}

OPJ_OFF_T skipSink(OPJ_OFF_T count, void *user)
{
    auto *s = static_cast<Sink *>(user);
    if (s->position + count < 0)
        return -1;
    s->position += count;
    // A skip past the end leaves zero bytes behind, as does a seek past it.
    ensureSize(s, s->position);
    return count;
}

OPJ_BOOL seekSink(OPJ_OFF_T position, void *user)
{
    auto *s = static_cast<Sink *>(user);
    if (position < 0)
        return OPJ_FALSE;
    s->position = position;
    ensureSize(s, position);
    return OPJ_TRUE;
}

void freeSink(void *user)
{
    delete static_cast<Sink *>(user);
}

} // namespace

void Messages::attach(opj_codec_t *codec)
{
    opj_set_error_handler(codec, &Messages::onError, this);
    // Warnings and information messages are dropped.
    opj_set_warning_handler(codec, &Messages::onNothing, nullptr);
    opj_set_info_handler(codec, &Messages::onNothing, nullptr);
}

void Messages::onError(const char *message, void *user)
{
    auto *self = static_cast<Messages *>(user);
    // Later errors leave the first text in place.
    if (self->m_error.isEmpty())
        self->m_error = QStringLiteral("JPEG 2000: %1").arg(QString::fromLocal8Bit(message).trimmed());
}

Stream readStream(QByteArrayView bytes)
{
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return stream;
    auto *source = new Source{reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()};
    opj_stream_set_user_data(stream.get(), source, &freeSource);
    // Tells OpenJPEG the total length of the input.
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), &readSource);
    opj_stream_set_skip_function(stream.get(), &skipSource);
    opj_stream_set_seek_function(stream.get(), &seekSource);
    return stream;
}

Stream writeStream(QByteArray &out)
{
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), new Sink{&out}, &freeSink);
    opj_stream_set_write_function(stream.get(), &writeSink);
    opj_stream_set_skip_function(stream.get(), &skipSink);
    opj_stream_set_seek_function(stream.get(), &seekSink);
    return stream;
}

} // namespace OpenJpegIo
