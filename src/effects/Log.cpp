/*
 * Defines the lcEffects logging category under the name quorbel.effects.
 */
#include "effects/Log.h"

Q_LOGGING_CATEGORY(lcEffects, "quorbel.effects")
