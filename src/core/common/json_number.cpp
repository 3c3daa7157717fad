#include "core/common/json_number.h"

#include <algorithm>
#include <cmath>

std::optional<qint64> checkedInteger(double value, qint64 min, qint64 max, OutOfRange rule)
{
    if (!std::isfinite(value) || min > max)
        return std::nullopt;
    const double whole = std::trunc(value);
    // Compared as reals: every qint64 bound converts to a real without
    // undefined behaviour. A real that is not below 2^63 does not fit.
    if (whole < double(min)) {
        if (rule == OutOfRange::refuse)
            return std::nullopt;
        return min;
    }
    if (whole > double(max) || whole >= 9223372036854775808.0) {
        if (rule == OutOfRange::refuse)
            return std::nullopt;
        return max;
    }
    // Within [min, max] as reals, but double(max) may have rounded up past
    // max (max = 2^53 + 1 and the like): clamp the converted value as well.
    const auto converted = static_cast<qint64>(whole);
    if (converted > max || converted < min)
        return rule == OutOfRange::refuse ? std::nullopt : std::optional<qint64>(std::clamp(converted, min, max));
    return converted;
}

std::optional<qint64> jsonInteger(const Json &value, qint64 min, qint64 max, OutOfRange rule)
{
    if (min > max)
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (max < 0 || number > static_cast<std::uint64_t>(max))
            return rule == OutOfRange::refuse ? std::nullopt : std::optional<qint64>(max);
        const auto signedNumber = static_cast<qint64>(number);
        if (signedNumber < min)
            return rule == OutOfRange::refuse ? std::nullopt : std::optional<qint64>(min);
        return signedNumber;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            return rule == OutOfRange::refuse ? std::nullopt : std::optional<qint64>(std::clamp<qint64>(number, min, max));
        return number;
    }
    if (value.is_number_float())
        return checkedInteger(value.get<double>(), min, max, rule);
    return std::nullopt;
}

std::optional<qint64> jsonRoundedInteger(const Json &value, qint64 min, qint64 max, OutOfRange rule)
{
    if (value.is_number_float())
        return checkedInteger(std::round(value.get<double>()), min, max, rule);
    return jsonInteger(value, min, max, rule);
}
