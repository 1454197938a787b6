#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

#include <openjpeg.h>

// OpenJPEG over bytes in memory, with its messages collected instead of printed.
namespace OpenJpegIo {

struct CodecDeleter {
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// The first error OpenJPEG reported for one codec.
class Messages {
public:
    // Routes the codec's errors here and drops its warnings and information.
    void attach(opj_codec_t *codec);
    QString errorOr(const QString &fallback) const { return m_error.isEmpty() ? fallback : m_error; }

private:
    static void onError(const char *message, void *user);
    static void onNothing(const char *, void *) {}
    QString m_error;
};

// A stream reading `bytes`, which must outlive it.
Stream readStream(QByteArrayView bytes);
// A stream writing into `out`, which must outlive it.
Stream writeStream(QByteArray &out);

} // namespace OpenJpegIo
