/*
 * Guards the English texts against being missing, blank, cut off in mid-sentence or misspelt.
 * danglingEnd() decides whether a text stops on a word that needs another after it, and a table of
 * samples proves that rule before it is used on the real texts. keysUsedByTheCode() collects the
 * keys from the program's sources, which must therefore be present at LUMORA_SOURCE_DIR when the
 * test runs. The loaded table is then checked from both sides: the keys found in the code must
 * have a text, and the stored texts must be whole.
 */
#include "ui/localization/lumora_localization.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Words a shown text never ends on: articles and conjunctions anywhere,
// prepositions unless the text closes as a sentence ("…listening to.").
const QSet<QString> &articlesAndConjunctions()
{
    // Entries must be in lower case, since the word looked up here has been lowered first.
    static const QSet<QString> words{"a",  "an",   "the",  "and",   "or",     "but",   "nor",     "if",
                                     "when", "while", "because", "unless", "until", "whether", "that", "your",
                                     "our",  "their", "its",  "my"};
    return words;
}

const QSet<QString> &prepositions()
{
    static const QSet<QString> words{"to",   "of",   "for",  "from", "with",  "at",     "into", "onto",
                                     "about", "than", "via",  "per",  "in",    "on",     "by",   "before",
                                     "after", "during", "without", "within", "between", "through", "over", "under"};
    return words;
}

// The dangling last word of `text`, or nothing when it ends as a whole text.
std::optional<QString> danglingEnd(const QString &text)
{
    // Closing marks are stripped so that the last word can be found, which is why the sentence
    // ending is noted from the unstripped text.
    static const QRegularExpression trailing(QStringLiteral("[\\s.,:;!?\u2026]+$"));
    // Hyphens and apostrophes belong to the word: "Built-in" ends on "built-in", which is in
    // neither list, rather than on "in".
    static const QRegularExpression lastWord(QStringLiteral("([A-Za-z'-]+)$"));
    const QString trimmed = text.trimmed();
    const bool closesSentence = trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('?'))
                                || trimmed.endsWith(QLatin1Char('!')) || trimmed.endsWith(QChar(0x2026));
    const QString body = QString(trimmed).remove(trailing);
    const QRegularExpressionMatch match = lastWord.match(body);
    // A text ending in a digit, a bracket or a placeholder such as "{count}" has no last word here
    // and passes as whole.
    if (!match.hasMatch())
        return std::nullopt;
    const QString word = match.captured(1).toLower();
    // "Sign in", "Signing you in", "Always on": particles of a verb, not prepositions.
    static const QRegularExpression particle(
        QStringLiteral("\\b(sign|signed|signing|you|log|logged|opt|zoom|turn|turned|always|check|plug|plugged)\\s+(in|on)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Tested before punctuation is considered, so "Could not open this track in the." is caught in
    // spite of its full stop.
    if (articlesAndConjunctions().contains(word))
        return word;
    // A lone word ("ON" beside a switch) is a label, not a cut sentence.
    const bool loneWord = body == match.captured(1);
    // "Depends on" fails all three excuses: no closing mark, more than one word, and "depends" is
    // not among the verbs. "Always on" is let through by the verb pattern, "ON" as a lone word.
    if (prepositions().contains(word) && !closesSentence && !loneWord && !particle.match(body).hasMatch())
        return word;
    return std::nullopt;
}

TEST(EnglishTexts, TheCheckFindsCutSentencesAndLetsWholeOnesPass)
{
    struct Row {
        const char *text;
        bool dangling;
    };
    const Row rows[] = {
        {"Messages matching these rules are excluded from", true},
        {"This stream marker will be removed from", true},
        {"Could not open this track in the", true},
        {"Could not open this track in the.", true},
        {"Sign in to your Lumora account to", true},
        {"I agree to the", true},
        {"Choose the voice of the summary and", true},
        {"Sign in", false},
        {"Signing you in", false},
        {"Always on", false},
        {"ON", false},
        {"Depends on", true},
        {"Built-in", false},
        {"This is the stream Lumora is currently listening to.", false},
        {"What is this note about?", false},
        {"No events yet", false},
        {"Sign in to your Lumora account to use Standard TTS.", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(danglingEnd(QString::fromUtf8(row.text)).has_value(), row.dangling) << row.text;
}

// Every "ui." key the program's sources name.
QSet<QString> keysUsedByTheCode()
{
    // Finds keys written whole between quotes. A key put together from pieces at run time is not
    // seen, nor checked as used.
    static const QRegularExpression key(QStringLiteral("\"(ui\\.[A-Za-z0-9_]+)\""));
    QSet<QString> keys;
    QDirIterator files(QStringLiteral(LUMORA_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // An unreadable file is passed over quietly; the least number of keys asserted in the test
        // below catches a scan that found too little.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto matches = key.globalMatch(source); matches.hasNext();)
            keys.insert(matches.next().captured(1));
    }
    return keys;
}

TEST(EnglishTexts, EveryTextTheCodeUsesIsThereAndWhole)
{
    const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
    // The floors on both counts keep the loops from passing on an empty table or an empty folder.
    ASSERT_GT(english.size(), 1000);
    const QSet<QString> used = keysUsedByTheCode();
    ASSERT_GT(used.size(), 300) << "the source folder was not found: " << LUMORA_SOURCE_DIR;
    for (const QString &key : used) {
        const auto text = english.constFind(key);
        // Must stop the test, because the next line reads through the iterator.
        ASSERT_NE(text, english.constEnd()) << key.toStdString() << " has no English text";
        EXPECT_FALSE(text->trimmed().isEmpty()) << key.toStdString();
    }
    // Texts not yet on a screen are held to the same rule, so none ships cut.
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
        const std::optional<QString> word = danglingEnd(it.value());
        EXPECT_FALSE(word.has_value()) << it.key().toStdString() << " = \"" << it.value().toStdString()
                                       << "\" ends on \"" << word.value_or(QString()).toStdString() << '"';
    }
}

TEST(EnglishTexts, NamesAndLabelsKeepTheirSpelling)
{
    const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
    // Odd capitals in a key do no harm, as in "ui.nowPLAYING_586fa7": keys are fixed names, and
    // the pattern below is matched against the texts alone.
    EXPECT_EQ(english.value(QStringLiteral("ui.ttsQueue_fa7a24")), QStringLiteral("Speech queue"));
    EXPECT_EQ(english.value(QStringLiteral("ui.nowPLAYING_586fa7")), QStringLiteral("Now playing"));
    EXPECT_EQ(english.value(QStringLiteral("ui.descriptionOptional_388de6")), QStringLiteral("Description (optional)"));
    EXPECT_EQ(english.value(QStringLiteral("ui.oauthScope")), QStringLiteral("{count} OAuth scope"));
    // Case matters here: "Tts" is refused while "TTS" passes. The last branch refuses small
    // letters followed by two or more capitals, such as "nowPLAYING", but lets "YouTube" through
    // because it does not begin with a small letter.
    static const QRegularExpression mangled(
        QStringLiteral("\\byou tube\\b|\\bUR ls\\b|\\bVk\\b|\\bTts\\b|\\bApi\\b|\\b[a-z]+[A-Z]{2,}"));
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        EXPECT_FALSE(mangled.match(it.value()).hasMatch()) << it.key().toStdString() << " = " << it.value().toStdString();
}

} // namespace
