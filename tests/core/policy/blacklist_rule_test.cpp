/*
 * Tests how a blacklist entry is cleaned up, split into terms and matched against a chat message.
 * normalize() returns the stored form or throws a FormatException with a text for the user;
 * parse() turns an entry into terms plus a prefix flag, and matchesTerms() looks for them in the
 * message's tokens. Two tables cover refusals and matches, and the last test fixes which
 * characters form a term.
 */
#include "core/policy/domain/blacklist_rule.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

namespace {

struct NormalizeCase {
    const char *name;
    QString input;
    QString expected; // the normalized entry, or the error message
    bool fails;
};

class BlacklistNormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(BlacklistNormalizeTest, NormalizesOrRefuses)
{
    const NormalizeCase &c = GetParam();
    if (!c.fails) {
        // Compared as std::string so that googletest prints a mismatch as readable text.
        EXPECT_EQ(BlacklistRule::normalize(c.input).toStdString(), c.expected.toStdString());
        return;
    }
    try {
        BlacklistRule::normalize(c.input);
        FAIL() << "accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message().toStdString(), c.expected.toStdString());
    }
}

// The same text serves both ends of the range, so an entry of blanks, which is empty after
// trimming, gets it too.
const QString tooLong = QStringLiteral("Blacklist entries must contain 1-100 characters.");
const QString badStar = QStringLiteral("Use * only once, at the end of a blacklist entry.");
const QString noWord = QStringLiteral("Blacklist entries must contain at least one letter or number.");

// Length is measured after blanks are collapsed: 60 letters, 50 spaces and b are 111 characters as
// typed but 62 once normalized, and pass. Exactly 100 is accepted and 101 refused. A lone star
// stands at the end as required and fails for lack of a letter or number instead.
INSTANTIATE_TEST_SUITE_P(
    Entries, BlacklistNormalizeTest,
    ::testing::Values(
        NormalizeCase{"CollapsesAndLowers", QStringLiteral("  Bad   Word * "), QStringLiteral("bad word*"), false},
        NormalizeCase{"TabsAndUnicodeSpaces", QStringLiteral("Hello\t\u3000World"), QStringLiteral("hello world"),
                      false},
        NormalizeCase{"Empty", QStringLiteral("   "), tooLong, true},
        NormalizeCase{"HundredUnits", QString(100, QLatin1Char('a')), QString(100, QLatin1Char('a')), false},
        NormalizeCase{"HundredAndOneUnits", QString(101, QLatin1Char('a')), tooLong, true},
        NormalizeCase{"LongOnlyBecauseOfBlankRuns", QString(60, QLatin1Char('a')) + QString(50, QLatin1Char(' '))
                                                        + QStringLiteral("b"),
                      QString(60, QLatin1Char('a')) + QStringLiteral(" b"), false},
        NormalizeCase{"LoneStar", QStringLiteral("*"), noWord, true},
        NormalizeCase{"OnlyPunctuation", QStringLiteral("?!..."), noWord, true},
        NormalizeCase{"OnlyEmoji", QStringLiteral("\U0001F600"), noWord, true},
        NormalizeCase{"StarInTheMiddle", QStringLiteral("a*b"), badStar, true},
        NormalizeCase{"TwoStars", QStringLiteral("ab**"), badStar, true}),
    [](const auto &row) { return std::string(row.param.name); });

struct MatchCase {
    const char *name;
    QString entry;
    QString message;
    bool matches;
};

class BlacklistMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(BlacklistMatchTest, MatchesWholeTerms)
{
    const MatchCase &c = GetParam();
    // Both sides are split into lower-case terms first, so case, punctuation and repeated blanks
    // play no part in the comparison.
    EXPECT_EQ(BlacklistRule::parse(c.entry).matchesTerms(BlacklistRule::tokenizeMessage(c.message)), c.matches);
}

// Terms must follow each other directly: hello world is found in well, hello, world but not in
// hello, big, world. A star lets a term be longer than the entry but still fixes its start, so
// lol* takes lololol and not xlol. An apostrophe or emoji separates terms, which is why don't
// matches the entry don t.
INSTANTIATE_TEST_SUITE_P(
    Messages, BlacklistMatchTest,
    ::testing::Values(MatchCase{"Phrase", QStringLiteral("Hello   World"), QStringLiteral("well, HELLO world!"), true},
                      MatchCase{"PhraseWithAWordBetween", QStringLiteral("hello world"),
                                QStringLiteral("hello big world"), false},
                      MatchCase{"PrefixRepeated", QStringLiteral("lol*"), QStringLiteral("LOLOLOL"), true},
                      MatchCase{"PrefixExact", QStringLiteral("lol*"), QStringLiteral("lol"), true},
                      MatchCase{"PrefixInsideAWord", QStringLiteral("lol*"), QStringLiteral("xlol"), false},
                      MatchCase{"WordInsideAWord", QStringLiteral("bad"), QStringLiteral("badge"), false},
                      MatchCase{"PrefixOfAWord", QStringLiteral("bad*"), QStringLiteral("badge"), true},
                      MatchCase{"OnlyEmoji", QStringLiteral("lol"), QStringLiteral("\U0001F600\U0001F602"), false},
                      MatchCase{"AccentedUpperCase", QStringLiteral("été"), QStringLiteral("ÉTÉ chaud"), true},
                      MatchCase{"Cyrillic", QStringLiteral("плохо*"), QStringLiteral("Очень ПЛОХОЕ слово"), true},
                      MatchCase{"ApostropheSplits", QStringLiteral("don t"), QStringLiteral("I don't know"), true},
                      MatchCase{"EmojiSplits", QStringLiteral("a b"), QStringLiteral("a\U0001F600b"), true}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(BlacklistRule, WordTermsFollowTheScriptRanges)
{
    EXPECT_EQ(BlacklistRule::wordTerms(QStringLiteral("a+b_c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A combining mark continues a term but does not start one.
    EXPECT_EQ(BlacklistRule::wordTerms(QStringLiteral("e\u0301t\u0301 \u0301x")),
              (QStringList{QStringLiteral("e\u0301t\u0301"), QStringLiteral("x")}));
    // The full-width letters are outside the accepted ranges and act as a separator, while the
    // full-width digits form a term of their own.
    EXPECT_EQ(BlacklistRule::wordTerms(QStringLiteral("日本語ＡＢ１２")),
              (QStringList{QStringLiteral("日本語"), QStringLiteral("１２")}));
    const BlacklistRule rule = BlacklistRule::parse(QStringLiteral("Bad Word *"));
    EXPECT_EQ(rule.entry(), QStringLiteral("bad word*"));
    // The star stays in the entry but not in the terms; isPrefix() carries its meaning from here
    // on.
    EXPECT_EQ(rule.terms(), (QStringList{QStringLiteral("bad"), QStringLiteral("word")}));
    EXPECT_TRUE(rule.isPrefix());
}

} // namespace
