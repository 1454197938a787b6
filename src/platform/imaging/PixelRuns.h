#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Runs of pixels per row of a picture, [begin, end) in x: a shape given by its scanlines, so
// that an operation can treat the pixels inside it differently without the shape ever being
// painted into the picture. Runs are added in any order; finish() sorts them, merges those that
// overlap or touch, and makes them readable.
class PixelRuns {
public:
    struct Span {
        int begin = 0;
        int end = 0;
    };

    // Adds [begin, end) to row y; an empty run is ignored.
    void add(int y, int begin, int end);
    void finish();

    bool isEmpty() const { return m_spans.empty(); }
    // Row y's runs, sorted and apart (none for rows without any).
    std::span<const Span> row(int y) const;

private:
    struct Added {
        int y;
        int begin;
        int end;
    };
    std::vector<Added> m_added;
    std::vector<Span> m_spans;
    // Row m_firstRow + i has the runs m_rowStart[i] .. m_rowStart[i + 1].
    std::vector<std::size_t> m_rowStart;
    int m_firstRow = 0;
};
