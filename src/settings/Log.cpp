/*
 * Defines the settings library's logging category, named quorbel.settings.
 */
#include "settings/Log.h"

Q_LOGGING_CATEGORY(lcSettings, "quorbel.settings")
