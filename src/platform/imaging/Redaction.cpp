/*
 * Hides an area of a picture in one of three ways: block means with noise, those blocks blurred,
 * or a black fill. `pixelate` walks the clipped area's bounding box in square blocks, drawing
 * three noise offsets per block from a seeded generator, then averages the block's area pixels and
 * writes that mean back. `blurOut` pixelates first, then runs the shared blur over the same area.
 * Each write keeps the pixel's alpha.
 */
#include "platform/imaging/Redaction.h"

#include "platform/imaging/SharpenBlur.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Imaging {

namespace {

// The program's linear congruential generator: seed × 134775813 + 1 modulo 2^32, Random(n) the
// upper half of seed × n.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : m_seed(seed) { }
    int offset()
    {
        m_seed = m_seed * 134775813u + 1u;
        // The product's upper half is 0..16, so the offset is −8..8; an updated seed of 2^31 gives
        // (2^31 × 17) >> 32 = 8, so an offset of 0.
        return int((std::uint64_t(m_seed) * 17u) >> 32) - 8;
    }

private:
    std::uint32_t m_seed;
};

QRgb withChannels(QRgb pixel, int red, int green, int blue)
{
    // The mean plus noise can leave 0..255; a mean of 3 with noise −8 gives −5, stored as 0.
    return qRgba(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255), qAlpha(pixel));
}

} // namespace

int redactionBlockSize(const QRect &area)
{
    // An area of 1000×300 gives 1000 / 40 = 25; one of 400×300 gives 10, raised to the minimum of
    // 12.
    return std::max(MinimumRedactionBlock, std::max(area.width(), area.height()) / 40);
}

void pixelate(Picture &picture, const QRegion &area, int blockSize, std::uint32_t seed)
{
    // Clipping first keeps every row and column read inside the picture; an area wholly outside it
    // leaves the picture unchanged.
    const QRegion clipped = area.intersected(picture.rect());
    const QRect box = clipped.boundingRect();
    if (box.isEmpty())
        return;
    blockSize = std::max(blockSize, MinimumRedactionBlock);
    NoiseSource noise(seed);
    for (int top = box.top(); top <= box.bottom(); top += blockSize) {
        for (int left = box.left(); left <= box.right(); left += blockSize) {
            const QRegion block = clipped.intersected(QRect(left, top, blockSize, blockSize));
            // Drawn before the empty test, so each block position in the bounding box takes the
            // same three draws whatever the area's shape, and a given seed always gives a block
            // the same noise.
            const int noiseRed = noise.offset();
            const int noiseGreen = noise.offset();
            const int noiseBlue = noise.offset();
            if (block.isEmpty())
                continue;
            std::uint64_t red = 0;
            std::uint64_t green = 0;
            std::uint64_t blue = 0;
            std::uint64_t count = 0;
            for (const QRect &run : block) {
                for (int y = run.top(); y <= run.bottom(); ++y) {
                    const QRgb *line = picture.constRow(y);
                    for (int x = run.left(); x <= run.right(); ++x) {
                        red += qRed(line[x]);
                        green += qGreen(line[x]);
                        blue += qBlue(line[x]);
                        ++count;
                    }
                }
            }
            // The block is not empty here, so count is positive; adding half the count rounds
            // halves up, e.g. a sum of 7 over 2 pixels gives 4.
            const int meanRed = int((red + count / 2) / count) + noiseRed;
            const int meanGreen = int((green + count / 2) / count) + noiseGreen;
            const int meanBlue = int((blue + count / 2) / count) + noiseBlue;
            for (const QRect &run : block) {
                for (int y = run.top(); y <= run.bottom(); ++y) {
                    QRgb *line = picture.row(y);
                    for (int x = run.left(); x <= run.right(); ++x)
                        line[x] = withChannels(line[x], meanRed, meanGreen, meanBlue);
                }
            }
        }
    }
}

void blurOut(Picture &picture, const QRegion &area, int blockSize, std::uint32_t seed)
{
    // Raised before pixelating, so the blur radius below is at least 12 as well.
    blockSize = std::max(blockSize, MinimumRedactionBlock);
    pixelate(picture, area, blockSize, seed);
    // A block's width smooths the block edges away; a wider blur would add nothing but time (a
    // radius of 100 over a tall capture takes seconds).
    blur(picture, area, std::min(blockSize, 24));
}

void blackOut(Picture &picture, const QRegion &area)
{
    for (const QRect &run : area.intersected(picture.rect())) {
        for (int y = run.top(); y <= run.bottom(); ++y) {
            QRgb *line = picture.row(y);
            for (int x = run.left(); x <= run.right(); ++x)
                line[x] = qRgba(0, 0, 0, qAlpha(line[x]));
        }
    }
}

} // namespace Imaging
