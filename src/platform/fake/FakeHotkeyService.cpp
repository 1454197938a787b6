/*
 * Keeps hotkey registrations in memory. A claim gets the next positive identifier unless the
 * combination is held elsewhere or already registered, and every claim, refused or not, is
 * recorded. Releasing removes a registration by identifier and counts only real removals, while
 * press() fires pressed() for registered combinations only.
 */
#include "platform/fake/FakeHotkeyService.h"

#include <algorithm>

int FakeHotkeyService::claim(const QString &name, int virtualKey, int modifiers)
{
    Registration registration{0, name, virtualKey, modifiers};
    // A refused claim keeps identifier 0, which is both returned and recorded in m_claims.
    const bool refused = m_heldElsewhere.contains({virtualKey, modifiers}) || find(virtualKey, modifiers);
    if (!refused) {
        registration.identifier = m_nextIdentifier++;
        m_registrations.push_back(registration);
    }
    m_claims.push_back(registration);
    return registration.identifier;
}

void FakeHotkeyService::release(int identifier)
{
    // Identifier 0 from a refused claim is ignored here, and an unknown identifier removes nothing
    // and is not counted.
    if (identifier <= 0)
        return;
    const auto removed = std::erase_if(m_registrations,
                                       [identifier](const Registration &r) { return r.identifier == identifier; });
    if (removed > 0)
        ++m_releaseCount;
}

void FakeHotkeyService::holdElsewhere(int virtualKey, int modifiers)
{
    m_heldElsewhere.insert({virtualKey, modifiers});
}

void FakeHotkeyService::clearHeldElsewhere()
{
    m_heldElsewhere.clear();
}

bool FakeHotkeyService::press(int virtualKey, int modifiers)
{
    const Registration *registration = find(virtualKey, modifiers);
    if (!registration)
        return false;
    // The signal takes the modifiers first and the key second, the reverse of this method's
    // parameters.
    emit pressed(registration->modifiers, registration->virtualKey);
    return true;
}

bool FakeHotkeyService::isRegistered(int virtualKey, int modifiers) const
{
    return find(virtualKey, modifiers) != nullptr;
}

const FakeHotkeyService::Registration *FakeHotkeyService::find(int virtualKey, int modifiers) const
{
    const auto it = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const Registration &r) {
        return r.virtualKey == virtualKey && r.modifiers == modifiers;
    });
    return it == m_registrations.end() ? nullptr : &*it;
}
