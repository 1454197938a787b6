/*
 * Defines the logging category through which the screen tools report failures.
 */
#include "tools/Log.h"

Q_LOGGING_CATEGORY(lcTools, "quorbel.tools")
