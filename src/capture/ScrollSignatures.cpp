/*
 * Finds how far an area scrolled between two shots by reading sample pixels of the first shot and
 * trying shifts of the second until every sample matches. verticalSamples and horizontalSamples
 * lay out three sample sets each, firstMatch runs the search, and the step finders keep only
 * shifts strictly between 0 and half the area. The identical-row counters measure unchanged bands
 * at the top and bottom.
 */
#include "capture/ScrollSignatures.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels are read with their alpha byte set (a grab may leave it zero), so zero stands for
// "outside the shot".
constexpr QRgb Outside = 0;
constexpr QRgb Opaque = 0xff000000u;

void addSample(SignatureSamples &samples, int x, int y)
{
    samples.x.push_back(x);
    samples.y.push_back(y);
}

// Row pointers of a shot, so each sample costs one bounds test and one load.
class ShotRows {
public:
    explicit ShotRows(const Picture &shot) : m_width(shot.width())
    {
        m_rows.reserve(std::size_t(std::max(0, shot.height())));
        for (int y = 0; y < shot.height(); ++y)
            m_rows.push_back(shot.constRow(y));
    }
    QRgb at(int x, int y) const
    {
        // A sample off the shot reads as Outside, which no pixel inside can equal once its alpha
        // byte is set, so it matches only another sample off the shot.
        if (x < 0 || y < 0 || x >= m_width || y >= int(m_rows.size()))
            return Outside;
        return m_rows[std::size_t(y)][x] | Opaque;
    }

private:
    int m_width;
    std::vector<const QRgb *> m_rows;
};

template <typename Shift>
int firstMatch(const Picture &before, const Picture &after, const SignatureSamples &samples, int from, int to,
    Shift shift)
{
    const ShotRows beforeRows(before);
    const ShotRows afterRows(after);
    const std::size_t count = samples.x.size();
    std::vector<QRgb> values(count);
    for (std::size_t k = 0; k < count; ++k)
        values[k] = beforeRows.at(samples.x[k], samples.y[k]);
    for (int d = from; d <= to; ++d) {
        std::size_t k = 0;
        // A shift fails at its first differing sample, so most wrong shifts cost few loads, and
        // the smallest shift that matches every sample wins.
        while (k < count) {
            const QPoint moved = shift(samples.x[k], samples.y[k], d);
            if (afterRows.at(moved.x(), moved.y()) != values[k])
                break;
            ++k;
        }
        if (k == count)
            return d;
    }
    return -1;
}

} // namespace

SignatureSamples verticalSamples(const ScrollArea &area, SignatureSet set)
{
    const int w = area.width();
    const int h = area.height();
    // Samples form columns of g, e pixels apart: with w = 850, e is 8, and 5000 samples make 100
    // columns of 50 from x = 20 to 812. An area narrower than 150 falls back to adjacent columns.
    int e = (w - 50) / 100;
    const bool spaced = e > 0;
    int n = 0;
    if (spaced) {
        n = 4999;
    } else {
        e = 1;
        n = std::min(100, w - 15) * 50 - 1;
    }
    int g = 50;
    // Short areas take shorter columns and fewer samples: below 100 rows, columns of 15 and a
    // quarter of the count.
    if (h < 100) {
        g = 15;
        n /= 4;
    } else if (h < 150) {
        g = 25;
        n /= 2;
    }
    int x0 = spaced ? 20 : 10;
    int spacing = e;
    int y0 = 0;
    int s = 1;
    switch (set) {
    case SignatureSet::A:
        // Set A starts at the area's middle row, or 120 rows below its top when that is lower (10
        // above the bottom in areas under 150 rows), and each column walks upward one row at a
        // time.
        y0 = (h >= 150 ? std::max((area.top + area.bottom) / 2, area.top + 120) : area.bottom - 10) - area.top;
        break;
    case SignatureSet::B:
        y0 = (h >= 100 ? area.bottom - 25 : area.bottom - 15) - area.top;
        // Set B starts near the bottom and samples every other row, so each 50-sample column spans
        // 99 rows.
        s = 2;
        break;
    case SignatureSet::C:
        x0 = 5;
        spacing = 1;
        y0 = (h >= 100 ? area.bottom - 10 : area.bottom - 5) - area.top;
        break;
    }
    SignatureSamples samples;
    for (int k = 0; k <= n; ++k)
        addSample(samples, x0 + spacing * (k / g), y0 - s * (k % g));
    return samples;
}

SignatureSamples horizontalSamples(const ScrollArea &area, SignatureSet set)
{
    const int w = area.width();
    const int h = area.height();
    const int l = area.left;
    const int r = area.right;
    SignatureSamples samples;
    switch (set) {
    case SignatureSet::A: {
        // Set A takes rows of c adjacent pixels from y = 5; w = 800 gives c = 590 and 5000
        // samples, which make nine rows, the last one partly filled.
        const int c = std::max(30, (w / 4) * 3 - 10);
        const int count = std::min(4999, 15 * c) + 1;
        for (int k = 0; k < count; ++k)
            addSample(samples, ((l + r) / 4 - l) + (k % c), 5 + k / c);
        break;
    }
    case SignatureSet::B: {
        // Set B takes rows of 100 samples walking left from right of the centre; h = 600 gives e =
        // 5 and 9999 samples on rows y = 5, 10, … 500.
        const int rows = (h - 100) / 100;
        const int e = rows > 0 ? rows : 1;
        const int count = rows > 0 ? 9999 : std::min(100, h - 15) * 50;
        const bool wide = w > 250;
        const int x0 = (l + r) / 2 + (wide ? 100 : 50) - l;
        const int k2 = wide ? 2 : 1;
        for (int k = 0; k < count; ++k)
            addSample(samples, x0 - k2 * (k % 100), 5 + e * (k / 100));
        break;
    }
    case SignatureSet::C: {
        const int c = std::max(10, h - 50);
        const int count = std::min(4999, 15 * c) + 1;
        for (int k = 0; k < count; ++k)
            addSample(samples, 50 + k / c, 40 + k % c);
        break;
    }
    }
    return samples;
}

int findVerticalStep(
    const Picture &before, const Picture &after, const ScrollArea &area, SignatureSet set, int firstOffset)
{
    const int half = area.height() / 2;
    // Content moves up as the page scrolls down, so a sample at y in the first shot is looked for
    // at y − offset in the second.
    const int d = firstMatch(before, after, verticalSamples(area, set), firstOffset, half,
        [](int x, int y, int offset) { return QPoint(x, y - offset); });
    // A shift of zero, or of half the area or more, is turned into -1.
    return d > 0 && d < half ? d : -1;
}

int findHorizontalStep(const Picture &before, const Picture &after, const ScrollArea &area, SignatureSet set)
{
    const int half = area.width() / 2;
    const int d = firstMatch(before, after, horizontalSamples(area, set), 0, half,
        [](int x, int y, int offset) { return QPoint(x - offset, y); });
    return d > 0 && d < half ? d : -1;
}

namespace {

bool sameRow(const Picture &a, const Picture &b, int y, int columns)
{
    return std::memcmp(a.constRow(y), b.constRow(y), std::size_t(columns) * sizeof(QRgb)) == 0;
}

} // namespace

int identicalTopRows(const Picture &before, const Picture &after, int columns)
{
    if (before.size() != after.size())
        return 0;
    // A negative column count compares whole rows; a larger one is capped at the width.
    columns = columns < 0 ? before.width() : std::min(columns, before.width());
    int rows = 0;
    while (rows < before.height() && sameRow(before, after, rows, columns))
        ++rows;
    return rows;
}

int identicalBottomRows(const Picture &before, const Picture &after, int columns)
{
    if (before.size() != after.size())
        return 0;
    columns = columns < 0 ? before.width() : std::min(columns, before.width());
    int rows = 0;
    while (rows < before.height() && sameRow(before, after, before.height() - 1 - rows, columns))
        ++rows;
    return rows;
}
