#pragma once

#include <QLoggingCategory>

// What failed in the settings library, with the error's own text ("quorbel.settings").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
