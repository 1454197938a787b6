#pragma once

#include <QLoggingCategory>

// What failed in picture memory ("quorbel.picture").
Q_DECLARE_LOGGING_CATEGORY(lcPicture)
