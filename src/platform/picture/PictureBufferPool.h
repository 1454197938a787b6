#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// Memory for large pictures, taken straight from the kernel and kept for a while after use.
//
// glibc hands every large block to mmap and back to the kernel on free, so each new picture of a
// scrolling capture (150 MB) takes tens of thousands of page faults before the first pixel is
// written, which costs far more than the work done on it. Buffers from here are 2 MiB aligned
// and advised for transparent huge pages (one fault per 2 MiB), and a released buffer waits in
// a small pool for the next picture of the same size, which then touches memory that is already
// mapped. Pooled buffers go back to the system once they have waited `idle`, so the memory of a
// closed picture does not stay with the program.
//
// Every member may be called from any thread; pictures are freed wherever their last copy goes.
class PictureBufferPool {
public:
    static constexpr std::size_t Alignment = std::size_t(2) << 20;

    struct Limits {
        std::size_t maxBuffers = 4;
        std::size_t maxBytes = std::size_t(640) << 20;
        std::chrono::milliseconds idle{3000};
    };

    explicit PictureBufferPool(Limits limits);
    // Returns the pooled buffers. Buffers still out must not be released afterwards.
    ~PictureBufferPool();
    PictureBufferPool(const PictureBufferPool &) = delete;
    PictureBufferPool &operator=(const PictureBufferPool &) = delete;

    // A buffer of at least `bytes` bytes aligned to Alignment, uninitialised (a fresh one reads
    // as zeros, a reused one holds whatever was left in it); null when there is no memory.
    void *acquire(std::size_t bytes);
    // Gives back a buffer from acquire(), with the size asked for then.
    void release(void *buffer, std::size_t bytes);
    // Returns every pooled buffer to the system now.
    void trim();

    std::size_t pooledBuffers() const;
    std::size_t pooledBytes() const;
    // Buffers handed out and not yet released, and how many of the acquisitions so far were
    // served from the pool.
    std::size_t buffersOut() const;
    std::size_t reuses() const;

    // The size a request is served with: rounded up to whole 2 MiB pages.
    static std::size_t mappedSize(std::size_t bytes);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        void *buffer;
        std::size_t size;
        Clock::time_point since;
    };

    static void *mapFresh(std::size_t size, std::size_t touch);
    static void unmap(const std::vector<Entry> &entries);
    // Moves the entries that must go (too old, or beyond the limits) out of the pool.
    std::vector<Entry> takeExpiredLocked(Clock::time_point now);
    void reap();

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Entry> m_pool; // oldest first
    std::size_t m_pooledBytes = 0;
    std::size_t m_out = 0;
    std::size_t m_reuses = 0;
    bool m_stop = false;
    std::thread m_reaper;
};
