#include "core/common/utc_time.h"

#include <QRegularExpression>

namespace {

QString padded(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString UtcTime::toIso8601() const
{
    using namespace std::chrono;
    const auto day = floor<days>(_point);
    const year_month_day ymd{day};
    const hh_mm_ss<Duration> tod{_point - day};
    const auto fraction = tod.subseconds().count();
    QString text;
    const int yearValue = static_cast<int>(ymd.year());
    text += yearValue >= 0 && yearValue <= 9999
        ? padded(yearValue, 4)
        : (yearValue < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::abs(yearValue), 6);
    text += QLatin1Char('-') + padded(static_cast<unsigned>(ymd.month()), 2);
    text += QLatin1Char('-') + padded(static_cast<unsigned>(ymd.day()), 2);
    text += QLatin1Char('T') + padded(tod.hours().count(), 2);
    text += QLatin1Char(':') + padded(tod.minutes().count(), 2);
    text += QLatin1Char(':') + padded(tod.seconds().count(), 2);
    text += QLatin1Char('.') + padded(fraction / 1000, 3);
    if (fraction % 1000 != 0)
        text += padded(fraction % 1000, 3);
    text += QLatin1Char('Z');
    return text;
}

std::optional<UtcTime> UtcTime::parseIso8601(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]\d{6}|\d{4})-?(\d{2})-?(\d{2}))"
        R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d{1,9}))?)?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    using namespace std::chrono;
    const int yearValue = match.captured(1).toInt();
    const unsigned monthValue = match.captured(2).toUInt();
    const unsigned dayValue = match.captured(3).toUInt();
    const year_month_day ymd{year{yearValue}, month{monthValue}, day{dayValue}};
    if (!ymd.ok())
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

    const auto point = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second}
        + microseconds{fractionMicros} - minutes{offsetMinutes};
    return UtcTime(time_point_cast<Duration>(point));
}
