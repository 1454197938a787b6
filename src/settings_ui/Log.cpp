/*
 * Defines the settings dialogs' logging category declared in Log.h.
 */
#include "settings_ui/Log.h"

Q_LOGGING_CATEGORY(lcSettingsUi, "quorbel.settings_ui")
