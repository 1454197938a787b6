#include "platform/imaging/ViewReduction.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/picture/PictureMemory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The source pixels each target pixel of one axis covers, with their weights in 1/65,536ths,
// the same number of them for every target: a loop that runs as often for each pixel is one the
// processor predicts. Targets that cover fewer pixels get taps of weight 0 on their last one.
struct Taps {
    int perTarget = 0;
    std::vector<int> index;     // target t's taps at [t * perTarget, (t + 1) * perTarget)
    std::vector<quint16> weight;
    int lowest = 0;  // the source range the taps read
    int highest = 0;
};

constexpr int WeightOne = 65536;

Taps makeTaps(double origin, double span, int targetCount, int sourceCount)
{
    struct Tap {
        int index;
        double cover;
    };
    std::vector<std::vector<Tap>> covered(static_cast<std::size_t>(targetCount));
    const double step = span / targetCount;
    std::size_t widest = 1;
    for (int t = 0; t < targetCount; ++t) {
        const double s0 = origin + t * step;
        const double s1 = s0 + step;
        const int i0 = int(std::floor(s0));
        const int i1 = std::max(i0 + 1, int(std::ceil(s1)));
        std::vector<Tap> &taps = covered[std::size_t(t)];
        for (int i = i0; i < i1; ++i) {
            const double cover = std::min(s1, double(i + 1)) - std::max(s0, double(i));
            if (cover > 0)
                taps.push_back({std::clamp(i, 0, sourceCount - 1), cover});
        }
        if (taps.empty())
            taps.push_back({std::clamp(i0, 0, sourceCount - 1), 1.0});
        widest = std::max(widest, taps.size());
    }

    Taps result;
    result.perTarget = int(widest);
    result.index.reserve(std::size_t(targetCount) * widest);
    result.weight.reserve(std::size_t(targetCount) * widest);
    result.lowest = sourceCount;
    for (const std::vector<Tap> &taps : covered) {
        double total = 0;
        for (const Tap &tap : taps)
            total += tap.cover;
        // Rounded weights that add up to exactly one, so a flat area stays its colour; the
        // largest takes the rounding. One whole weight is a hair under one in 16 bits.
        std::vector<int> weights;
        int sum = 0;
        std::size_t largest = 0;
        for (std::size_t k = 0; k < taps.size(); ++k) {
            weights.push_back(int(std::lround(taps[k].cover / total * WeightOne)));
            sum += weights.back();
            if (weights[k] > weights[largest])
                largest = k;
        }
        weights[largest] += WeightOne - sum;
        for (std::size_t k = 0; k < widest; ++k) {
            const std::size_t from = std::min(k, taps.size() - 1);
            result.index.push_back(taps[from].index);
            result.weight.push_back(k < taps.size() ? quint16(std::clamp(weights[k], 0, WeightOne - 1)) : 0);
            result.lowest = std::min(result.lowest, taps[from].index);
            result.highest = std::max(result.highest, taps[from].index);
        }
    }
    return result;
}

// The high half of a 16 × 16-bit product: the fixed-point multiplication both passes use.
inline quint16 mulHigh(quint16 value, quint16 weight)
{
    return quint16((quint32(value) * weight) >> 16);
}

#if defined(__SSE2__)
// A register's worth of 16-bit lanes, kept in vectors (which do not take __m128i itself).
struct alignas(16) Lanes {
    __m128i load() const { return _mm_load_si128(reinterpret_cast<const __m128i *>(lanes)); }
    static Lanes of(__m128i value)
    {
        Lanes result;
        _mm_store_si128(reinterpret_cast<__m128i *>(result.lanes), value);
        return result;
    }
    quint16 lanes[8];
};

// The column taps laid out for two target pixels per register: for each pair of targets and
// each tap, the two pixels' offsets into the line and their weights spread over the channels.
struct PairedTaps {
    std::vector<int> offsets; // pair p, tap k: [2 (p · taps + k)], [2 (p · taps + k) + 1]
    std::vector<Lanes> weights;
};

PairedTaps paired(const Taps &columns, int tw)
{
    PairedTaps result;
    const int taps = columns.perTarget;
    for (int t = 0; t + 2 <= tw; t += 2) {
        for (int k = 0; k < taps; ++k) {
            const std::size_t a = std::size_t(t) * taps + k;
            const std::size_t b = a + taps;
            result.offsets.push_back(4 * columns.index[a]);
            result.offsets.push_back(4 * columns.index[b]);
            result.weights.push_back(Lanes::of(_mm_unpacklo_epi64(_mm_set1_epi16(short(columns.weight[a])),
                                                                  _mm_set1_epi16(short(columns.weight[b])))));
        }
    }
    return result;
}
#endif

// One band of target rows, each in two steps. Down the columns: each channel of the source rows
// the row covers, weighted and summed as 8.8 fixed point (the byte in the high half), into
// `line`, for the columns the row's taps read. Across: each target pixel from its columns of
// `line`, rounded to bytes. Both steps are the same arithmetic with or without SSE2.
class RowReducer {
public:
    RowReducer(const QImage &source, const Taps &columns, const Taps &rows, int tw)
        : m_source(source), m_columns(columns), m_rows(rows), m_tw(tw),
          m_line(std::size_t(source.width()) * 4), m_sourceRows(std::size_t(rows.perTarget))
#if defined(__SSE2__)
          , m_rowWeights(std::size_t(rows.perTarget)), m_pairs(paired(columns, tw))
#endif
    {
    }

    void reduce(int ty, uchar *out)
    {
        down(ty);
        across(out);
    }

private:
    void down(int ty)
    {
        const int taps = m_rows.perTarget;
        const std::size_t firstTap = std::size_t(ty) * taps;
        for (int k = 0; k < taps; ++k)
            m_sourceRows[std::size_t(k)] = m_source.constScanLine(m_rows.index[firstTap + k]);
        quint16 *line = m_line.data();
        const int to = (m_columns.highest + 1) * 4;
        int i = m_columns.lowest * 4;
#if defined(__SSE2__)
        for (int k = 0; k < taps; ++k)
            m_rowWeights[std::size_t(k)] = Lanes::of(_mm_set1_epi16(short(m_rows.weight[firstTap + k])));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= to; i += 16) {
            __m128i low = zero;
            __m128i high = zero;
            for (int k = 0; k < taps; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_sourceRows[std::size_t(k)] + i));
                const __m128i weight = m_rowWeights[std::size_t(k)].load();
                low = _mm_add_epi16(low, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, bytes), weight));
                high = _mm_add_epi16(high, _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, bytes), weight));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i + 8), high);
        }
#endif
        for (; i < to; ++i) {
            quint16 sum = 0;
            for (int k = 0; k < taps; ++k)
                sum += mulHigh(quint16(m_sourceRows[std::size_t(k)][i] << 8), m_rows.weight[firstTap + k]);
            line[i] = sum;
        }
    }

    void across(uchar *out) const
    {
        const quint16 *line = m_line.data();
        const int taps = m_columns.perTarget;
        int t = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(128);
        const int *offsets = m_pairs.offsets.data();
        const Lanes *weights = m_pairs.weights.data();
        for (; t + 2 <= m_tw; t += 2) {
            __m128i sum = zero;
            for (int k = 0; k < taps; ++k, offsets += 2, ++weights) {
                const __m128i pixels
                    = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + offsets[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + offsets[1])));
                sum = _mm_add_epi16(sum, _mm_mulhi_epu16(pixels, weights->load()));
            }
            const __m128i rounded = _mm_srli_epi16(_mm_adds_epu16(sum, half), 8);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 4 * t), _mm_packus_epi16(rounded, zero));
        }
#endif
        for (; t < m_tw; ++t) {
            const std::size_t first = std::size_t(t) * taps;
            for (int c = 0; c < 4; ++c) {
                quint16 sum = 0;
                for (int k = 0; k < taps; ++k)
                    sum += mulHigh(line[4 * m_columns.index[first + k] + c], m_columns.weight[first + k]);
                out[4 * t + c] = uchar((quint32(sum) + 128) >> 8);
            }
        }
    }

    const QImage &m_source;
    const Taps &m_columns;
    const Taps &m_rows;
    const int m_tw;
    std::vector<quint16> m_line;
    std::vector<const uchar *> m_sourceRows;
#if defined(__SSE2__)
    std::vector<Lanes> m_rowWeights;
    const PairedTaps m_pairs;
#endif
};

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
        RowReducer reducer(source, columns, rows, tw);
        for (int ty = begin; ty < end; ++ty)
            reducer.reduce(ty, bits + stride * ty);
    });
    return result;
}

} // namespace Imaging
