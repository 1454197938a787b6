/*
 * Test keyboard grab: grab fails while refused or for window 0, release counts only a held grab,
 * and unset scan codes give 0.
 */
#include "platform/fake/FakeKeyboardGrab.h"

bool FakeKeyboardGrab::grab(quintptr window)
{
    if (m_refused || window == 0)
        return false;
    m_window = window;
    ++m_grabCount;
    return true;
}

void FakeKeyboardGrab::release()
{
    if (m_window != 0)
        ++m_releaseCount;
    m_window = 0;
}

int FakeKeyboardGrab::baseVirtualKey(quint32 nativeScanCode) const
{
    const auto it = m_keys.find(nativeScanCode);
    return it == m_keys.end() ? 0 : it->second;
}
