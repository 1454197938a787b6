#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>

// Names one window of the desktop. On X11 this is the window's XID; the in-memory desktop hands
// out its own numbers. Zero names no window.
struct WindowId {
    std::uint32_t value = 0;

    constexpr WindowId() = default;
    constexpr explicit WindowId(std::uint32_t id) : value(id) { }

    // Qt's native handle of one of our own windows (QWidget::winId(), QWindow::winId()).
    static WindowId fromWId(quintptr handle) { return WindowId(static_cast<std::uint32_t>(handle)); }

    constexpr bool isNull() const { return value == 0; }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(WindowId, WindowId) = default;
};

template <> struct std::hash<WindowId> {
    std::size_t operator()(WindowId id) const noexcept { return std::hash<std::uint32_t>()(id.value); }
};
