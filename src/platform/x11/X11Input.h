#pragma once

#include "platform/desktop/InputService.h"
#include "platform/x11/X11Connection.h"

// Pointer input through XTest (motion, buttons, wheel), pointer warps, and confinement by an
// active pointer grab with confine_to.
class X11Input final : public InputService {
public:
    explicit X11Input(X11Connection &connection);
    ~X11Input() override;

    std::optional<QPoint> pointerPosition() override;
    Status warpPointer(QPoint point) override;
    Status movePointer(QPoint point) override;
    Status pressButton(MouseButton button) override;
    Status releaseButton(MouseButton button) override;
    Status wheel(int notches, Qt::Orientation orientation) override;
    Status sendWheel(WindowId window, QPoint point, int notches, Qt::Orientation orientation) override;
    Status confinePointer(const QRect &area, WindowId owner) override;
    void releasePointer() override;
    bool pointerConfined() const override { return m_confineWindow != 0; }
    void sync() override { m_connection.sync(); }

private:
    Status fakeInput(std::uint8_t type, std::uint8_t detail, QPoint point = {});

    X11Connection &m_connection;
    // The invisible window whose area holds the pointer while it is confined.
    std::uint32_t m_confineWindow = 0;
};
