#pragma once

// The renderer is shared with the viewer windows; it lives in common.
#include "common/ViewRenderer.h"
