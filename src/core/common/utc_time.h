#pragma once

#include <QString>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

// An instant in UTC with microsecond precision. QDateTime keeps only
// milliseconds, so every stored or sent time goes through this type and
// QDateTime is used for display only.
class UtcTime {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::sys_time<Duration>;

    constexpr UtcTime() = default;
    constexpr explicit UtcTime(TimePoint point) : _point(point) {}

    static constexpr UtcTime fromMicros(std::int64_t microsSinceEpoch)
    {
        return UtcTime(TimePoint(Duration(microsSinceEpoch)));
    }
    static UtcTime fromMillis(std::int64_t millisSinceEpoch) { return fromMicros(millisSinceEpoch * 1000); }

    constexpr std::int64_t micros() const { return _point.time_since_epoch().count(); }
    constexpr std::int64_t millis() const
    {
        return std::chrono::floor<std::chrono::milliseconds>(_point).time_since_epoch().count();
    }
    constexpr TimePoint timePoint() const { return _point; }

    // ISO 8601 in UTC: "2024-05-01T12:30:45.123Z", with three more digits
    // when the instant has microseconds ("…45.123456Z").
    QString toIso8601() const;

    // Parses ISO 8601: a date, optionally "T" or " " and a time with up to
    // nine fraction digits (kept to the microsecond), and "Z" or an offset
    // (±HH, ±HHMM, ±HH:MM). A time without an offset is taken as UTC.
    // Returns nothing for text that is not such a date-time.
    static std::optional<UtcTime> parseIso8601(const QString &text);

    constexpr UtcTime operator+(Duration d) const { return UtcTime(_point + d); }
    constexpr UtcTime operator-(Duration d) const { return UtcTime(_point - d); }
    constexpr Duration operator-(UtcTime other) const { return _point - other._point; }
    constexpr auto operator<=>(const UtcTime &) const = default;

private:
    TimePoint _point{};
};
