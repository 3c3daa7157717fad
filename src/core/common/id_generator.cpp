/*
 * Joins prefix, clock time and a counter into an identifier; the counter keeps them apart when the
 * clock stands still.
 */
#include "core/common/id_generator.h"

#include "core/common/clock.h"

MonotonicIdGenerator::MonotonicIdGenerator(const Clock &clock) : _clock(clock) {}

QString MonotonicIdGenerator::next(const QString &prefix)
{
    ++_counter;
    return prefix + QLatin1Char('-') + QString::number(_clock.now().micros()) + QLatin1Char('-')
           + QString::number(_counter);
}
