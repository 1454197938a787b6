#pragma once

#include "platform/x11/XcbUtil.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// MIT-SHM segments for screen copies. A grabbed picture may keep its pixels in the segment the
// server wrote them into, saving a copy of the whole screen; the segment comes back here when
// the last copy of that picture goes away, on whichever thread that happens.
//
// Segments are user-only (0600) and marked for removal as soon as the server has attached
// them, so none outlives the program and no other user can map the screen contents.
class X11ShmPool : public std::enable_shared_from_this<X11ShmPool> {
public:
    struct Segment {
        std::uint32_t xid = 0;
        std::uint8_t *data = nullptr;
        std::size_t size = 0;
        bool lent = false;
        // Both we and the server have written to all of it, so neither side faults on it again.
        bool warm = false;
    };

    static std::shared_ptr<X11ShmPool> create(xcb_connection_t *connection);
    ~X11ShmPool();

    // A segment of at least `bytes` that the server has attached, now in use by the caller;
    // null when shared memory does not work with this server (failed() then tells so).
    Segment *acquire(std::size_t bytes);
    // Gives a segment back.
    void release(Segment *segment);
    // A picture whose pixels are the segment's memory; the segment is released when the last
    // copy of the picture is gone.
    QImage wrap(Segment *segment, int width, int height, int bytesPerLine);
    // The segment lent out with exactly this memory, or null.
    Segment *lentSegmentAt(const std::uint8_t *data);
    bool failed() const { return m_failed; }
    // Detaches every segment from the server (the connection is about to go away); pictures
    // that still use one keep their pixels, and their segments are unmapped when released.
    void shutdown();

private:
    explicit X11ShmPool(xcb_connection_t *connection) : m_connection(connection) { }
    Segment *attachNew(std::size_t bytes);
    void destroy(Segment *segment);
    void keepFewFree();

    std::mutex m_mutex;
    xcb_connection_t *m_connection;
    std::vector<std::unique_ptr<Segment>> m_segments;
    bool m_failed = false;
};
