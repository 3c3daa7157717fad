/*
 * Checks the conversion between ISO 8601 text and a signed 64-bit count of microseconds since 1970
 * in UTC. One table feeds the parser with accepted and refused texts, and a second sends extreme
 * instants through both the formatter and the parser. Reading and writing have to agree, since
 * text from toIso8601() must parse back to an equal instant. Texts that are no date-time, or that
 * lie outside the 64-bit range, give an empty optional.
 */
#include "core/common/utc_time.h"

#include <gtest/gtest.h>

#include <limits>

struct ParseCase {
    const char *name;
    const char *text;
    std::int64_t micros; // -1: not a date-time
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
inline void PrintTo(const ParseCase &value, std::ostream *out) { *out << value.name; }

class UtcTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UtcTimeParse, ReadsIso8601)
{
    const auto parsed = UtcTime::parseIso8601(QString::fromLatin1(GetParam().text));
    // A negative count marks a refusal, so this table can't hold an instant before 1970; the far
    // instants and the formatting test cover those.
    if (GetParam().micros < 0) {
        EXPECT_FALSE(parsed.has_value());
    } else {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->micros(), GetParam().micros);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UtcTimeParse,
    ::testing::Values(
        ParseCase{"epoch", "1970-01-01T00:00:00Z", 0},
        ParseCase{"nanosecondsTruncated", "2024-05-01T12:30:45.123456789Z", 1714566645123456},
        ParseCase{"millis", "2024-05-01T12:30:45.123Z", 1714566645123000},
        ParseCase{"offsetToUtc", "2024-05-01T14:30:45+02:00", 1714566645000000},
        ParseCase{"compactOffset", "2024-05-01T07:30:45-0500", 1714566645000000},
        ParseCase{"noOffsetIsUtc", "2024-05-01T12:30:45", 1714566645000000},
        ParseCase{"dateOnly", "2024-05-01", 1714521600000000},
        ParseCase{"spaceSeparator", "2024-05-01 12:30:45Z", 1714566645000000},
        ParseCase{"badMonth", "2024-13-01T00:00:00Z", -1},
        ParseCase{"badDay", "2023-02-29T00:00:00Z", -1},
        ParseCase{"garbage", "yesterday", -1},
        ParseCase{"empty", "", -1}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(UtcTime, FormatsMillisecondsAlwaysAndMicrosecondsWhenPresent)
{
    EXPECT_EQ(UtcTime::fromMicros(0).toIso8601(), QStringLiteral("1970-01-01T00:00:00.000Z"));
    EXPECT_EQ(UtcTime::fromMicros(1714566645123000).toIso8601(), QStringLiteral("2024-05-01T12:30:45.123Z"));
    EXPECT_EQ(UtcTime::fromMicros(1714566645123456).toIso8601(),
              QStringLiteral("2024-05-01T12:30:45.123456Z"));
    // One microsecond before the epoch belongs to the previous second, so the split into seconds
    // and fraction must round down, not towards zero.
    EXPECT_EQ(UtcTime::fromMicros(-1).toIso8601(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
}

TEST(UtcTime, RoundTripsMicroseconds)
{
    // Seven microseconds need their leading zeros: the fraction is .000007, and without the
    // padding it would read back as .7.
    const auto time = UtcTime::fromMicros(1714566645000007);
    EXPECT_EQ(UtcTime::parseIso8601(time.toIso8601()), time);
}

// Far instants: the years are read and written in full, never narrowed to
// 16 bits, and a year beyond what the microsecond count holds is refused.
struct FarInstant {
    const char *name;
    const char *text;
    std::int64_t micros;
};

class UtcTimeFarInstants : public ::testing::TestWithParam<FarInstant> {};

TEST_P(UtcTimeFarInstants, RoundTrip)
{
    const auto time = UtcTime::fromMicros(GetParam().micros);
    EXPECT_EQ(time.toIso8601(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(UtcTime::parseIso8601(QString::fromUtf8(GetParam().text)), time);
}

// Years outside four digits carry a sign and six digits. Year 0 exists in this count, so the
// microsecond before 0000-01-01 falls in year -000001. The last two rows are the ends of the
// 64-bit range, where a careless multiplication or negation would overflow.
INSTANTIATE_TEST_SUITE_P(
    Years, UtcTimeFarInstants,
    ::testing::Values(FarInstant{"year40000", "+040000-01-01T00:00:00.000Z", 1200110860800000000},
                      FarInstant{"year10000", "+010000-01-01T00:00:00.000Z", 253402300800000000},
                      FarInstant{"yearMinus1", "-000001-12-31T23:59:59.999999Z", -62167219200000001},
                      FarInstant{"latest", "+294247-01-10T04:00:54.775807Z", std::numeric_limits<std::int64_t>::max()},
                      FarInstant{"earliest", "-290308-12-21T19:59:05.224192Z", std::numeric_limits<std::int64_t>::min()}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(UtcTime, RefusesYearsItCannotHold)
{
    // This is one microsecond past the latest instant in the table above, so the limit is checked
    // to the last digit.
    EXPECT_FALSE(UtcTime::parseIso8601(QStringLiteral("+294247-01-10T04:00:54.775808Z")));
    EXPECT_FALSE(UtcTime::parseIso8601(QStringLiteral("+999999-01-01T00:00:00Z")));
    EXPECT_FALSE(UtcTime::parseIso8601(QStringLiteral("-999999-01-01T00:00:00Z")));
    // Year 40000 divides by 400 and is a leap year: 29 February exists and 30 February does not,
    // also in the signed form.
    EXPECT_FALSE(UtcTime::parseIso8601(QStringLiteral("+040000-02-30T00:00:00Z")));
    EXPECT_TRUE(UtcTime::parseIso8601(QStringLiteral("+040000-02-29T00:00:00Z")));
}
