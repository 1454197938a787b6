/*
 * Keeps the panel's hotkey slots registered with the hotkey service. The arrays are indexed by
 * slot minus one and hold the identifier and binding for each slot. `RegisterHotkeys` first
 * releases everything and then rebuilds the identifiers, the bindings, the conflict report and the
 * refused list in one pass. The hint and shortcut queries read the stored bindings, but only for
 * slots whose identifier shows a live registration.
 */
#include "app/HotkeyRegistrations.h"

#include "platform/desktop/HotkeyService.h"
#include "settings/TProgramSettings.h"

namespace {

bool validSlot(int slot)
{
    // Slots are counted from 1, so 0 and anything above HotkeySlotCount are invalid.
    return slot >= 1 && slot <= HotkeySlotCount;
}

} // namespace

HotkeyRegistrations::HotkeyRegistrations(HotkeyService &service) : m_service(service) {}

HotkeyRegistrations::~HotkeyRegistrations()
{
    ReleaseHotkeys();
}

void HotkeyRegistrations::RegisterHotkeys(const TProgramSettings &settings, bool reportConflicts,
                                          const InformationSink &showInformation)
{
    // After the release every identifier is 0, so slots that are skipped or refused below stay
    // unregistered.
    ReleaseHotkeys();
    m_report.clear();
    m_refused.clear();
    for (int slot = 1; slot <= HotkeySlotCount; ++slot) {
        const HotkeyBinding binding = HotkeySlotBinding(settings, slot);
        // The binding is stored even when it is not claimed; readers check `registered` before
        // they use it.
        m_bindings[slot - 1] = binding;
        // A code of 0 or below means the slot has no key. It is neither claimed nor reported.
        if (binding.code <= 0)
            continue;
        const int id = m_service.claim(HotkeyRegistrationName(slot), binding.code, binding.ctrl);
        // Any failed identifier becomes 0, which keeps the rule that a slot counts as registered
        // only when its identifier is above 0.
        m_identifiers[slot - 1] = id > 0 ? id : 0;
        if (id <= 0) {
            m_refused.append(binding);
            // Each refused slot adds one line: the key text, an arrow, the slot caption in quotes,
            // and a line break.
            m_report += HotkeyText(binding.ctrl, binding.code) + QStringLiteral("  -->  \"")
                + HotkeySlotCaption(slot) + QStringLiteral("\"\n");
        }
    }
    // The message is shown only when it was asked for, something was refused, and a sink was
    // given.
    if (reportConflicts && !m_report.isEmpty() && showInformation)
        showInformation(conflictMessage(m_report));
}

void HotkeyRegistrations::ReleaseHotkeys()
{
    // Each identifier is set back to 0, so a second call (for example from the destructor)
    // releases nothing twice.
    for (int &id : m_identifiers) {
        if (id > 0)
            m_service.release(id);
        id = 0;
    }
}

int HotkeyRegistrations::identifier(int slot) const
{
    // Slots out of range return 0, as for a slot that is not registered.
    return validSlot(slot) ? m_identifiers[slot - 1] : 0;
}

QString HotkeyRegistrations::buttonHint(int slot, const QString &caption) const
{
    // A slot with no key, a refused claim or an invalid number gets the plain caption.
    if (!registered(slot))
        return caption;
    const HotkeyBinding &binding = m_bindings[slot - 1];
    return caption + QStringLiteral(" <") + HotkeyText(binding.ctrl, binding.code) + QStringLiteral(">");
}

QKeySequence HotkeyRegistrations::trayShortCut(int slot) const
{
    if (!registered(slot))
        return {};
    const HotkeyBinding &binding = m_bindings[slot - 1];
    return HotkeyShortCut(binding.ctrl, binding.code);
}

QString HotkeyRegistrations::conflictMessage(const QString &report)
{
    return QStringLiteral("无法注册下面的快捷键，它已经被其他程序使用!\n\n"
                          "要解决此冲突，请在设置中尝试其他快捷键。(查看帮助了解更多信息)\n\n")
        + report;
}
