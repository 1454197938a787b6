/*
 * Seeds a generator from the current UTC time of day in milliseconds.
 */
#include "common/Random.h"

#include <QDateTime>

Random Random::fromClock()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Random(static_cast<std::uint32_t>(now.time().msecsSinceStartOfDay()));
}
