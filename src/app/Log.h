#pragma once

#include <QLoggingCategory>

// What failed in the application, with the error's own text ("quorbel.app").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
