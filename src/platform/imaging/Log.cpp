/*
 * Defines the logging category that the pixel operations report their failures under.
 */
#include "platform/imaging/Log.h"

Q_LOGGING_CATEGORY(lcImaging, "quorbel.imaging")
