/*
 * Defines the logging category that the output code logs under.
 */
#include "output/Log.h"

Q_LOGGING_CATEGORY(lcOutput, "quorbel.output")
