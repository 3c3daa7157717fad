#include "core/common/utc_time.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

constexpr std::int64_t microsPerDay = 86400LL * 1000000LL;

QString padded(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

struct CivilDate {
    std::int64_t year;
    std::int64_t month; // 1 to 12
    std::int64_t day;   // 1 to 31
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back, in 64 bits
// (H. Hinnant's algorithms; every era of 400 years has 146097 days).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int64_t daysInMonth(std::int64_t year, std::int64_t month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

} // namespace

QString UtcTime::toIso8601() const
{
    // Split without std::chrono's calendar types: their year is 16 bits
    // wide, and an instant can lie some 292,000 years from the epoch.
    const std::int64_t micros = _point.time_since_epoch().count();
    std::int64_t dayNumber = micros / microsPerDay;
    std::int64_t inDay = micros % microsPerDay;
    if (inDay < 0) {
        inDay += microsPerDay;
        --dayNumber;
    }
    const CivilDate date = civilFromDays(dayNumber);
    const std::int64_t seconds = inDay / 1000000;
    const std::int64_t fraction = inDay % 1000000;
    QString text;
    text += date.year >= 0 && date.year <= 9999
        ? padded(date.year, 4)
        : (date.year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::abs(date.year), 6);
    text += QLatin1Char('-') + padded(date.month, 2);
    text += QLatin1Char('-') + padded(date.day, 2);
    text += QLatin1Char('T') + padded(seconds / 3600, 2);
    text += QLatin1Char(':') + padded(seconds / 60 % 60, 2);
    text += QLatin1Char(':') + padded(seconds % 60, 2);
    text += QLatin1Char('.') + padded(fraction / 1000, 3);
    if (fraction % 1000 != 0)
        text += padded(fraction % 1000, 3);
    text += QLatin1Char('Z');
    return text;
}

std::optional<UtcTime> UtcTime::parseIso8601(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([+-]\d{6}|\d{4})-?(\d{2})-?(\d{2}))"
        R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d{1,9}))?)?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)")));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    // Six digits reach beyond what the microsecond count can hold; such
    // years are refused below instead of wrapping around.
    const std::int64_t yearValue = match.captured(1).toLongLong();
    const std::int64_t monthValue = match.captured(2).toLongLong();
    const std::int64_t dayValue = match.captured(3).toLongLong();
    if (monthValue < 1 || monthValue > 12 || dayValue < 1 || dayValue > daysInMonth(yearValue, monthValue))
        return std::nullopt;

    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0)))
        return std::nullopt;

    std::int64_t fractionMicros = 0;
    if (!match.captured(7).isEmpty()) {
        const QString digits = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
        fractionMicros = digits.toLongLong();
    }

    std::int64_t offsetMinutes = 0;
    const QString zone = match.captured(8);
    if (!zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int offsetHours = digits.left(2).toInt();
        const int offsetMins = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetMins);
    }

    // Refused when the instant does not fit the microsecond count. The day
    // is taken one nearer the epoch before its microseconds are added, so the
    // earliest instant does not overflow on the way.
    std::int64_t dayNumber = daysFromCivil(yearValue, monthValue, dayValue);
    std::int64_t inDay = (((hour * 60 + minute) * 60 + second) - offsetMinutes * 60) * 1000000 + fractionMicros;
    while (inDay < 0) {
        inDay += microsPerDay;
        --dayNumber;
    }
    while (inDay >= microsPerDay) {
        inDay -= microsPerDay;
        ++dayNumber;
    }
    if (dayNumber < 0) {
        ++dayNumber;
        inDay -= microsPerDay;
    }
    std::int64_t total = 0;
    if (__builtin_mul_overflow(dayNumber, microsPerDay, &total) || __builtin_add_overflow(total, inDay, &total))
        return std::nullopt;
    return UtcTime::fromMicros(total);
}
