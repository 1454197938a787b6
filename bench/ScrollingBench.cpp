// The scrolling capture's measuring of one step on a 1920 × 1080 window: the three vertical
// signature sets searched in a pair of shots, and the header and footer rows compared. The goal
// is well under 5 ms per step.
//   build/bench/bench_scrolling

#include "capture/ScrollSignatures.h"

#include <benchmark/benchmark.h>

namespace {

const ScrollArea FullHd {0, 0, 1919, 1079};

// A shot of content whose pixels tell their position, scrolled down by `offset`; `plain` makes
// every row of the content white but for one dark pixel per 13 rows, like sparse text, which
// makes partial matches at many offsets.
Picture shot(int offset, bool plain)
{
    Picture picture(FullHd.width() + 1, FullHd.height() + 1);
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *row = picture.row(y);
        const int content = y + offset;
        for (int x = 0; x < picture.width(); ++x) {
            if (plain)
                row[x] = (content % 13 == 0 && x % 97 == content % 89) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            else
                row[x] = qRgb(content & 255, content >> 8, x & 255);
        }
    }
    return picture;
}

int measure(const Picture &before, const Picture &after)
{
    int step = -1;
    for (const SignatureSet set : {SignatureSet::A, SignatureSet::B, SignatureSet::C})
        step = std::max(step, findVerticalStep(before, after, FullHd, set));
    return step;
}

void MeasureStep(benchmark::State &state)
{
    const bool plain = state.range(0) != 0;
    const Picture before = shot(0, plain);
    const Picture after = shot(120, plain);
    for (auto _ : state) {
        benchmark::DoNotOptimize(measure(before, after));
        benchmark::DoNotOptimize(identicalTopRows(before, after) + identicalBottomRows(before, after));
    }
    state.SetLabel(plain ? "sparse text" : "every pixel distinct");
}
BENCHMARK(MeasureStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A jump beyond half the window over sparse text: every set tries every offset, and most samples
// (white) match before the first mismatch.
void MeasureBeyondReach(benchmark::State &state)
{
    const Picture before = shot(0, true);
    const Picture after = shot(700, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(measure(before, after));
}
BENCHMARK(MeasureBeyondReach)->Unit(benchmark::kMillisecond);

} // namespace
