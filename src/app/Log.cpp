/*
 * Defines the application's logging category declared in Log.h.
 */
#include "app/Log.h"

Q_LOGGING_CATEGORY(lcApp, "quorbel.app")
