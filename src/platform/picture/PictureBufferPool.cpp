#include "platform/picture/PictureBufferPool.h"

#include "platform/picture/Log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <system_error>

PictureBufferPool::PictureBufferPool(Limits limits) : m_limits(limits)
{
}

PictureBufferPool::~PictureBufferPool()
{
    std::vector<Entry> all;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        all.swap(m_pool);
        m_pooledBytes = 0;
    }
    m_wake.notify_all();
    if (m_reaper.joinable())
        m_reaper.join();
    unmap(all);
}

std::size_t PictureBufferPool::mappedSize(std::size_t bytes)
{
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - 2 * Alignment)
        return 0;
    return (bytes + Alignment - 1) & ~(Alignment - 1);
}

void *PictureBufferPool::mapFresh(std::size_t size, std::size_t touch)
{
    // mmap only promises page alignment; map one huge page more and cut off both ends.
    const std::size_t span = size + Alignment;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (base + Alignment - 1) & ~std::uintptr_t(Alignment - 1);
    const std::size_t head = start - base;
    const std::size_t tail = span - head - size;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(start + size), tail);
    auto *buffer = reinterpret_cast<void *>(start);
    // Both are advice: a kernel without them (or with huge pages switched off) still works,
    // only slower.
    madvise(buffer, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Every caller writes the whole picture next. Faulting it in with one call saves the trap
    // per page, which on virtual machines costs more than zeroing the page.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    madvise(buffer, std::min(size, (touch + page - 1) / page * page), MADV_POPULATE_WRITE);
#else
    (void)touch;
#endif
    return buffer;
}

void PictureBufferPool::unmap(const std::vector<Entry> &entries)
{
    for (const Entry &entry : entries)
        munmap(entry.buffer, entry.size);
}

std::vector<PictureBufferPool::Entry> PictureBufferPool::takeExpiredLocked(Clock::time_point now)
{
    std::vector<Entry> expired;
    auto keep = [&](const Entry &entry) { return now - entry.since < m_limits.idle; };
    // The pool is ordered oldest first, so what has waited long enough is a prefix, and so is
    // what goes when the pool holds too much.
    std::size_t drop = 0;
    std::size_t bytes = m_pooledBytes;
    while (drop < m_pool.size()
           && (!keep(m_pool[drop]) || m_pool.size() - drop > m_limits.maxBuffers || bytes > m_limits.maxBytes)) {
        bytes -= m_pool[drop].size;
        ++drop;
    }
    expired.assign(m_pool.begin(), m_pool.begin() + std::ptrdiff_t(drop));
    m_pool.erase(m_pool.begin(), m_pool.begin() + std::ptrdiff_t(drop));
    m_pooledBytes = bytes;
    return expired;
}

void *PictureBufferPool::acquire(std::size_t bytes)
{
    const std::size_t size = mappedSize(bytes);
    if (size == 0)
        return nullptr;
    std::vector<Entry> expired;
    void *buffer = nullptr;
    {
        std::lock_guard lock(m_mutex);
        expired = takeExpiredLocked(Clock::now());
        // The newest buffer of the size is the likeliest still to be in the cache.
        const auto found = std::find_if(m_pool.rbegin(), m_pool.rend(),
                                        [size](const Entry &entry) { return entry.size == size; });
        if (found != m_pool.rend()) {
            buffer = found->buffer;
            m_pooledBytes -= size;
            m_pool.erase(std::next(found).base());
            ++m_reuses;
            ++m_out;
        }
    }
    unmap(expired);
    if (buffer)
        return buffer;
    buffer = mapFresh(size, bytes);
    if (buffer) {
        std::lock_guard lock(m_mutex);
        ++m_out;
    }
    return buffer;
}

void PictureBufferPool::release(void *buffer, std::size_t bytes)
{
    const std::size_t size = mappedSize(bytes);
    if (!buffer || size == 0)
        return;
    std::vector<Entry> expired;
    {
        std::lock_guard lock(m_mutex);
        --m_out;
        m_pool.push_back(Entry{buffer, size, Clock::now()});
        m_pooledBytes += size;
        expired = takeExpiredLocked(Clock::now());
        if (!m_reaper.joinable() && !m_pool.empty()) {
            try {
                m_reaper = std::thread([this] { reap(); });
            } catch (const std::system_error &error) {
                // Without a thread the pool still empties on later calls and on trim().
                qCWarning(lcPicture) << "cannot start the thread that returns idle picture memory:"
                                     << error.what();
            }
        }
    }
    m_wake.notify_all();
    unmap(expired);
}

void PictureBufferPool::trim()
{
    std::vector<Entry> all;
    {
        std::lock_guard lock(m_mutex);
        all.swap(m_pool);
        m_pooledBytes = 0;
    }
    unmap(all);
}

void PictureBufferPool::reap()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_pool.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, m_pool.front().since + m_limits.idle);
        if (m_stop)
            break;
        std::vector<Entry> expired = takeExpiredLocked(Clock::now());
        if (expired.empty())
            continue;
        lock.unlock();
        unmap(expired);
        lock.lock();
    }
}

std::size_t PictureBufferPool::pooledBuffers() const
{
    std::lock_guard lock(m_mutex);
    return m_pool.size();
}

std::size_t PictureBufferPool::pooledBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_pooledBytes;
}

std::size_t PictureBufferPool::buffersOut() const
{
    std::lock_guard lock(m_mutex);
    return m_out;
}

std::size_t PictureBufferPool::reuses() const
{
    std::lock_guard lock(m_mutex);
    return m_reuses;
}
