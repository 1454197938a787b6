#pragma once

#include "platform/picture/Picture.h"

#include <QRegion>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

// A saved state of a picture for undo and redo, stored as horizontal strips of rows.
//
// A 1920 × 20,000 scrolling capture takes 150 MB, so fifteen full copies would not fit in any
// reasonable budget. Two things keep the stacks small: a snapshot shares every strip an edit did
// not touch with the snapshot taken before it, and strips are compressed in the background
// (screenshots shrink about tenfold), so a snapshot holds its raw rows only for a moment. Taking
// a snapshot copies no pixels: its strips share the picture's buffer until they are packed.
class SnapshotStrip;
class StripPacker;

class PictureSnapshot {
public:
    PictureSnapshot() = default;

    // A snapshot of `picture`. When `base` holds the same geometry and the picture equals it
    // everywhere outside `changed`, the strips outside `changed` are shared with `base` instead
    // of copied. `packer`, if given, compresses the new strips in the background.
    static PictureSnapshot take(const Picture &picture, const PictureSnapshot *base, const QRegion &changed,
                                StripPacker *packer);

    bool isNull() const { return m_strips.empty() && m_size.isEmpty(); }
    QSize size() const { return m_size; }
    std::int64_t area() const { return std::int64_t(m_size.width()) * m_size.height(); }
    Picture restore() const;

    // Bytes held by the strips of this snapshot, counting shared strips once per set.
    void collectStrips(std::unordered_set<const SnapshotStrip *> &strips) const;
    static std::size_t bytesHeld(const std::unordered_set<const SnapshotStrip *> &strips);

private:
    bool sameGeometry(const Picture &picture) const;

    QSize m_size;
    QImage::Format m_format = QImage::Format_RGB32;
    int m_dpiX = Picture::DefaultDpi;
    int m_dpiY = Picture::DefaultDpi;
    int m_stripRows = 0;
    std::vector<std::shared_ptr<SnapshotStrip>> m_strips;
};

// One worker thread that compresses snapshot strips while the user goes on working. Strips are
// shared pointers, so a strip dropped from the stacks while queued is simply skipped.
class StripPacker {
public:
    StripPacker() = default;
    ~StripPacker();
    StripPacker(const StripPacker &) = delete;
    StripPacker &operator=(const StripPacker &) = delete;

    void enqueue(const std::shared_ptr<SnapshotStrip> &strip);
    // Blocks until every queued strip is compressed (benchmarks and tests measure settled sizes).
    void waitUntilIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::weak_ptr<SnapshotStrip>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
