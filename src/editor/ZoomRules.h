#pragma once

// The zoom arithmetic is shared with the viewer windows; it lives in common.
#include "common/ZoomRules.h"
