/*
 * Shortens counts from 10000 up to thousands; only exact multiples drop the decimal, so 19960
 * rounds to "20.0K" while 20000 gives "20K".
 */
#include "features/stream/domain/stream_count_format.h"

#include <cmath>

QString streamCountText(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    if (count % 1000 == 0)
        return QString::number(count / 1000) + QLatin1Char('K');
    const double thousands = std::round(double(count) / 100.0) / 10.0;
    return QString::number(thousands, 'f', 1) + QLatin1Char('K');
}
