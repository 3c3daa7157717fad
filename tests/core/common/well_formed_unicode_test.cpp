/*
 * Checks the repair of UTF-16 text and of JSON holding such text. Surrogates without a partner
 * become U+FFFD, while proper pairs and all other units stay as they are. The string cases are
 * built from single code units, and the JSON case from raw bytes, since each form needs its own
 * way to carry broken text. Sound text comes back without a copy.
 */
#include "core/common/well_formed_unicode.h"

#include <gtest/gtest.h>

namespace {

struct RepairCase {
    const char *name;
    QList<char16_t> input;
    QList<char16_t> expected;
};

void PrintTo(const RepairCase &value, std::ostream *out) { *out << value.name; }

// Builds the string unit by unit, so lone surrogates get in unchanged; a conversion from UTF-8
// could replace them before the repair ran.
QString units(const QList<char16_t> &list)
{
    QString text;
    for (const char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

// Together these two units encode U+1F600; either one alone is malformed.
constexpr char16_t high = 0xD83D;
constexpr char16_t low = 0xDE00;
constexpr char16_t fffd = 0xFFFD;

} // namespace

class UnicodeRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(UnicodeRepair, ReplacesOnlyUnpairedSurrogates)
{
    EXPECT_EQ(ensureWellFormedUnicode(units(GetParam().input)), units(GetParam().expected));
}

// A high surrogate pairs only with a low one directly after it. In high, high, low the first is
// therefore replaced and the other two are kept, while low, high has the wrong order and both are
// replaced. Each lone unit gives one U+FFFD, so the length stays the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeRepair,
    ::testing::Values(RepairCase{"pairKept", {u'a', high, low}, {u'a', high, low}},
                      RepairCase{"loneHighAtEnd", {u'a', high}, {u'a', fffd}},
                      RepairCase{"loneLowAtStart", {low, u'b'}, {fffd, u'b'}},
                      RepairCase{"highThenLetter", {high, u'x'}, {fffd, u'x'}},
                      RepairCase{"twoHighsThenLow", {high, high, low}, {fffd, high, low}},
                      RepairCase{"lowThenHigh", {low, high}, {fffd, fffd}},
                      RepairCase{"empty", {}, {}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(UnicodeRepair, WellFormedTextComesBackAsTheSameObject)
{
    const QString text = QStringLiteral("fine \U0001F600 text");
    // QString shares its buffer between copies, so equal data pointers prove that nothing was
    // copied or detached.
    EXPECT_EQ(ensureWellFormedUnicode(text).constData(), text.constData());
    const QString broken = QStringLiteral("a") + QChar(high);
    EXPECT_NE(ensureWellFormedUnicode(broken).constData(), broken.constData());
    EXPECT_EQ(broken.size(), 2) << "the input is left as it was";
    EXPECT_EQ(broken.at(1), QChar(high));
}

TEST(JsonUnicodeRepair, RepairsKeysAndStringsThroughListsAndMapsOnly)
{
    // In UTF-8 JSON a lone surrogate can only arrive as invalid bytes.
    const std::string loneHigh = "\xED\xA0\xBD";
    // The three bytes are what 0xD83D would be in UTF-8 form. They sit in a key and in a list
    // inside the object, so the repair has to rebuild keys and go down into nested values.
    const Json value{{"k" + loneHigh, Json::array({"v" + loneHigh, 5, 1.5, true, nullptr})}, {"ok", "fine"}};
    const Json repaired = ensureWellFormedJsonUnicode(value);
    ASSERT_TRUE(repaired.is_object());
    const auto first = repaired.begin();
    EXPECT_FALSE(fromJsonString(first.key()).contains(QChar(high)));
    // Only the start is compared, which leaves open how many U+FFFD the three invalid bytes turn
    // into.
    EXPECT_TRUE(fromJsonString(first.key()).startsWith(QStringLiteral("k\uFFFD")));
    const Json &list = first.value();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(jsonStringValue(list[0]).startsWith(QStringLiteral("v\uFFFD")));
    EXPECT_EQ(list[1], 5);
    // Comparing with 5 would also hold for 5.0, so the number's type is checked separately.
    EXPECT_TRUE(list[1].is_number_integer());
    EXPECT_EQ(list[2], 1.5);
    EXPECT_EQ(list[3], true);
    EXPECT_TRUE(list[4].is_null());
    EXPECT_EQ(repaired["ok"], "fine");
    EXPECT_EQ(std::next(repaired.begin()).key(), "ok") << "key order is kept";
}
