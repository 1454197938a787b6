#pragma once

#include <QLoggingCategory>

// What failed in printing, with the error's own text ("quorbel.output").
Q_DECLARE_LOGGING_CATEGORY(lcOutput)
