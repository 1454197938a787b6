/*
 * Defines the drawing board's logging category under its category name.
 */
#include "annotate/Log.h"

Q_LOGGING_CATEGORY(lcAnnotate, "quorbel.annotate")
