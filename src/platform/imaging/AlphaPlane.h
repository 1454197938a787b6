#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One 8-bit value per pixel, rows stored one after the other. The shadow works on this plane
// alone so that its blur touches a quarter of the memory a whole ARGB picture would.
class AlphaPlane {
public:
    AlphaPlane() = default;
    AlphaPlane(int width, int height, std::uint8_t fill = 0)
        : m_width(width), m_height(height),
          m_values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }

    std::uint8_t *row(int y) { return m_values.data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint8_t *row(int y) const
    {
        return m_values.data() + static_cast<std::size_t>(y) * m_width;
    }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }

    friend bool operator==(const AlphaPlane &, const AlphaPlane &) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_values;
};
