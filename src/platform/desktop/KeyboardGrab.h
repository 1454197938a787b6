#pragma once

#include <QtGlobal>

// Takes the whole keyboard for one of our windows while it is active, so that combinations the
// desktop or another program has claimed (Print Screen above all) reach the window instead of
// starting a screenshot elsewhere. The hotkey editor records keys through it.
class KeyboardGrab {
public:
    virtual ~KeyboardGrab();

    // Grabs the keyboard for the native window `window` (a top-level window of ours that is
    // shown). False when the system refuses: another program holds a grab of its own, or the
    // platform has no such grab. A second call moves the grab to the new window.
    virtual bool grab(quintptr window) = 0;
    // Lets the keyboard go; harmless when nothing is grabbed.
    virtual void release() = 0;
    virtual bool grabbed() const = 0;

    // The virtual-key code (the hotkey encoding's) of the physical key behind a key event's
    // native scan code, read at the key's unshifted level, so that Shift+1 is still the key 1.
    // 0 when the key has no code of ours or the platform cannot tell; callers then go by the
    // toolkit's key.
    virtual int baseVirtualKey(quint32 nativeScanCode) const = 0;
};
