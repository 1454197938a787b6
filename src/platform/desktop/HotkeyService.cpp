/*
 * Out-of-line destructor, plus a default that knows no window manager name.
 */
#include "platform/desktop/HotkeyService.h"

HotkeyService::~HotkeyService() = default;

QString HotkeyService::windowManagerName() const
{
    return {};
}
