#pragma once

#include "platform/picture/Picture.h"
#include "support/Psnr.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace TestSupport {

// Path of a fixture under tests/data.
QString dataPath(const QString &relative);
QByteArray readData(const QString &relative);

// Compares two pictures channel by channel (alpha included when either has it) and tells the
// first pixel that differs by more than `tolerance`.
::testing::AssertionResult picturesMatch(const Picture &expected, const Picture &actual,
                                         int tolerance = 0);

// A picture with a pattern that exercises every channel: gradients with some noise, so codecs
// and filters cannot pass by treating the picture as flat.
Picture patternPicture(int width, int height, bool withAlpha = false);

// Black and white pixels alternating like the squares of a checkerboard (white at 0, 0): detail
// one pixel fine, like screen text.
Picture checkerboardPicture(int width, int height);

} // namespace TestSupport
