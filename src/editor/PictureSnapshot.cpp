#include "editor/PictureSnapshot.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/picture/PictureMemory.h"

#include <zstd.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// One context per thread, kept: ZSTD_compress() and ZSTD_decompress() set up a fresh one for
// every call, and a strip is small enough that setting up (and faulting in) the context's
// memory would cost as much as the work.
struct ZstdContexts {
    ZSTD_CCtx *compressor = nullptr;
    ZSTD_DCtx *decompressor = nullptr;
    ~ZstdContexts()
    {
        ZSTD_freeCCtx(compressor);
        ZSTD_freeDCtx(decompressor);
    }
};
thread_local ZstdContexts t_contexts;

ZSTD_CCtx *compressor()
{
    if (!t_contexts.compressor)
        t_contexts.compressor = ZSTD_createCCtx();
    return t_contexts.compressor;
}

ZSTD_DCtx *decompressor()
{
    if (!t_contexts.decompressor)
        t_contexts.decompressor = ZSTD_createDCtx();
    return t_contexts.decompressor;
}

} // namespace

// Raw or compressed rows of one strip. The raw rows are those of a picture's pixel buffer, shared
// with it (QImage copies share their pixels until one is written to, when the writer gets its
// own), so taking a snapshot copies nothing. The packer later swaps the rows for their
// compressed form under the mutex, and the buffer goes once no strip or picture holds it.
class SnapshotStrip {
public:
    SnapshotStrip(const QImage &image, int firstRow, int rows)
        : m_rawSize(int(image.bytesPerLine()) * rows), m_image(image), m_firstRow(firstRow)
    {
    }

    void copyTo(uchar *destination) const
    {
        std::lock_guard lock(m_mutex);
        if (!m_image.isNull()) {
            std::memcpy(destination, m_image.constScanLine(m_firstRow), std::size_t(m_rawSize));
            return;
        }
        ZSTD_DCtx *context = decompressor();
        const std::size_t n = context ? ZSTD_decompressDCtx(context, destination, std::size_t(m_rawSize),
                                                            m_packed.constData(), std::size_t(m_packed.size()))
                                      : ZSTD_decompress(destination, std::size_t(m_rawSize), m_packed.constData(),
                                                        std::size_t(m_packed.size()));
        // Our own frames never fail to decode; should memory be damaged, grey beats garbage.
        if (ZSTD_isError(n) || n != std::size_t(m_rawSize))
            std::memset(destination, 0x80, std::size_t(m_rawSize));
    }

    std::size_t heldBytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_image.isNull() ? std::size_t(m_packed.size()) : std::size_t(m_rawSize);
    }

    // Runs on the packer's thread. The shared pixels are only read (QImage's sharing count is
    // atomic, and nobody writes a buffer that is shared).
    void pack()
    {
        QImage image;
        {
            std::lock_guard lock(m_mutex);
            if (m_image.isNull())
                return;
            image = m_image;
        }
        const uchar *raw = image.constScanLine(m_firstRow);
        QByteArray packed(int(ZSTD_compressBound(std::size_t(m_rawSize))), Qt::Uninitialized);
        ZSTD_CCtx *context = compressor();
        const std::size_t n =
            context ? ZSTD_compressCCtx(context, packed.data(), std::size_t(packed.size()), raw, std::size_t(m_rawSize), 1)
                    : ZSTD_compress(packed.data(), std::size_t(packed.size()), raw, std::size_t(m_rawSize), 1);
        // Keep the raw rows when compressing does not pay (noise, photographs at full entropy).
        if (ZSTD_isError(n) || n >= std::size_t(m_rawSize) * 9 / 10)
            return;
        packed.truncate(int(n));
        packed.squeeze();
        std::lock_guard lock(m_mutex);
        m_packed = std::move(packed);
        m_image = QImage();
    }

private:
    mutable std::mutex m_mutex;
    int m_rawSize = 0;
    QImage m_image; // while not packed
    int m_firstRow = 0;
    QByteArray m_packed;
};

namespace {

// About 256 KiB a strip: small enough that a selection-sized edit copies little, large enough
// that the compressor finds long matches and the bookkeeping stays negligible.
int stripRowsFor(int width)
{
    return std::max(1, (256 * 1024) / std::max(1, width * 4));
}

} // namespace

bool PictureSnapshot::sameGeometry(const Picture &picture) const
{
    return !m_strips.empty() && m_size == picture.size() && m_format == picture.image().format();
}

PictureSnapshot PictureSnapshot::take(const Picture &picture, const PictureSnapshot *base, const QRegion &changed,
                                      StripPacker *packer)
{
    PictureSnapshot snapshot;
    snapshot.m_size = picture.size();
    snapshot.m_dpiX = picture.dpiX();
    snapshot.m_dpiY = picture.dpiY();
    if (picture.isEmpty())
        return snapshot;
    const QImage &image = picture.image();
    snapshot.m_format = image.format();
    snapshot.m_stripRows = stripRowsFor(picture.width());
    const bool reuse = base && base->sameGeometry(picture) && base->m_stripRows == snapshot.m_stripRows;
    for (int y = 0; y < picture.height(); y += snapshot.m_stripRows) {
        const int rows = std::min(snapshot.m_stripRows, picture.height() - y);
        const std::size_t index = snapshot.m_strips.size();
        const QRect band(0, y, picture.width(), rows);
        if (reuse && !changed.intersects(band)) {
            snapshot.m_strips.push_back(base->m_strips[index]);
            continue;
        }
        auto strip = std::make_shared<SnapshotStrip>(image, y, rows);
        if (packer)
            packer->enqueue(strip);
        snapshot.m_strips.push_back(std::move(strip));
    }
    return snapshot;
}

Picture PictureSnapshot::restore() const
{
    if (m_strips.empty()) {
        Picture empty;
        empty.setDpi(m_dpiX, m_dpiY);
        return empty;
    }
    QImage image = PictureMemory::allocate(m_size, m_format);
    if (image.isNull())
        return Picture();
    // Strips unpack independently, so every core takes a share of them.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int strips = int(m_strips.size());
    ParallelRows::run(strips, ParallelRows::threadsFor(area()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            m_strips[std::size_t(i)]->copyTo(bits + stride * qsizetype(i) * m_stripRows);
    });
    return Picture(image, m_dpiX, m_dpiY);
}

void PictureSnapshot::collectStrips(std::unordered_set<const SnapshotStrip *> &strips) const
{
    for (const auto &strip : m_strips)
        strips.insert(strip.get());
}

std::size_t PictureSnapshot::bytesHeld(const std::unordered_set<const SnapshotStrip *> &strips)
{
    std::size_t total = 0;
    for (const SnapshotStrip *strip : strips)
        total += strip->heldBytes();
    return total;
}

StripPacker::~StripPacker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StripPacker::enqueue(const std::shared_ptr<SnapshotStrip> &strip)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(strip);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void StripPacker::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void StripPacker::run()
{
    // Packing can wait; the edits the user is making meanwhile cannot. On Linux the nice value
    // belongs to the thread, so this lowers only the packer.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    for (;;) {
        std::shared_ptr<SnapshotStrip> strip;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            strip = m_queue.front().lock();
            m_queue.pop_front();
            m_busy = true;
        }
        if (strip)
            strip->pack();
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }
}
