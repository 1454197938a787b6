#pragma once

#include <QLoggingCategory>

// What failed in capturing, with the error's own text ("quorbel.capture").
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
