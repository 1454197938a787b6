#include "platform/imaging/GaussianAlphaBlur.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/RoundHalfEven.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Alpha planes of shadows are flat almost everywhere: 0 around the picture, 255 inside it. A
// window of the kernel that covers only equal values blurs to that value exactly (the weights
// sum to 65536), so both passes copy such pixels and convolve only where the window sees an
// edge. The convolution itself runs over spans of a row, tap by tap, so the inner loop is a
// plain multiply-add over contiguous bytes that the compiler vectorises.

namespace GaussianAlphaBlur {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void convolveSpan(const std::uint8_t *const *sources, const std::int32_t *weights, int taps, int count,
                  std::int32_t *acc, std::uint8_t *out)
{
    for (int i = 0; i < count; ++i)
        acc[i] = 32768;
    for (int k = 0; k < taps; ++k) {
        const std::uint8_t *source = sources[k];
        const std::int32_t weight = weights[k];
        for (int i = 0; i < count; ++i)
            acc[i] += weight * static_cast<std::int32_t>(source[i]);
    }
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(acc[i] >> 16);
}

namespace {

constexpr int SpanChunk = 2048;

// The index of the first nonzero byte, in memory order, of a word loaded from memory.
int firstByte(std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(word) / 8;
    else
        return std::countl_zero(word) / 8;
}

// The first index after `from` whose byte differs from line[from], or `to`. Eight bytes at a
// time: a flat row is skipped at the speed of reading it.
int runEnd(const std::uint8_t *line, int from, int to)
{
    const std::uint64_t repeated = 0x0101010101010101ull * line[from];
    int i = from + 1;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line + i, 8);
        if (const std::uint64_t differs = word ^ repeated; differs != 0)
            return i + firstByte(differs);
    }
    while (i < to && line[i] == line[from])
        ++i;
    return i;
}

// Convolves out[x0, x1), where tap k of pixel x reads bases[k][x].
void convolveRange(std::vector<const std::uint8_t *> &sources, const std::vector<const std::uint8_t *> &bases,
                   const GaussianKernel &kernel, int x0, int x1, std::vector<std::int32_t> &acc,
                   std::uint8_t *out)
{
    const int taps = static_cast<int>(kernel.weights.size());
    for (int start = x0; start < x1; start += SpanChunk) {
        const int count = std::min(SpanChunk, x1 - start);
        for (int k = 0; k < taps; ++k)
            sources[k] = bases[k] + start;
        convolveSpan(sources.data(), kernel.weights.data(), taps, count, acc.data(), out + start);
    }
}

} // namespace

int firstDifference(const std::uint8_t *a, const std::uint8_t *b, int from, int to)
{
    int i = from;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t wordA;
        std::uint64_t wordB;
        std::memcpy(&wordA, a + i, 8);
        std::memcpy(&wordB, b + i, 8);
        if (const std::uint64_t differs = wordA ^ wordB; differs != 0)
            return i + firstByte(differs);
    }
    while (i < to && a[i] == b[i])
        ++i;
    return i;
}

int lastDifference(const std::uint8_t *a, const std::uint8_t *b, int from, int to)
{
    int i = to;
    for (; i - 8 >= from; i -= 8) {
        std::uint64_t wordA;
        std::uint64_t wordB;
        std::memcpy(&wordA, a + i - 8, 8);
        std::memcpy(&wordB, b + i - 8, 8);
        if (wordA != wordB)
            break;
    }
    while (i > from && a[i - 1] == b[i - 1])
        --i;
    return i - 1;
}

GaussianKernel kernel(double sigma)
{
    GaussianKernel result;
    if (!(sigma > 0.0)) {
        result.weights = {65536};
        return result;
    }
    double raw[2 * MaxRadius + 1];
    double total = 0.0;
    for (int i = -MaxRadius; i <= MaxRadius; ++i) {
        raw[i + MaxRadius] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
        total += raw[i + MaxRadius];
    }
    std::int32_t fixed[2 * MaxRadius + 1];
    for (int i = 0; i <= 2 * MaxRadius; ++i)
        fixed[i] = static_cast<std::int32_t>(Imaging::roundHalfEven(65536.0 * raw[i] / total));
    int radius = MaxRadius;
    while (radius > 0 && fixed[MaxRadius + radius] == 0)
        --radius;
    result.radius = radius;
    result.weights.assign(fixed + MaxRadius - radius, fixed + MaxRadius + radius + 1);
    std::int32_t sum = 0;
    for (std::int32_t w : result.weights)
        sum += w;
    result.weights[radius] += 65536 - sum;
    return result;
}

RowBlur::RowBlur(const GaussianKernel &kernel, int width)
    : m_kernel(kernel), m_width(width), m_line(width + 2 * kernel.radius), m_runEnd(width + 2 * kernel.radius),
      m_acc(SpanChunk), m_bases(kernel.weights.size()), m_sources(kernel.weights.size())
{
    for (std::size_t k = 0; k < m_bases.size(); ++k)
        m_bases[k] = m_line.data() + k;
}

void RowBlur::blur(std::uint8_t *out)
{
    const int r = m_kernel.radius;
    const int padded = m_width + 2 * r;
    std::uint8_t *line = m_line.data();
    std::memset(line, line[r], r);
    std::memset(line + r + m_width, line[r + m_width - 1], r);

    // Pixel x sees line[x .. x + 2r]; its window is flat when the run of equal values from x
    // reaches past x + 2r. Every pixel of a run too short for that is convolved.
    int x = 0;
    while (x < m_width) {
        int end = runEnd(line, x, padded);
        if (end > x + 2 * r) {
            // A flat window stays flat up to the end of its run, less the kernel.
            const int flatEnd = std::min(m_width, end - 2 * r);
            std::memset(out + x, line[x], flatEnd - x);
            x = flatEnd;
            continue;
        }
        const int spanStart = x;
        for (x = end; x < m_width; x = end) {
            end = runEnd(line, x, padded);
            if (end > x + 2 * r)
                break;
        }
        x = std::min(x, m_width);
        convolveRange(m_sources, m_bases, m_kernel, spanStart, x, m_acc, out);
    }
}

void RowBlur::blurRange(std::uint8_t *out, int from, int to)
{
    const int r = m_kernel.radius;
    std::uint8_t *line = m_line.data();
    std::memset(line, line[r], r);
    std::memset(line + r + m_width, line[r + m_width - 1], r);
    from = std::max(from, 0);
    to = std::min(to, m_width);
    // A flat window convolves to its value exactly, so this equals what blur() makes there.
    if (from < to)
        convolveRange(m_sources, m_bases, m_kernel, from, to, m_acc, out);
}

ColumnBlur::ColumnBlur(
    const GaussianKernel &kernel, int width, std::span<const std::uint8_t *const> rows, int firstRow)
    : m_kernel(kernel), m_width(width), m_rows(rows), m_lastChange(width, 0),
      // Changes at or before the first window's top row cannot matter, so tracking starts there.
      m_tracked(std::max(firstRow - kernel.radius, 0)), m_changed(rows.size(), {width, 0}), m_acc(SpanChunk),
      m_bases(kernel.weights.size()), m_sources(kernel.weights.size())
{
}

void ColumnBlur::trackUpTo(int row)
{
    for (int h = m_tracked + 1; h <= row; ++h) {
        const std::uint8_t *current = m_rows[h];
        const std::uint8_t *previous = m_rows[h - 1];
        if (current == previous)
            continue;
        int first = m_width;
        int last = -1;
        for (int x = firstDifference(current, previous, 0, m_width); x < m_width;
             x = firstDifference(current, previous, x + 1, m_width)) {
            m_lastChange[x] = h;
            first = std::min(first, x);
            last = x;
        }
        m_changed[h] = {first, last + 1};
    }
    m_tracked = std::max(m_tracked, row);
}

void ColumnBlur::blurRow(int y, std::uint8_t *out)
{
    const int r = m_kernel.radius;
    const int height = static_cast<int>(m_rows.size());
    const int lo = std::max(y - r, 0);
    const int hi = std::min(y + r, height - 1);
    trackUpTo(hi);
    for (int k = 0; k <= 2 * r; ++k)
        m_bases[k] = m_rows[std::clamp(y - r + k, 0, height - 1)];
    const std::uint8_t *centre = m_rows[y];
    // The window of row y covers rows lo..hi; column x is flat there when it last changed at
    // or before lo. Only columns that changed in rows lo + 1..hi can be otherwise.
    int changedFrom = m_width;
    int changedTo = 0;
    for (int h = lo + 1; h <= hi; ++h) {
        changedFrom = std::min(changedFrom, m_changed[h].first);
        changedTo = std::max(changedTo, m_changed[h].second);
    }
    if (changedFrom >= changedTo) {
        std::memcpy(out, centre, m_width);
        return;
    }
    std::memcpy(out, centre, changedFrom);
    std::memcpy(out + changedTo, centre + changedTo, m_width - changedTo);
    int x = changedFrom;
    while (x < changedTo) {
        if (m_lastChange[x] <= lo) {
            const int flatStart = x;
            while (x < changedTo && m_lastChange[x] <= lo)
                ++x;
            std::memcpy(out + flatStart, centre + flatStart, x - flatStart);
            continue;
        }
        const int spanStart = x;
        while (x < changedTo && m_lastChange[x] > lo)
            ++x;
        convolveRange(m_sources, m_bases, m_kernel, spanStart, x, m_acc, out);
    }
}

void blur(AlphaPlane &plane, const GaussianKernel &kernel, int threads)
{
    if (plane.isEmpty() || kernel.radius <= 0)
        return;
    const int width = plane.width();
    const int height = plane.height();
    if (threads <= 0)
        threads = ParallelRows::threadsFor(static_cast<long long>(width) * height);
    AlphaPlane across(width, height);
    ParallelRows::run(height, threads, [&](int begin, int end) {
        RowBlur rowBlur(kernel, width);
        for (int y = begin; y < end; ++y) {
            if (y > begin && std::memcmp(plane.row(y), plane.row(y - 1), width) == 0) {
                std::memcpy(across.row(y), across.row(y - 1), width);
                continue;
            }
            std::memcpy(rowBlur.line(), plane.row(y), width);
            rowBlur.blur(across.row(y));
        }
    });
    std::vector<const std::uint8_t *> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = across.row(y);
    ParallelRows::run(height, threads, [&](int begin, int end) {
        ColumnBlur columnBlur(kernel, width, rows, begin);
        for (int y = begin; y < end; ++y)
            columnBlur.blurRow(y, plane.row(y));
    });
}

} // namespace GaussianAlphaBlur
