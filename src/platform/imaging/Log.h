#pragma once

#include <QLoggingCategory>

// What failed in the pixel operations, with the error's own text ("quorbel.imaging").
Q_DECLARE_LOGGING_CATEGORY(lcImaging)
