#pragma once

#include "core/common/json.h"

#include <QtGlobal>

#include <limits>
#include <optional>
#include <utility>

// Numbers from outside input (network answers, files on disk) become integers
// only through these functions. Casting a real that is not finite or does not
// fit the target type is undefined behaviour, and narrowing a wide integer
// silently changes its value; both happen with one hostile field ("1e300").
//
// Every call names what happens to a value outside the range it accepts.
enum class OutOfRange {
    refuse, // no value: the reader treats the field as unusable
    clamp,  // the nearest bound of the range
};

// The integer a real stands for, truncated toward zero, when it lies within
// [min, max]; otherwise as `rule` says. A value that is not finite (NaN, an
// infinity) is always refused, whatever the rule.
std::optional<qint64> checkedInteger(double value, qint64 min, qint64 max, OutOfRange rule);

// The integer of a JSON number: an integer as it is, a real truncated toward
// zero, then checked against [min, max] as `rule` says. Anything that is not
// a JSON number (text, null, a boolean) gives nothing.
std::optional<qint64> jsonInteger(const Json &value, qint64 min, qint64 max, OutOfRange rule);

// The same, with a real rounded to the nearest integer (halves away from
// zero) instead of truncated.
std::optional<qint64> jsonRoundedInteger(const Json &value, qint64 min, qint64 max, OutOfRange rule);

// The same within the whole range of the integer type T.
template<typename T>
std::optional<T> jsonIntegerAs(const Json &value, OutOfRange rule)
{
    static_assert(std::numeric_limits<T>::is_integer && sizeof(T) <= sizeof(qint64));
    constexpr qint64 max = std::cmp_greater(std::numeric_limits<T>::max(), std::numeric_limits<qint64>::max())
                               ? std::numeric_limits<qint64>::max()
                               : qint64(std::numeric_limits<T>::max());
    const std::optional<qint64> number = jsonInteger(value, qint64(std::numeric_limits<T>::min()), max, rule);
    if (!number)
        return std::nullopt;
    return static_cast<T>(*number);
}
