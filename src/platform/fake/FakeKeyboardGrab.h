#pragma once

#include "platform/desktop/KeyboardGrab.h"

#include <map>

// An in-memory keyboard grab for tests and for platforms without one: it records what was
// grabbed and can be told to refuse.
class FakeKeyboardGrab final : public KeyboardGrab {
public:
    bool grab(quintptr window) override;
    void release() override;
    bool grabbed() const override { return m_window != 0; }
    int baseVirtualKey(quint32 nativeScanCode) const override;

    // The window holding the grab; 0 when none.
    quintptr window() const { return m_window; }
    int grabCount() const { return m_grabCount; }
    int releaseCount() const { return m_releaseCount; }
    // Every later grab() fails while set, as when another program holds the keyboard.
    void setRefused(bool refused) { m_refused = refused; }
    // Scan codes the test gives a key code to; others have none.
    void setBaseVirtualKey(quint32 nativeScanCode, int virtualKey) { m_keys[nativeScanCode] = virtualKey; }

private:
    quintptr m_window = 0;
    int m_grabCount = 0;
    int m_releaseCount = 0;
    bool m_refused = false;
    std::map<quint32, int> m_keys;
};
