#pragma once

#include <QLoggingCategory>

// What failed in the screen tools ("quorbel.tools").
Q_DECLARE_LOGGING_CATEGORY(lcTools)
