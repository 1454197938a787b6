#pragma once

#include <QLoggingCategory>

// What failed in the settings dialogs, with the error's own text ("quorbel.settings_ui").
Q_DECLARE_LOGGING_CATEGORY(lcSettingsUi)
