/*
 * Defines the keyboard grab interface's destructor out of line.
 */
#include "platform/desktop/KeyboardGrab.h"

KeyboardGrab::~KeyboardGrab() = default;
