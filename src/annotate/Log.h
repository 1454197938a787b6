#pragma once

#include <QLoggingCategory>

// What failed in the drawing board, with the error's own text ("quorbel.annotate").
Q_DECLARE_LOGGING_CATEGORY(lcAnnotate)
