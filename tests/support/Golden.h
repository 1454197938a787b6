#pragma once

#include "platform/picture/Picture.h"

#include <QString>

#include <gtest/gtest.h>

// Compares a picture with the golden PNG tests/data/<folder>/<name>.png. With the environment
// variable QUORBEL_UPDATE_GOLDEN=1 the picture is written there instead (look at it before
// committing). PNG goes through Qt's own codec, so these tests do not depend on ours.
::testing::AssertionResult matchesGoldenIn(const QString &folder, const Picture &picture, const QString &name,
                                           int tolerance = 0);

// The same for the effects' pictures, in tests/data/effects.
inline ::testing::AssertionResult matchesGolden(const Picture &picture, const QString &name, int tolerance = 0)
{
    return matchesGoldenIn(QStringLiteral("effects"), picture, name, tolerance);
}
