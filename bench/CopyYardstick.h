#pragma once

#include "platform/picture/Picture.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The limit beside an operation on a picture: a warm copy of the same picture (both buffers
// mapped and in use already), measured in the same run right after the operation. An operation
// that touches every pixel once cannot beat it by much; the ratio says how far off it is.
//
// Time each iteration's operation with start()/stop() (between PauseTiming and ResumeTiming if
// the loop prepares things), then report(): counters copy_ms (the warm copy) and x_copy (the
// operation's mean time over the copy's). On a machine shared with other work the wall times
// stretch with the waiting for a core, so cpu_x_copy also compares the processor time the
// process spent (all its threads, background ones included) with the copy's.
class CopyYardstick {
public:
    void start()
    {
        m_began = Clock::now();
        m_cpuBegan = processCpuMilliseconds();
    }
    void stop()
    {
        m_total += Clock::now() - m_began;
        m_cpuTotal += processCpuMilliseconds() - m_cpuBegan;
        ++m_runs;
    }
    void report(benchmark::State &state, const Picture &picture) const;

    // The best of a few warm copies of the picture's pixels, in milliseconds of wall time and
    // of processor time.
    struct Copy {
        double wallMs;
        double cpuMs;
    };
    static Copy warmCopy(const Picture &picture);
    static double processCpuMilliseconds();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_began;
    Clock::duration m_total{};
    double m_cpuBegan = 0;
    double m_cpuTotal = 0;
    long long m_runs = 0;
};
