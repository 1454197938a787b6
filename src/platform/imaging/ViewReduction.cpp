#include "platform/imaging/ViewReduction.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/picture/PictureMemory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Imaging {

QImage halveImage(const QImage &source)
{
    if (source.isNull())
        return QImage();
    QImage result = PictureMemory::allocate((source.width() + 1) / 2, (source.height() + 1) / 2, source.format());
    if (result.isNull())
        return result;
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int width = result.width();
    const int height = result.height();
    ParallelRows::run(height, ParallelRows::threadsFor(static_cast<long long>(source.width()) * source.height()),
                      [&](int begin, int end) { halveRows(source, bits, stride, width, height, begin, end); });
    return result;
}

void halveRows(const QImage &source, QImage &target, int firstRow, int endRow)
{
    halveRows(source, target.bits(), target.bytesPerLine(), target.width(), target.height(), firstRow, endRow);
}

void halveRows(const QImage &source, uchar *target, qsizetype targetStride, int targetWidth, int targetHeight,
               int firstRow, int endRow)
{
    const int w = source.width();
    const int h = source.height();
    const int hw = targetWidth;
    for (int y = std::max(0, firstRow); y < std::min(endRow, targetHeight); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(source.constScanLine(2 * y));
        const QRgb *b = reinterpret_cast<const QRgb *>(source.constScanLine(std::min(2 * y + 1, h - 1)));
        QRgb *out = reinterpret_cast<QRgb *>(target + targetStride * y);
        const int pairs = w / 2;
        for (int x = 0; x < pairs; ++x) {
            const QRgb p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
            // Two channels at a time in 16-bit lanes: a sum of four 8-bit values fits in 10 bits.
            const quint64 lo = quint64(p0 & 0x00ff00ffu) + (p1 & 0x00ff00ffu) + (p2 & 0x00ff00ffu)
                               + (p3 & 0x00ff00ffu) + 0x00020002u;
            const quint64 hi = quint64((p0 >> 8) & 0x00ff00ffu) + ((p1 >> 8) & 0x00ff00ffu)
                               + ((p2 >> 8) & 0x00ff00ffu) + ((p3 >> 8) & 0x00ff00ffu) + 0x00020002u;
            out[x] = QRgb(((lo >> 2) & 0x00ff00ffu) | (((hi >> 2) & 0x00ff00ffu) << 8));
        }
        if (w % 2 != 0) {
            const QRgb p0 = a[w - 1], p2 = b[w - 1];
            const quint32 lo = (p0 & 0x00ff00ffu) + (p2 & 0x00ff00ffu) + 0x00010001u;
            const quint32 hi = ((p0 >> 8) & 0x00ff00ffu) + ((p2 >> 8) & 0x00ff00ffu) + 0x00010001u;
            out[hw - 1] = ((lo >> 1) & 0x00ff00ffu) | (((hi >> 1) & 0x00ff00ffu) << 8);
        }
    }
}

namespace {

// The source pixels each target pixel of one axis covers, with their weights (summing to 1).
struct Taps {
    std::vector<int> first; // per target: index into index/weight
    std::vector<int> count;
    std::vector<int> index;
    std::vector<float> weight;
    int widest = 0;
};

Taps makeTaps(double origin, double span, int targetCount, int sourceCount)
{
    Taps taps;
    taps.first.resize(targetCount);
    taps.count.resize(targetCount);
    const double step = span / targetCount;
    for (int t = 0; t < targetCount; ++t) {
        const double s0 = origin + t * step;
        const double s1 = s0 + step;
        taps.first[t] = int(taps.index.size());
        const int i0 = int(std::floor(s0));
        const int i1 = std::max(i0 + 1, int(std::ceil(s1)));
        float total = 0;
        for (int i = i0; i < i1; ++i) {
            const double cover = std::min(s1, double(i + 1)) - std::max(s0, double(i));
            if (cover <= 0)
                continue;
            taps.index.push_back(std::clamp(i, 0, sourceCount - 1));
            taps.weight.push_back(float(cover));
            total += float(cover);
        }
        if (total <= 0) {
            taps.index.push_back(std::clamp(i0, 0, sourceCount - 1));
            taps.weight.push_back(1.0f);
            total = 1.0f;
        }
        taps.count[t] = int(taps.index.size()) - taps.first[t];
        for (int k = taps.first[t]; k < int(taps.index.size()); ++k)
            taps.weight[k] /= total;
        taps.widest = std::max(taps.widest, taps.count[t]);
    }
    return taps;
}

} // namespace

QImage reduceArea(const QImage &source, const QRectF &sourceRect, const QSize &targetSize)
{
    if (source.isNull() || targetSize.isEmpty() || sourceRect.isEmpty())
        return QImage();
    const int tw = targetSize.width();
    const int th = targetSize.height();
    QImage result = PictureMemory::allocate(tw, th, source.format());
    if (result.isNull())
        return result;
    const Taps columns = makeTaps(sourceRect.left(), sourceRect.width(), tw, source.width());
    const Taps rows = makeTaps(sourceRect.top(), sourceRect.height(), th, source.height());

    // Bands of target rows are independent, so every core takes one (the first view of a new
    // picture is waited for). The result does not depend on how many there are.
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int threads = ParallelRows::threadsFor(static_cast<long long>(tw) * th);
    ParallelRows::run(th, threads, [&](int begin, int end) {
        // Horizontally reduced source rows, kept in a small ring: consecutive target rows share
        // their boundary rows, so each source row is reduced once (per band).
        const int ringSize = rows.widest + 1;
        std::vector<float> ring(std::size_t(ringSize) * tw * 4);
        std::vector<int> ringRow(ringSize, -1);
        auto reducedRow = [&](int sy) -> const float * {
            const int slot = sy % ringSize;
            float *out = ring.data() + std::size_t(slot) * tw * 4;
            if (ringRow[slot] == sy)
                return out;
            ringRow[slot] = sy;
            const uchar *in = source.constScanLine(sy);
            for (int t = 0; t < tw; ++t) {
                float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
                const int tapsEnd = columns.first[t] + columns.count[t];
                for (int k = columns.first[t]; k < tapsEnd; ++k) {
                    const uchar *p = in + 4 * columns.index[k];
                    const float wgt = columns.weight[k];
                    c0 += p[0] * wgt;
                    c1 += p[1] * wgt;
                    c2 += p[2] * wgt;
                    c3 += p[3] * wgt;
                }
                float *o = out + 4 * t;
                o[0] = c0;
                o[1] = c1;
                o[2] = c2;
                o[3] = c3;
            }
            return out;
        };

        std::vector<float> sum(std::size_t(tw) * 4);
        for (int ty = begin; ty < end; ++ty) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            const int tapsEnd = rows.first[ty] + rows.count[ty];
            for (int k = rows.first[ty]; k < tapsEnd; ++k) {
                const float *line = reducedRow(rows.index[k]);
                const float wgt = rows.weight[k];
                for (int i = 0; i < tw * 4; ++i)
                    sum[i] += line[i] * wgt;
            }
            uchar *out = bits + stride * ty;
            for (int i = 0; i < tw * 4; ++i)
                out[i] = uchar(std::min(255.0f, sum[i] + 0.5f));
        }
    });
    return result;
}

} // namespace Imaging
