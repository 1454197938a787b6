/*
 * Tests PictureBufferPool, which hands out aligned buffers rounded up to a mapped size, keeps
 * released ones for reuse within limits on buffer count, bytes and idle time, and frees idle ones
 * from its own thread. Also tests PictureMemory, which places large QImages in a process-wide pool
 * and returns the buffer only when the last copy of the image is gone, and whose copies and
 * conversions must match Qt's. Tests of the process-wide pool compare counts with a value taken at
 * their start, because earlier tests may still hold buffers. The `eventually` helper polls the
 * pool's counters while its thread does its work.
 */
#include "platform/picture/Picture.h"
#include "platform/picture/PictureBufferPool.h"
#include "platform/picture/PictureMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr std::size_t MiB = std::size_t(1) << 20;

// The default 60 s idle time is far longer than any test, so buffers are not freed behind the back
// of tests that count pooled buffers.
PictureBufferPool::Limits limits(std::size_t buffers, std::size_t bytes, std::chrono::milliseconds idle = 60s)
{
    return PictureBufferPool::Limits{buffers, bytes, idle};
}

bool aligned(const void *p)
{
    return reinterpret_cast<std::uintptr_t>(p) % PictureBufferPool::Alignment == 0;
}

// Waits for the pool's own thread, which works on its own schedule.
bool eventually(const std::function<bool()> &condition)
{
    // The 20 s cap makes a pool that never trims fail the test instead of hanging it; between
    // checks it sleeps 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(PictureBufferPool, BuffersAreAlignedAndWritableToTheEnd)
{
    PictureBufferPool pool(limits(4, 64 * MiB));
    // Sizes from one byte up to odd counts just past whole MiB, so rounding up to the mapped size
    // is exercised on both sides of a boundary.
    for (const std::size_t bytes : {std::size_t(1), std::size_t(4096), 2 * MiB, 2 * MiB + 1, 5 * MiB + 3}) {
        SCOPED_TRACE(bytes);
        // The mapped size is a whole number of Alignment units and never smaller than the request.
        EXPECT_EQ(PictureBufferPool::mappedSize(bytes) % PictureBufferPool::Alignment, 0u);
        EXPECT_GE(PictureBufferPool::mappedSize(bytes), bytes);
        void *buffer = pool.acquire(bytes);
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(aligned(buffer));
        // Writing every requested byte, then reading the last one back, shows that the whole
        // request is mapped and writable.
        std::memset(buffer, 0xab, bytes);
        EXPECT_EQ(static_cast<unsigned char *>(buffer)[bytes - 1], 0xab);
        pool.release(buffer, bytes);
    }
    // Every acquire was matched by a release, so nothing is counted as out.
    EXPECT_EQ(pool.buffersOut(), 0u);
    // A zero-byte request yields null and does not map anything.
    EXPECT_EQ(pool.acquire(0), nullptr);
}

TEST(PictureBufferPool, ReleasedBufferServesTheNextRequestOfItsSize)
{
    PictureBufferPool pool(limits(4, 64 * MiB));
    void *first = pool.acquire(3 * MiB);
    pool.release(first, 3 * MiB);
    EXPECT_EQ(pool.pooledBuffers(), 1u);
    // The pool counts mapped bytes, not requested ones: 3 MiB is held as 4 MiB here.
    EXPECT_EQ(pool.pooledBytes(), 4 * MiB);

    // Same rounded size: the same memory again, and the pool is empty while it is out.
    void *again = pool.acquire(3 * MiB + 100);
    // 3 MiB + 100 rounds to the same 4 MiB as 3 MiB, so the pooled buffer is handed back and
    // counted as a reuse.
    EXPECT_EQ(again, first);
    EXPECT_EQ(pool.reuses(), 1u);
    EXPECT_EQ(pool.pooledBuffers(), 0u);

    // Another size is mapped fresh.
    void *other = pool.acquire(7 * MiB);
    // 7 MiB rounds to a different mapped size, so the pooled 4 MiB buffer cannot serve it and the
    // reuse count stays at 1.
    EXPECT_NE(other, first);
    EXPECT_EQ(pool.reuses(), 1u);
    // Each buffer is released with the same size it was acquired with.
    pool.release(again, 3 * MiB + 100);
    pool.release(other, 7 * MiB);
    EXPECT_EQ(pool.buffersOut(), 0u);
    // trim frees every pooled buffer at once, without waiting for the idle time.
    pool.trim();
    EXPECT_EQ(pool.pooledBuffers(), 0u);
    EXPECT_EQ(pool.pooledBytes(), 0u);
}

TEST(PictureBufferPool, KeepsWithinItsLimitsDroppingTheOldest)
{
    // Examples: with {2, 64 MiB}, three released buffers leave 2 pooled. With {8, 5 MiB}, four
    // buffers of 2 MiB leave 2, because a third would make 6 MiB. A cap of 0 buffers keeps none,
    // and a 1 MiB byte cap is smaller than a single buffer.
    struct Case {
        std::size_t maxBuffers;
        std::size_t maxBytes;
        std::size_t releasedBuffers; // 2 MiB each
        std::size_t expectedPooled;
    };
    const Case cases[] = {
        {2, 64 * MiB, 3, 2},
        {8, 5 * MiB, 4, 2},
        {0, 64 * MiB, 2, 0},
        {8, 1 * MiB, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxBuffers << " buffers, " << c.maxBytes << " bytes");
        PictureBufferPool pool(limits(c.maxBuffers, c.maxBytes));
        std::vector<void *> buffers;
        for (std::size_t i = 0; i < c.releasedBuffers; ++i)
            buffers.push_back(pool.acquire(2 * MiB));
        for (void *buffer : buffers)
            pool.release(buffer, 2 * MiB);
        EXPECT_EQ(pool.pooledBuffers(), c.expectedPooled);
        EXPECT_EQ(pool.pooledBytes(), c.expectedPooled * 2 * MiB);
        // The newest stay: the last released comes back first.
        if (c.expectedPooled > 0) {
            void *again = pool.acquire(2 * MiB);
            // The oldest buffers were dropped, so the last one released is still pooled and is
            // handed out first.
            EXPECT_EQ(again, buffers.back());
            pool.release(again, 2 * MiB);
        }
    }
}

TEST(PictureBufferPool, IdleBuffersGoBackToTheSystemUnasked)
{
    // A 50 ms idle time lets the pool's thread free both buffers, of different sizes, without any
    // call from the test.
    PictureBufferPool pool(limits(4, 64 * MiB, 50ms));
    void *a = pool.acquire(2 * MiB);
    void *b = pool.acquire(4 * MiB);
    pool.release(a, 2 * MiB);
    pool.release(b, 4 * MiB);
    EXPECT_TRUE(eventually([&] { return pool.pooledBuffers() == 0; }));
    EXPECT_EQ(pool.pooledBytes(), 0u);
    // The pool keeps working after it has emptied itself.
    void *c = pool.acquire(2 * MiB);
    pool.release(c, 2 * MiB);
    EXPECT_TRUE(eventually([&] { return pool.pooledBuffers() == 0; }));
}

TEST(PictureBufferPool, ManyThreadsShareOnePool)
{
    // Limits of 3 buffers and 16 MiB are tight, so threads keep dropping and remapping buffers
    // while they compete.
    PictureBufferPool pool(limits(3, 16 * MiB));
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                // Sizes cycle through 1, 2 and 3 MiB plus 64 bytes, offset by thread. For example,
                // t = 1 and i = 0 gives (1 + 1) MiB + 64.
                const std::size_t bytes = (1 + std::size_t((i + t) % 3)) * MiB + 64;
                auto *buffer = static_cast<unsigned char *>(pool.acquire(bytes));
                // A null buffer counts as damage too, because every request here is nonzero.
                if (!buffer) {
                    ++damaged;
                    continue;
                }
                // Nobody else writes this buffer while it is out.
                const unsigned char mark = static_cast<unsigned char>(t * 50 + i);
                std::memset(buffer, mark, 4096);
                buffer[bytes - 1] = mark;
                std::this_thread::yield();
                // If two threads held the same buffer, the other thread's writes would show up in
                // these three bytes.
                if (buffer[0] != mark || buffer[4095] != mark || buffer[bytes - 1] != mark)
                    ++damaged;
                pool.release(buffer, bytes);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(pool.buffersOut(), 0u);
    // The limits still hold after the contention, and buffers were actually reused.
    EXPECT_LE(pool.pooledBuffers(), 3u);
    EXPECT_LE(pool.pooledBytes(), 16 * MiB);
    EXPECT_GT(pool.reuses(), 0u);
}

TEST(PictureMemory, LargeImagesLiveInPoolBuffersUntilTheirLastCopyGoes)
{
    // Trimming first empties the process-wide pool, so exactly one pooled buffer can be expected
    // afterwards.
    PictureMemory::trim();
    const std::size_t outBefore = PictureMemory::pool().buffersOut();
    {
        QImage image = PictureMemory::allocate(1000, 600, QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(aligned(image.constBits()));
        // 1000 pixels × 4 bytes is 4000 bytes per line, with no padding.
        EXPECT_EQ(image.bytesPerLine(), 4000);
        EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore + 1);
        image.fill(qRgba(1, 2, 3, 4));
        const QImage shared = image;
        // Dropping the original leaves the shared copy as the only holder of the pool buffer.
        image = QImage();
        // The copy still holds the buffer and its pixels.
        EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore + 1);
        EXPECT_EQ(shared.pixel(999, 599), qRgba(1, 2, 3, 4));
    }
    // The last copy is gone, so the buffer goes back to the pool and is kept there, not freed.
    EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore);
    EXPECT_EQ(PictureMemory::pool().pooledBuffers(), 1u);

    // Small images are Qt's own.
    const QImage small = PictureMemory::allocate(10, 10, QImage::Format_RGB32);
    EXPECT_EQ(small.size(), QSize(10, 10));
    EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore);
    // A zero dimension gives a null image and takes no buffer.
    EXPECT_TRUE(PictureMemory::allocate(0, 10, QImage::Format_RGB32).isNull());
    // Empties the pool again so the next test starts from nothing pooled.
    PictureMemory::trim();
}

TEST(PictureMemory, WritingToASharedPictureCopiesIntoPoolMemory)
{
    // 1200 × 900 is large enough to come from the pool, as the aligned check confirms.
    Picture original(1200, 900, false, qRgb(10, 20, 30));
    ASSERT_TRUE(aligned(original.image().constBits()));
    const std::size_t outBefore = PictureMemory::pool().buffersOut();
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        Picture copy = original;
        switch (way) {
        // Four ways to write: through row(), mutableImage(), bits() with the stride, and
        // addAlphaPlane() followed by row(). Each must detach the copy from the original.
        case 0: copy.row(5)[7] = qRgb(1, 1, 1); break;
        case 1: copy.mutableImage().setPixel(7, 5, qRgb(1, 1, 1)); break;
        case 2: reinterpret_cast<QRgb *>(copy.bits() + 5 * copy.bytesPerLine())[7] = qRgb(1, 1, 1); break;
        default: copy.addAlphaPlane(); copy.row(5)[7] = qRgb(1, 1, 1); break;
        }
        EXPECT_NE(copy.image().constBits(), original.image().constBits());
        EXPECT_TRUE(aligned(copy.image().constBits()));
        // The count was taken after the original was made, so one extra buffer means the detached
        // copy went to the pool. The copy is destroyed at the end of each pass.
        EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore + 1);
        EXPECT_EQ(original.constRow(5)[7], qRgb(10, 20, 30));
        EXPECT_EQ(copy.constRow(5)[7], qRgb(1, 1, 1));
        // Masked to the colour bits, so the alpha that addAlphaPlane sets does not affect the
        // comparison.
        EXPECT_EQ(copy.constRow(899)[1199] & 0xffffffu, qRgb(10, 20, 30) & 0xffffffu);
    }
    // A picture alone is written where it is.
    const uchar *before = original.image().constBits();
    // With no other copy, writing must not detach, so the pixels stay at the same address and no
    // buffer is taken.
    original.row(0)[0] = 0;
    EXPECT_EQ(original.image().constBits(), before);
    EXPECT_EQ(PictureMemory::pool().buffersOut(), outBefore);
}

TEST(PictureMemory, CopiesAndConversionsMatchQt)
{
    QImage source(700, 500, QImage::Format_RGB888);
    for (int y = 0; y < source.height(); ++y) {
        uchar *line = source.scanLine(y);
        for (int x = 0; x < source.width() * 3; ++x)
            line[x] = uchar(x * 7 + y * 13);
    }
    // A non-default resolution, so the check below shows that convert carries it over.
    source.setDotsPerMeterX(5000);
    QImage indexed(1100, 1000, QImage::Format_Indexed8);
    // Three colours, one half transparent, so premultiplied and straight ARGB32 differ; rows cycle
    // through indices y % 3.
    indexed.setColorTable({qRgb(1, 2, 3), qRgba(200, 100, 0, 128), qRgb(255, 255, 255)});
    for (int y = 0; y < indexed.height(); ++y)
        std::memset(indexed.scanLine(y), y % 3, std::size_t(indexed.width()));
    struct Case {
        const QImage *image;
        QImage::Format format;
    };
    const Case cases[] = {{&source, QImage::Format_RGB32}, {&source, QImage::Format_ARGB32},
                          {&indexed, QImage::Format_ARGB32}, {&indexed, QImage::Format_ARGB32_Premultiplied}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QImage ours = PictureMemory::convert(*c.image, c.format);
        EXPECT_TRUE(aligned(ours.constBits()));
        EXPECT_EQ(ours, c.image->convertToFormat(c.format));
        EXPECT_EQ(ours.dotsPerMeterX(), c.image->dotsPerMeterX());
    }
    // Unlike QImage::copy(), the area is clipped to the image.
    for (const QRect &area : {QRect(), QRect(3, 4, 650, 480), QRect(-10, 300, 5000, 5000)}) {
        SCOPED_TRACE(area.x());
        const QImage ours = PictureMemory::copy(source, area);
        EXPECT_EQ(ours, area.isNull() ? source.copy() : source.copy(area.intersected(source.rect())));
    }
    // An area that starts past the 700-pixel width has nothing in common with the image, so the
    // copy is null.
    EXPECT_TRUE(PictureMemory::copy(source, QRect(800, 0, 5, 5)).isNull());
}
