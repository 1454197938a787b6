#pragma once

#include "platform/imaging/Log.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace ParallelRows {

// How many threads a row loop of `work` pixels should use: one for small pictures, where
// starting a thread costs more than it saves, else one per core (the machines have two).
inline int threadsFor(long long work)
{
    if (work < 256 * 1024)
        return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min(cores, 4u));
}

// Runs body(begin, end) over [0, rows) split into `threads` contiguous bands, the first band
// on the calling thread. Each band must be independent of the others.
template <typename Body>
void run(int rows, int threads, Body body)
{
    threads = std::clamp(threads, 1, std::max(1, rows));
    if (threads == 1) {
        body(0, rows);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t) {
        const int begin = static_cast<int>(static_cast<long long>(rows) * t / threads);
        const int end = static_cast<int>(static_cast<long long>(rows) * (t + 1) / threads);
        try {
            workers.emplace_back([=] { body(begin, end); });
        } catch (const std::exception &error) {
            // No thread to be had: the band is done here instead, with the same result.
            qCWarning(lcImaging, "cannot start a worker thread (%s); its rows run on this one", error.what());
            body(begin, end);
        }
    }
    body(0, static_cast<int>(static_cast<long long>(rows) / threads));
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace ParallelRows
