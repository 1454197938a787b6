/*
 * Defines the picture logging category under the name quorbel.picture.
 */
#include "platform/picture/Log.h"

Q_LOGGING_CATEGORY(lcPicture, "quorbel.picture")
