#pragma once

#include "platform/desktop/HotkeyService.h"

#include <QString>

#include <set>
#include <utility>
#include <vector>

// An in-memory hotkey service for tests: combinations can be marked as held by another
// program, and presses are fired by the test.
class FakeHotkeyService final : public HotkeyService {
    Q_OBJECT
public:
    struct Registration {
        int identifier = 0;
        QString name;
        int virtualKey = 0;
        int modifiers = 0;
    };

    using HotkeyService::HotkeyService;

    int claim(const QString &name, int virtualKey, int modifiers) override;
    void release(int identifier) override;

    // Another program holds this combination from now on (claims of it are refused).
    void holdElsewhere(int virtualKey, int modifiers);
    void clearHeldElsewhere();

    // The user presses a combination. Emits pressed() and returns true when it is registered.
    bool press(int virtualKey, int modifiers);

    bool isRegistered(int virtualKey, int modifiers) const;
    const std::vector<Registration> &registrations() const { return m_registrations; }
    // Every claim so far, refused ones included, in order.
    const std::vector<Registration> &claims() const { return m_claims; }
    int releaseCount() const { return m_releaseCount; }

private:
    const Registration *find(int virtualKey, int modifiers) const;

    std::vector<Registration> m_registrations;
    std::vector<Registration> m_claims;
    std::set<std::pair<int, int>> m_heldElsewhere;
    int m_nextIdentifier = 1;
    int m_releaseCount = 0;
};
