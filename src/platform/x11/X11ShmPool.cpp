/*
 * Lends MIT-SHM segments to screen grabs under one mutex, reusing the smallest free segment that
 * is large enough and attaching a new one otherwise. A wrapped QImage holds the pool through a
 * LentPicture, so the pool outlives every picture and gets each segment back on release. After a
 * release at most two free segments stay, the largest. After shutdown the connection is null, and
 * each segment released from then on is unmapped at once.
 */
#include "platform/x11/X11ShmPool.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace {

// Cleanup data handed to QImage; its shared pointer keeps the pool alive for as long as any copy
// of the picture exists.
struct LentPicture {
    std::shared_ptr<X11ShmPool> pool;
    X11ShmPool::Segment *segment;
};

void releaseLentPicture(void *info)
{
    auto *lent = static_cast<LentPicture *>(info);
    lent->pool->release(lent->segment);
    delete lent;
}

// Free segments kept for the next grabs: the frozen desktop of a capture and one more.
constexpr int KeptFreeSegments = 2;

} // namespace

std::shared_ptr<X11ShmPool> X11ShmPool::create(xcb_connection_t *connection)
{
    return std::shared_ptr<X11ShmPool>(new X11ShmPool(connection));
}

X11ShmPool::~X11ShmPool()
{
    // Only reached once every lent picture is gone (they hold the pool).
    shutdown();
    for (auto &segment : m_segments)
        shmdt(segment->data);
}

X11ShmPool::Segment *X11ShmPool::acquire(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection || m_failed)
        return nullptr;
    // The smallest free segment that is large enough.
    Segment *best = nullptr;
    for (auto &segment : m_segments) {
        // With free segments of 8 MB and 4 MB, a 3 MB request gets the 4 MB one; a lent segment is
        // never chosen.
        if (!segment->lent && segment->size >= bytes && (!best || segment->size < best->size))
            best = segment.get();
    }
    if (!best)
        best = attachNew(bytes);
    if (best)
        best->lent = true;
    return best;
}

X11ShmPool::Segment *X11ShmPool::attachNew(std::size_t bytes)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const std::uint32_t xid = xcb_generate_id(m_connection);
    const bool attached = xcbSucceeded(m_connection, xcb_shm_attach_checked(m_connection, xid, id, 0));
    // Marking the id for removal right after the attach leaves both mappings valid, while the
    // segment goes away once both sides have detached, even if the program dies.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        // The server cannot reach our memory (it runs on another machine or as another user).
        m_failed = true;
        return nullptr;
    }
    auto segment = std::make_unique<Segment>();
    segment->xid = xid;
    segment->data = static_cast<std::uint8_t *>(address);
    segment->size = bytes;
    m_segments.push_back(std::move(segment));
    return m_segments.back().get();
}

void X11ShmPool::release(Segment *segment)
{
    std::lock_guard lock(m_mutex);
    segment->lent = false;
    if (!m_connection) {
        destroy(segment);
        return;
    }
    keepFewFree();
}

void X11ShmPool::keepFewFree()
{
    std::vector<Segment *> free;
    for (auto &segment : m_segments) {
        if (!segment->lent)
            free.push_back(segment.get());
    }
    // Example: with free segments of 8, 4 and 2 MB, only the 2 MB one is destroyed.
    if (int(free.size()) <= KeptFreeSegments)
        return;
    // Keep the largest ones; they serve any smaller grab as well.
    std::sort(free.begin(), free.end(), [](Segment *a, Segment *b) { return a->size > b->size; });
    for (std::size_t i = KeptFreeSegments; i < free.size(); ++i)
        destroy(free[i]);
}

void X11ShmPool::destroy(Segment *segment)
{
    if (m_connection) {
        xcb_shm_detach(m_connection, segment->xid);
        xcb_flush(m_connection);
    }
    shmdt(segment->data);
    // Erasing the owning unique_ptr deletes the Segment, so the pointer passed in must not be used
    // afterwards.
    m_segments.erase(std::find_if(m_segments.begin(), m_segments.end(),
        [segment](const auto &owned) { return owned.get() == segment; }));
}

QImage X11ShmPool::wrap(Segment *segment, int width, int height, int bytesPerLine)
{
    // QImage only borrows the segment's memory and calls releaseLentPicture with this data once
    // its last copy is gone.
    auto *lent = new LentPicture {shared_from_this(), segment};
    return QImage(segment->data, width, height, bytesPerLine, QImage::Format_RGB32, releaseLentPicture, lent);
}

X11ShmPool::Segment *X11ShmPool::lentSegmentAt(const std::uint8_t *data)
{
    std::lock_guard lock(m_mutex);
    for (auto &segment : m_segments) {
        if (segment->lent && segment->data == data)
            return segment.get();
    }
    return nullptr;
}

void X11ShmPool::shutdown()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection)
        return;
    std::vector<Segment *> free;
    for (auto &segment : m_segments) {
        xcb_shm_detach(m_connection, segment->xid);
        if (!segment->lent)
            free.push_back(segment.get());
    }
    xcb_flush(m_connection);
    m_connection = nullptr;
    // The free segments are destroyed after the connection is cleared, so destroy only unmaps them
    // instead of detaching them a second time.
    for (Segment *segment : free)
        destroy(segment);
}
