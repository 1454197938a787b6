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
// operation's mean time over the copy's).
class CopyYardstick {
public:
    void start() { m_began = Clock::now(); }
    void stop()
    {
        m_total += Clock::now() - m_began;
        ++m_runs;
    }
    void report(benchmark::State &state, const Picture &picture) const;

    // The best of a few warm copies of the picture's pixels, in milliseconds.
    static double warmCopyMilliseconds(const Picture &picture);

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_began;
    Clock::duration m_total{};
    long long m_runs = 0;
};
