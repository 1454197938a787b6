#pragma once

// The hotkey encoding sits with the settings, below the settings dialogs that edit it.
#include "app/settings/HotkeyCodes.h"
