#pragma once

#include <cstdint>

// The program's pseudo-random generator. Tear patterns depend on its exact sequence (seed 0
// must always give the same pattern), so it is a fixed linear congruential generator rather
// than a library one.
class Random {
public:
    explicit Random(std::uint32_t seed = 0) : m_seed(seed) {}

    // Seeded with the milliseconds elapsed since midnight (UTC) of the current day.
    static Random fromClock();

    std::uint32_t seed() const { return m_seed; }

    // 0 .. n−1: the seed advances first, then the upper half of seed × n is the draw.
    std::uint32_t next(std::uint32_t n)
    {
        m_seed = m_seed * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_seed) * n) >> 32);
    }

private:
    std::uint32_t m_seed;
};
