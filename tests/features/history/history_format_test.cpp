/*
 * Checks the text shown for history rows and stream markers: local times and dates, ranges,
 * durations, grouped counts, offsets and watch links. The inputs are absolute instants or plain
 * numbers, while clock and date text depends on the process's time zone, so tests that format an
 * instant as a clock or date first pin TZ with a scoped guard and keep it alive until their last
 * expectation. Parameterized suites pair an input with its expected text, and wording that depends
 * on language comes from a TableTexts passed into the formatter.
 */
#include "features/history/presentation/history_format.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "support/table_texts.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <ctime>

using namespace std::chrono_literals;

namespace {

// Sets the process's local time zone for one test and restores it after.
class LocalZone {
public:
    // Both members are read before TZ is replaced in the body. The flag is needed because qgetenv
    // gives the same empty array for an unset variable and for one set to nothing.
    explicit LocalZone(const char *zone) : _previous(qgetenv("TZ")), _hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone rules, so it must read TZ again before the next conversion
        // to local time.
        tzset();
    }
    ~LocalZone()
    {
        // An unset TZ has to be removed again: setting it to empty text would mean UTC on common C
        // libraries, not the system zone, for the tests that follow.
        if (_hadPrevious)
            qputenv("TZ", _previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _previous;
    bool _hadPrevious;
};

// The parse result is dereferenced without a check, so the text must be a valid ISO 8601 instant.
UtcTime utcAt(const char *iso) { return *UtcTime::parseIso8601(QString::fromLatin1(iso)); }

// The instant is written in UTC; the three texts are what a viewer in the given zone sees at that
// moment.
struct InstantCase {
    const char *zone;
    const char *instant;
    const char *time;
    const char *date;
    const char *clock;
};

class HistoryInstantFormatTest : public ::testing::TestWithParam<InstantCase> {};

TEST_P(HistoryInstantFormatTest, ShowsLocalTimeDateAndClock)
{
    const InstantCase &c = GetParam();
    // Must come before the formatting calls and live as long as they do, since they take the zone
    // from the process and not from an argument.
    const LocalZone zone(c.zone);
    const UtcTime instant = utcAt(c.instant);
    EXPECT_EQ(formatHistoryTime(instant), QString::fromUtf8(c.time));
    EXPECT_EQ(formatHistoryDate(TableTexts(), instant), QString::fromUtf8(c.date));
    EXPECT_EQ(formatStreamMarkerClock(instant), QString::fromUtf8(c.clock));
}

// Etc names carry an inverted sign, so Etc/GMT-1 is one hour ahead of UTC and 23:30 turns into
// 00:30. Seconds are cut, not rounded: 23:59:59.999 stays 23:59:59 instead of moving into the new
// year. Hours are padded to two digits, days are not.
INSTANTIATE_TEST_SUITE_P(
    Zones, HistoryInstantFormatTest,
    ::testing::Values(InstantCase{"UTC", "2025-03-05T09:05:07Z", "09:05", "5 Mar 2025", "09:05:07"},
                      InstantCase{"UTC", "2025-12-31T23:59:59.999Z", "23:59", "31 Dec 2025", "23:59:59"},
                      // UTC+1: the last half hour of the year is already the next year.
                      InstantCase{"Etc/GMT-1", "2024-12-31T23:30:00Z", "00:30", "1 Jan 2025", "00:30:00"},
                      // UTC-5 in winter: the previous day.
                      InstantCase{"America/New_York", "2025-01-10T03:15:00Z", "22:15", "9 Jan 2025", "22:15:00"},
                      // Summer time: UTC+2 in Berlin.
                      InstantCase{"Europe/Berlin", "2025-07-01T19:02:00Z", "21:02", "1 Jul 2025", "21:02:00"},
                      // Three letters for every month, September too.
                      InstantCase{"UTC", "2025-09-05T10:00:00Z", "10:00", "5 Sep 2025", "10:00:00"},
                      InstantCase{"UTC", "2025-06-30T10:00:00Z", "10:00", "30 Jun 2025", "10:00:00"}));

TEST(HistoryRangeFormatTest, RangeShowsTimesOrLiveAndNeverTheEndsDate)
{
    const LocalZone zone("UTC");
    const UtcTime start = utcAt("2025-03-05T19:02:00Z");
    const TableTexts english;
    EXPECT_EQ(formatHistoryRange(english, start, utcAt("2025-03-05T21:47:00Z")), QStringLiteral("19:02 \u2014 21:47"));
    // The end lies on the next day, but its text holds the time alone, so a range over midnight
    // ends on a clock reading earlier than its start.
    EXPECT_EQ(formatHistoryRange(english, start, utcAt("2025-03-06T01:10:00Z")), QStringLiteral("19:02 \u2014 01:10"));
    EXPECT_EQ(formatHistoryRange(english, start, std::nullopt), QStringLiteral("19:02 \u2014 LIVE"));
}

// Dates, durations and the open end read in the interface language: its
// month names, its order of day, month and year, and its units.
struct LanguageFormatCase {
    const char *language;
    const char *date;
    // Expected for a session of 30 seconds, which has no full minute yet.
    const char *shortDuration;
    // Expected for 19:02 to 21:07, that is 125 minutes or 2 hours and 5 minutes.
    const char *longDuration;
    const char *openRange;
};

class HistoryLanguageFormatTest : public ::testing::TestWithParam<LanguageFormatCase> {};

TEST_P(HistoryLanguageFormatTest, DatesDurationsAndTheOpenEndFollowTheLanguage)
{
    const LanguageFormatCase &c = GetParam();
    const LocalZone zone("UTC");
    const TableTexts texts{QString::fromLatin1(c.language)};
    const UtcTime start = utcAt("2026-12-18T19:02:00Z");
    EXPECT_EQ(formatHistoryDate(texts, start), QString::fromUtf8(c.date));
    // The last argument stands in for a missing end; with an end given it must not show, so empty
    // text is enough.
    EXPECT_EQ(formatHistoryDuration(texts, start, utcAt("2026-12-18T19:02:30Z"), QString()), QString::fromUtf8(c.shortDuration));
    EXPECT_EQ(formatHistoryDuration(texts, start, utcAt("2026-12-18T21:07:00Z"), QString()), QString::fromUtf8(c.longDuration));
    EXPECT_EQ(formatHistoryRange(texts, start, std::nullopt), QString::fromUtf8(c.openRange));
}

// The language code becomes the end of the test's name, so codes must be unique and use letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Languages, HistoryLanguageFormatTest,
    ::testing::Values(LanguageFormatCase{"en", "18 Dec 2026", "0m", "2h 5m", "19:02 \u2014 LIVE"},
                      LanguageFormatCase{"ru", "18 дек. 2026", "0 мин", "2 ч 5 мин", "19:02 \u2014 В ЭФИРЕ"},
                      LanguageFormatCase{"ja", "2026年12月18日", "0分", "2時間5分", "19:02 \u2014 ライブ"}),
    [](const ::testing::TestParamInfo<LanguageFormatCase> &row) { return std::string(row.param.language); });

// The length may be negative, which stands for an end before the start.
struct DurationCase {
    qint64 seconds;
    const char *text;
};

class HistoryDurationFormatTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(HistoryDurationFormatTest, DropsSecondsAndNeverRollsIntoDays)
{
    const UtcTime start = UtcTime::fromMicros(1'700'000'000'000'000);
    // The product needs 64 bits: 45 minutes are already 2,700,000,000 microseconds, more than a
    // signed 32-bit number holds.
    const UtcTime end = UtcTime::fromMicros(start.micros() + GetParam().seconds * 1'000'000);
    EXPECT_EQ(formatHistoryDuration(TableTexts(), start, end, QStringLiteral("Live now")),
              QString::fromLatin1(GetParam().text));
}

// Minutes are rounded down, so 3599 seconds give 59m and 7559 seconds give 2h 5m. Hours run on
// past a day, as 26h 3m shows, and -90 seconds are held at 0m.
INSTANTIATE_TEST_SUITE_P(Durations, HistoryDurationFormatTest,
                         ::testing::Values(DurationCase{0, "0m"}, DurationCase{45 * 60, "45m"},
                                           DurationCase{59 * 60 + 59, "59m"}, DurationCase{3600, "1h 0m"},
                                           DurationCase{2 * 3600 + 5 * 60 + 59, "2h 5m"},
                                           DurationCase{26 * 3600 + 3 * 60, "26h 3m"}, DurationCase{-90, "0m"}));

TEST(HistoryDurationFormatTest, OpenSessionShowsTheLiveText)
{
    // With no end the given text comes back as it is, and no length is worked out from the start.
    EXPECT_EQ(formatHistoryDuration(TableTexts(), UtcTime::fromMicros(0), std::nullopt, QStringLiteral("Live now")),
              QStringLiteral("Live now"));
}

TEST(HistoryNumberFormatTest, GroupsDigitsInThrees)
{
    // Groups are counted from the right: 12345 splits into 12 and 345, while 999 and 100000 check
    // that no separator lands in front of the first digit.
    const std::vector<std::pair<qint64, const char *>> cases{
        {0, "0"},           {999, "999"},           {1000, "1 000"},          {12345, "12 345"},
        {100000, "100 000"}, {1234567, "1 234 567"}, {999999999, "999 999 999"}};
    for (const auto &[count, text] : cases)
        EXPECT_EQ(formatHistoryNumber(count), QString::fromLatin1(text)) << count;
}

TEST(StreamMarkerFormatTest, OffsetsAndAdjustments)
{
    // 3723.9 seconds are 1 hour, 2 minutes and 3 seconds with the fraction dropped. A negative
    // offset is held at zero, and the hours may grow to three digits.
    const std::vector<std::pair<std::chrono::microseconds, const char *>> offsets{
        {0s, "00:00:00"},
        {3723s + 900ms, "01:02:03"},
        {100h, "100:00:00"},
        {-5s, "00:00:00"},
    };
    for (const auto &[offset, text] : offsets)
        EXPECT_EQ(formatStreamMarkerOffset(offset), QString::fromLatin1(text)) << offset.count();

    // The sign follows the whole seconds, so half a second still counts as none and shows
    // plus-minus. Negative values use the minus sign U+2212, not a hyphen: -65 seconds give it
    // followed by 01:05.
    const std::vector<std::pair<std::chrono::microseconds, QString>> adjustments{
        {0s, QStringLiteral("\u00B100:00")},       {500ms, QStringLiteral("\u00B100:00")},
        {7s, QStringLiteral("+00:07")},             {-45s, QStringLiteral("\u221200:45")},
        {-65s, QStringLiteral("\u221201:05")},      {600s, QStringLiteral("+10:00")},
    };
    for (const auto &[adjustment, text] : adjustments)
        EXPECT_EQ(formatStreamMarkerAdjustment(adjustment), text) << adjustment.count();
}

TEST(StreamMarkerFormatTest, WatchLinkIsHttpsWithTheVideoAndWholeSeconds)
{
    // Spaces around the id are dropped and the time is cut to whole seconds, 3723.9 becoming 3723.
    const QUrl url = streamMarkerYouTubeWatchUrl(QStringLiteral("  abc123  "), 3723s + 900ms);
    EXPECT_EQ(url.toString(), QStringLiteral("https://www.youtube.com/watch?v=abc123&t=3723s"));
    const QUrl negative = streamMarkerYouTubeWatchUrl(QStringLiteral("abc"), -10s);
    EXPECT_EQ(QUrlQuery(negative).queryItemValue(QStringLiteral("t")), QStringLiteral("0s"));
    // An id cannot add a parameter or a fragment of its own.
    const QUrl hostile = streamMarkerYouTubeWatchUrl(QStringLiteral("a&t=1s#x"), 5s);
    const QUrlQuery query(hostile);
    // Asks for all values of the parameter, because a raw ampersand in the id would leave both 1s
    // and 5s in the query.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("t")), QStringList{QStringLiteral("5s")});
    EXPECT_FALSE(hostile.hasFragment());
    EXPECT_EQ(hostile.scheme(), QStringLiteral("https"));
}

} // namespace
