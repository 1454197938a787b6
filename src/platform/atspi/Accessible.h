#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// One object on the accessibility bus: the bus name of the program that owns it and its object
// path. A null accessible (empty path, or AT-SPI's own "null" path) stands for "none".
struct Accessible {
    QString service;
    QString path;

    bool isNull() const;
    bool operator==(const Accessible &) const = default;
};

Q_DECLARE_METATYPE(Accessible)

// The roles the program asks about, as AT-SPI2 numbers them (AtspiRole).
enum class AccessibleRole : std::uint32_t {
    Invalid = 0,
    Frame = 23,
    ScrollBar = 48,
    ScrollPane = 49,
    Viewport = 68,
    Window = 69,
    Application = 75,
    DocumentFrame = 82,
    DocumentWeb = 95,
};

// The states the program asks about, as AT-SPI2 numbers them (AtspiStateType).
enum class AccessibleState : int {
    Defunct = 6,
    Enabled = 8,
    Horizontal = 14,
    Sensitive = 24,
    Showing = 25,
    Vertical = 29,
    Visible = 30,
};

// The set of states of an accessible: AT-SPI2 sends it as two 32-bit words.
class AccessibleStates {
public:
    AccessibleStates() = default;
    explicit AccessibleStates(std::uint64_t bits) : m_bits(bits) { }

    bool has(AccessibleState state) const { return (m_bits >> static_cast<int>(state)) & 1; }
    std::uint64_t bits() const { return m_bits; }

private:
    std::uint64_t m_bits = 0;
};

// An accessible's Value interface: a scroll bar's position lies between minimum and maximum.
struct AccessibleValue {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
};
