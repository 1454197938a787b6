#include "platform/desktop/HotkeyService.h"

HotkeyService::~HotkeyService() = default;
