/*
 * Defines the sound interface's destructor out of line.
 */
#include "platform/desktop/SoundService.h"

SoundService::~SoundService() = default;
