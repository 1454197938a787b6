#include "CopyYardstick.h"

#include <algorithm>
#include <cstring>
#include <vector>

double CopyYardstick::warmCopyMilliseconds(const Picture &picture)
{
    if (picture.isEmpty())
        return 0;
    const QImage &image = picture.image();
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    std::vector<uchar> target(bytes, 0); // touched here, so the copies below find it mapped
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto began = Clock::now();
        std::memcpy(target.data(), image.constBits(), bytes);
        benchmark::DoNotOptimize(target.data());
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    return best;
}

void CopyYardstick::report(benchmark::State &state, const Picture &picture) const
{
    const double copy = warmCopyMilliseconds(picture);
    state.counters["copy_ms"] = copy;
    if (m_runs > 0 && copy > 0) {
        const double mean = std::chrono::duration<double, std::milli>(m_total).count() / double(m_runs);
        state.counters["x_copy"] = mean / copy;
    }
}
