#pragma once

#include <QLoggingCategory>

// What failed in the capture effects, with the error's own text ("quorbel.effects").
Q_DECLARE_LOGGING_CATEGORY(lcEffects)
