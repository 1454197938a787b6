#pragma once

#include "platform/picture/Picture.h"

#include <QString>

#include <gtest/gtest.h>

// Compares a picture with the golden PNG tests/data/effects/<name>.png. With the environment
// variable QUORBEL_UPDATE_GOLDEN=1 the picture is written there instead (look at it before
// committing). PNG goes through Qt's own codec, so these tests do not depend on ours.
::testing::AssertionResult matchesGolden(const Picture &picture, const QString &name, int tolerance = 0);
