#pragma once

#include "platform/desktop/WindowId.h"
#include "platform/picture/Result.h"

#include <QPoint>
#include <QRect>

#include <optional>

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

// The pointer: reading and moving it, synthetic button and wheel input that other programs see
// as real input, and confining it to a rectangle.
class InputService {
public:
    virtual ~InputService();

    // Pointer position in screen coordinates; none when it cannot be read.
    virtual std::optional<QPoint> pointerPosition() = 0;
    // Puts the pointer at `point` at once, without producing button input.
    virtual Status warpPointer(QPoint point) = 0;
    // Moves the pointer to `point` as if the user had moved the mouse there.
    virtual Status movePointer(QPoint point) = 0;

    virtual Status pressButton(MouseButton button) = 0;
    virtual Status releaseButton(MouseButton button) = 0;
    // One press and release of `button` at the current pointer position.
    Status click(MouseButton button);

    // Turns the wheel by `notches` steps at the pointer position: positive rolls away from the
    // user (content moves down, "scroll up"), negative towards the user. Horizontal wheels:
    // positive scrolls left.
    virtual Status wheel(int notches, Qt::Orientation orientation = Qt::Vertical) = 0;
    // Sends `window` (another program's) wheel input at screen point `point` directly, without
    // moving the pointer. Programs may ignore such input, since the user did not make it.
    virtual Status sendWheel(WindowId window, QPoint point, int notches, Qt::Orientation orientation = Qt::Vertical) = 0;

    // Keeps the pointer inside `area` (screen coordinates) until released. Pointer input keeps
    // going to `owner`, one of our own windows. Fails when another program holds the pointer.
    virtual Status confinePointer(const QRect &area, WindowId owner) = 0;
    virtual void releasePointer() = 0;
    virtual bool pointerConfined() const = 0;

    // Returns once the desktop has handled every synthetic input sent so far and every event
    // it produced for our own windows has been sent to us.
    virtual void sync() = 0;
};
