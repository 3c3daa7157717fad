/*
 * Checks the conversion of JSON numbers and doubles to bounded integers. A table runs each JSON
 * text through both out-of-range rules, refuse and clamp; separate tests then cover non-finite
 * values, bounds a double cannot hold, the limits of target types, and rounding instead of
 * truncation.
 */
#include "core/common/json_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the table: a JSON text, the inclusive range it is checked against, and the result
// expected under each rule. An empty result means that no integer is returned.
struct JsonIntegerCase {
    const char *name;
    const char *json; // parsed with parseJson, as every outside input is
    qint64 min;
    qint64 max;
    std::optional<qint64> refused; // the result under OutOfRange::refuse
    std::optional<qint64> clamped; // the result under OutOfRange::clamp
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// JsonIntegerCase; a failing row then prints its name instead of its raw bytes.
void PrintTo(const JsonIntegerCase &row, std::ostream *out) { *out << row.name; }

constexpr qint64 jsonNumberInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 jsonNumberInt64Min = std::numeric_limits<qint64>::min();

class JsonIntegerTable : public ::testing::TestWithParam<JsonIntegerCase> {};

} // namespace

TEST_P(JsonIntegerTable, ChecksFinitenessAndRangeAndSaysWhatHappensToTheRest)
{
    const JsonIntegerCase &row = GetParam();
    const Json value = parseJson(std::string_view(row.json));
    EXPECT_EQ(jsonInteger(value, row.min, row.max, OutOfRange::refuse), row.refused);
    EXPECT_EQ(jsonInteger(value, row.min, row.max, OutOfRange::clamp), row.clamped);
}

// Reals are truncated before the range check: 99.9 gives 99 and -0.9 gives 0, but 101.5 gives 101,
// which is past 100. Clamping applies to numbers only, so text, null, booleans and objects give
// nothing under either rule. 2^63 as a real is one past the largest qint64, while -2^63 is exactly
// the smallest. The integer one below that does not fit 64 bits, is read as a real and rounds to
// -2^63, so even refuse accepts it.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonIntegerTable,
    ::testing::Values(
        JsonIntegerCase{"integerInside", "42", 0, 100, 42, 42},
        JsonIntegerCase{"largestValid", "100", 0, 100, 100, 100},
        JsonIntegerCase{"onePastLargest", "101", 0, 100, std::nullopt, 100},
        JsonIntegerCase{"smallestValid", "0", 0, 100, 0, 0},
        JsonIntegerCase{"negative", "-1", 0, 100, std::nullopt, 0},
        JsonIntegerCase{"realTruncatedTowardZero", "99.9", 0, 100, 99, 99},
        JsonIntegerCase{"negativeRealTruncatedTowardZero", "-0.9", 0, 100, 0, 0},
        JsonIntegerCase{"realOnePastLargest", "101.5", 0, 100, std::nullopt, 100},
        JsonIntegerCase{"hugeExponent", "1e300", 0, 100, std::nullopt, 100},
        JsonIntegerCase{"hugeNegativeExponent", "-1e300", 0, 100, std::nullopt, 0},
        JsonIntegerCase{"tinyExponent", "1e-300", 0, 100, 0, 0},
        JsonIntegerCase{"realAt2Pow63", "9223372036854775808.0", jsonNumberInt64Min, jsonNumberInt64Max, std::nullopt, jsonNumberInt64Max},
        JsonIntegerCase{"realAtMinus2Pow63", "-9223372036854775808.0", jsonNumberInt64Min, jsonNumberInt64Max, jsonNumberInt64Min, jsonNumberInt64Min},
        JsonIntegerCase{"jsonNumberInt64Max", "9223372036854775807", jsonNumberInt64Min, jsonNumberInt64Max, jsonNumberInt64Max, jsonNumberInt64Max},
        JsonIntegerCase{"unsignedPastInt64", "9223372036854775808", jsonNumberInt64Min, jsonNumberInt64Max, std::nullopt, jsonNumberInt64Max},
        JsonIntegerCase{"ujsonNumberInt64Max", "18446744073709551615", 0, 100, std::nullopt, 100},
        JsonIntegerCase{"unsignedAboveANegativeRange", "5", -10, -1, std::nullopt, -1},
        JsonIntegerCase{"belowInt64AsReal", "-9223372036854775809", jsonNumberInt64Min, jsonNumberInt64Max, jsonNumberInt64Min, jsonNumberInt64Min},
        JsonIntegerCase{"text", R"("42")", 0, 100, std::nullopt, std::nullopt},
        JsonIntegerCase{"textWithTrailingNewline", R"("42\n")", 0, 100, std::nullopt, std::nullopt},
        JsonIntegerCase{"null", "null", 0, 100, std::nullopt, std::nullopt},
        JsonIntegerCase{"boolean", "true", 0, 100, std::nullopt, std::nullopt},
        JsonIntegerCase{"object", "{}", 0, 100, std::nullopt, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(CheckedInteger, RefusesWhatIsNotFiniteUnderEitherRule)
{
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(checkedInteger(value, 0, 100, OutOfRange::refuse), std::nullopt) << value;
        EXPECT_EQ(checkedInteger(value, 0, 100, OutOfRange::clamp), std::nullopt) << value;
        // Built directly from the double, because JSON text has no spelling for NaN or infinity.
        EXPECT_EQ(jsonInteger(Json(value), 0, 100, OutOfRange::clamp), std::nullopt) << value;
    }
}

TEST(CheckedInteger, KeepsBoundsThatARealCannotHoldExactly)
{
    // 2^53 + 3 is not a real; its nearest real (2^53 + 4) lies above it.
    constexpr qint64 max = (qint64(1) << 53) + 3;
    // The value is one above max, yet comparing it with max converted to double would find them
    // equal and let it through.
    EXPECT_EQ(checkedInteger(double(qint64(1) << 53) + 4.0, 0, max, OutOfRange::refuse), std::nullopt);
    EXPECT_EQ(checkedInteger(double(qint64(1) << 53) + 4.0, 0, max, OutOfRange::clamp), max);
    EXPECT_EQ(checkedInteger(double(qint64(1) << 53), 0, max, OutOfRange::refuse), qint64(1) << 53);
}

TEST(JsonIntegerAs, UsesTheWholeRangeOfTheTargetType)
{
    EXPECT_EQ(jsonIntegerAs<int>(parseJson(std::string_view("2147483647")), OutOfRange::refuse), 2147483647);
    EXPECT_EQ(jsonIntegerAs<int>(parseJson(std::string_view("2147483648")), OutOfRange::refuse), std::nullopt);
    // This is 2^32 + 30: narrowing to int before the range check would give 30 instead of the
    // largest int.
    EXPECT_EQ(jsonIntegerAs<int>(parseJson(std::string_view("4294967326")), OutOfRange::clamp), 2147483647);
    EXPECT_EQ(jsonIntegerAs<int>(parseJson(std::string_view("-1e300")), OutOfRange::clamp), -2147483648);
    // For quint64 the upper limit is that of qint64, so the largest unsigned value is clamped to
    // 2^63 - 1.
    EXPECT_EQ(jsonIntegerAs<quint64>(parseJson(std::string_view("18446744073709551615")), OutOfRange::clamp),
              quint64(jsonNumberInt64Max));
    EXPECT_EQ(jsonIntegerAs<quint16>(parseJson(std::string_view("-1")), OutOfRange::refuse), std::nullopt);
}

TEST(JsonRoundedInteger, RoundsRealsHalfAwayFromZeroAndChecksTheRange)
{
    const auto rounded = [](const char *text) {
        return jsonRoundedInteger(parseJson(std::string_view(text)), -100, 100, OutOfRange::refuse);
    };
    EXPECT_EQ(rounded("2.5"), 3);
    EXPECT_EQ(rounded("-2.5"), -3);
    EXPECT_EQ(rounded("2.49"), 2);
    EXPECT_EQ(rounded("100"), 100);
    EXPECT_EQ(rounded("100.4"), 100);
    // Rounding comes before the range check: 100.4 becomes 100 and passes, 100.5 becomes 101 and
    // is refused.
    EXPECT_EQ(rounded("100.5"), std::nullopt);
    EXPECT_EQ(rounded("1e300"), std::nullopt);
    EXPECT_EQ(rounded("\"5\""), std::nullopt);
    EXPECT_EQ(jsonRoundedInteger(parseJson(std::string_view("-1e300")), -100, 100, OutOfRange::clamp), -100);
}
