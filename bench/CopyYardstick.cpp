/*
 * Times operations against a warm copy of a picture's pixels and reports the ratio as benchmark
 * counters. start()/stop() add each run's wall time and process processor time to running totals.
 * report() then runs warmCopy, the best of five copies into an already touched buffer, and divides
 * each total's per-run mean by the copy's time.
 */
#include "CopyYardstick.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

double CopyYardstick::processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // The result is in milliseconds: 2 s and 500000 ns give 2000.5.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

CopyYardstick::Copy CopyYardstick::warmCopy(const Picture &picture)
{
    // An empty picture returns zero times, so report() sets only copy_ms.
    if (picture.isEmpty())
        return {0, 0};
    const QImage &image = picture.image();
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    std::vector<uchar> target(bytes, 0); // touched here, so the copies below find it mapped
    // Both fields start huge, so the first run's times replace them, and the minimum drops runs
    // slowed by interruptions.
    Copy best{1e300, 1e300};
    for (int i = 0; i < 5; ++i) {
        const auto began = Clock::now();
        const double cpuBegan = processCpuMilliseconds();
        std::memcpy(target.data(), image.constBits(), bytes);
        benchmark::DoNotOptimize(target.data());
        best.cpuMs = std::min(best.cpuMs, processCpuMilliseconds() - cpuBegan);
        best.wallMs = std::min(best.wallMs, std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    return best;
}

void CopyYardstick::report(benchmark::State &state, const Picture &picture) const
{
    const Copy copy = warmCopy(picture);
    state.counters["copy_ms"] = copy.wallMs;
    // Skipping here avoids dividing by zero. For example, 300 ms over 3 runs is a mean of 100, and
    // a 25 ms copy gives an x_copy of 4.
    if (m_runs <= 0 || copy.wallMs <= 0)
        return;
    const double mean = std::chrono::duration<double, std::milli>(m_total).count() / double(m_runs);
    state.counters["x_copy"] = mean / copy.wallMs;
    if (copy.cpuMs > 0)
        state.counters["cpu_x_copy"] = m_cpuTotal / double(m_runs) / copy.cpuMs;
}
