#pragma once

#include <QLoggingCategory>

// What failed in the editor, with the error's own text ("quorbel.editor").
Q_DECLARE_LOGGING_CATEGORY(lcEditor)
