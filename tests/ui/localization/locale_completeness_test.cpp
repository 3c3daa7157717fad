/*
 * Compares the translation files with en.json and both with the keys and values named in the
 * program's sources. Some helpers read the assets, others search the source text with regular
 * expressions, and the tests turn each difference into a line that names the key. Because a search
 * that finds nothing would let a test pass without checking anything, the tests that rely on the
 * assets or sources first assert a minimum size or a known entry. The fault finder is itself
 * tested on small made-up tables.
 */
#include "core/common/json.h"
#include "ui/localization/lumora_localization.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The keys a language's file holds, in file order ("ui.cancel_77dfd2",
// "lumora_links.errors.load"), read from the same assets the program loads.
QStringList keysInFileOrder(const QString &languageCode)
{
    // A file that cannot be opened gives an empty list. Compared with a filled English list, that
    // shows up as a difference at the first key.
    QFile file(QStringLiteral(":/lumora/translations/%1.json").arg(languageCode));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    // Held in a std::function because the lambda calls itself for nested groups, which it can do
    // only through a named variable. For {"lumora_links": {"errors": {"load": "…"}}} the prefix
    // grows from "lumora_links" to "lumora_links.errors", and "lumora_links.errors.load" is added.
    const std::function<void(const QString &, const Json &)> collect = [&](const QString &prefix, const Json &group) {
        for (auto it = group.begin(); it != group.end(); ++it) {
            const QString key = prefix + QLatin1Char('.') + fromJsonString(it.key());
            if (it->is_object())
                collect(key, *it);
            else
                keys.append(key);
        }
    };
    const Json asset = parseJson(file.readAll());
    // At the top level only groups count; a plain value there is skipped, whereas inside a group
    // it becomes a key. File order holds as long as Json iterates its members in the order they
    // were read.
    for (auto it = asset.begin(); it != asset.end(); ++it)
        if (it->is_object())
            collect(fromJsonString(it.key()), *it);
    return keys;
}

// "{name}" placeholders filled by Translator::text and "%1" ones filled by
// QString::arg, sorted so that a translation may place them in its own order.
QStringList placeholdersOf(const QString &text)
{
    // A percent sign counts only with digits after it, so "{percent}%" yields {percent} alone,
    // while "%1 of %2" yields %1 and %2.
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}|%[0-9]+"));
    QStringList found;
    for (auto matches = placeholder.globalMatch(text); matches.hasNext();)
        found.append(matches.next().captured(0));
    // Sorting makes "%2 из %1" equal to "%1 of %2". Repeats are kept, so a placeholder used twice
    // in English has to appear twice in the translation.
    found.sort();
    return found;
}

// What keeps a language's texts from standing in for the English ones, one
// line per fault, each naming the file and the key.
std::vector<std::string> translationFaults(const QString &fileName, const QHash<QString, QString> &english,
                                           const QHash<QString, QString> &translated)
{
    // Works in two passes: the first goes through the English keys to find missing, empty and
    // mismatched texts, the second goes through the translated keys to find those that English no
    // longer has.
    std::vector<std::string> faults;
    const auto fault = [&](const QString &key, const QString &what) {
        faults.push_back((fileName + QStringLiteral(": ") + key + QStringLiteral(": ") + what).toStdString());
    };
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const auto text = translated.constFind(it.key());
        if (text == translated.cend()) {
            fault(it.key(), QStringLiteral("missing (English: \"%1\")").arg(it.value()));
            // There is no translated text to look at, so the checks below, which dereference it,
            // must be skipped.
            continue;
        }
        // A text of spaces alone counts as empty. The placeholder check still follows, so an empty
        // translation of "Hello {name}" is reported twice, once for each reason.
        if (text->trimmed().isEmpty())
            fault(it.key(), QStringLiteral("empty text"));
        const QStringList expected = placeholdersOf(it.value());
        const QStringList actual = placeholdersOf(*text);
        // The three values go into the message through one arg call. The texts can hold "%1"
        // themselves, and with chained calls a later value would be put into an earlier one.
        if (expected != actual)
            fault(it.key(), QStringLiteral("placeholders [%1] where English has [%2]: \"%3\"")
                                .arg(actual.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")), *text));
    }
    for (auto it = translated.cbegin(); it != translated.cend(); ++it)
        if (!english.contains(it.key()))
            fault(it.key(), QStringLiteral("not in en.json (a stale text)"));
    // QHash has no fixed iteration order; sorting keeps the report the same from run to run and
    // lets the test below compare it with a fixed list.
    std::sort(faults.begin(), faults.end());
    return faults;
}

// Every key literal the program's sources ask for: "ui.…" and
// "lumora_links.…" ones, and the links page's short names, which its view
// context prefixes with "lumora_links." (`text("save")`).
QSet<QString> translationKeysNamedInSources()
{
    // The last character before the closing quote may not be a dot, so a bare prefix such as
    // "lumora_links." is not taken for a key.
    static const QRegularExpression fullKey(QStringLiteral("\"((?:ui|lumora_links)\\.[A-Za-z0-9_.]*[A-Za-z0-9_])\""));
    // The word boundary keeps calls like context("…") out, and the closing parenthesis straight
    // after the literal limits this to calls with a single argument.
    static const QRegularExpression linksShortName(QStringLiteral("\\btext\\(\"([A-Za-z0-9_.]+)\"\\)"));
    QSet<QString> keys;
    QDirIterator files(QStringLiteral(LUMORA_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // An unreadable file is passed over without a word; the size check in the test that uses
        // this set notices when hardly anything was read.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto matches = fullKey.globalMatch(source); matches.hasNext();)
            keys.insert(matches.next().captured(1));
        // Short names mean something only in the links page's folder. There text("save") is
        // recorded as "lumora_links.save"; elsewhere the same call adds nothing through this
        // pattern.
        if (path.contains(QLatin1String("/features/links/presentation/")))
            for (auto matches = linksShortName.globalMatch(source); matches.hasNext();)
                keys.insert(QStringLiteral("lumora_links.") + matches.next().captured(1));
    }
    return keys;
}

// The values each call with named arguments fills in, by key:
// `text("ui.key", {{QStringLiteral("name"), …}, …})`.
QHash<QString, QSet<QString>> valuesFilledBySources()
{
    // The optional parenthesis after the key allows for one wrapped in QStringLiteral(…). The
    // match ends right behind "{{", a position that the brace count below relies on.
    static const QRegularExpression call(QStringLiteral("\"((?:ui|lumora_links)\\.[A-Za-z0-9_.]+)\"\\)?\\s*,\\s*\\{\\{"));
    // Requires an opening brace in front, so in {QStringLiteral("path"), QStringLiteral("/tmp")}
    // the name is taken and the value after the comma is not.
    static const QRegularExpression name(QStringLiteral("\\{\\s*QStringLiteral\\(\"([A-Za-z0-9_]+)\"\\)"));
    // Calls that use the same key in different places add their names to one set.
    QHash<QString, QSet<QString>> filled;
    QDirIterator files(QStringLiteral(LUMORA_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto calls = call.globalMatch(source); calls.hasNext();) {
            const QRegularExpressionMatch match = calls.next();
            // The argument list runs from "{{" to its matching "}".
            qsizetype end = match.capturedEnd() - 2;
            // Starts on the first of the two braces. For {{QStringLiteral("name"), x}} the depth
            // runs 1, 2, 1, 0, and the loop stops with end on the last brace.
            for (int depth = 0; end < source.size(); ++end) {
                depth += source.at(end) == QLatin1Char('{') ? 1 : source.at(end) == QLatin1Char('}') ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // The length includes the closing brace. If the match ended at 50 and the last brace
            // is at 80, the text starts at 48 and has 80 - 50 + 3 = 33 characters, positions 48 to
            // 80.
            const QString arguments = source.mid(match.capturedEnd() - 2, end - match.capturedEnd() + 3);
            for (auto names = name.globalMatch(arguments); names.hasNext();)
                filled[match.captured(1)].insert(names.next().captured(1));
        }
    }
    return filled;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return text;
}

// Tries translationFaults on tables with one example of each fault, so that an empty result for
// the real files means something.
TEST(LocaleCompleteness, TheCheckNamesMissingStaleEmptyAndMismatchedTexts)
{
    const QHash<QString, QString> english{
        {QStringLiteral("ui.hello_000001"), QStringLiteral("Hello {name}")},
        {QStringLiteral("ui.progress_000002"), QStringLiteral("Downloading… {percent}%")},
        {QStringLiteral("ui.pair_000003"), QStringLiteral("%1 of %2")},
        {QStringLiteral("ui.plain_000004"), QStringLiteral("Cancel")},
        {QStringLiteral("lumora_links.errors.load"), QStringLiteral("Could not read")},
    };
    // The progress and pair entries are correct and must stay out of the report, the pair despite
    // its swapped order. The other three entries, and the absent lumora_links.errors.load, each
    // cause one fault.
    const QHash<QString, QString> translated{
        {QStringLiteral("ui.hello_000001"), QStringLiteral("Привет, {nom}")},
        {QStringLiteral("ui.progress_000002"), QStringLiteral("Загрузка… {percent}%")},
        {QStringLiteral("ui.pair_000003"), QStringLiteral("%2 из %1")},
        {QStringLiteral("ui.plain_000004"), QStringLiteral("  ")},
        {QStringLiteral("ui.gone_000005"), QStringLiteral("Старый текст")},
    };
    const std::vector<std::string> faults = translationFaults(QStringLiteral("ru.json"), english, translated);
    // Listed in sorted order, as translationFaults returns them; a new entry has to go in its
    // sorted place.
    const std::vector<std::string> expected{
        "ru.json: lumora_links.errors.load: missing (English: \"Could not read\")",
        "ru.json: ui.gone_000005: not in en.json (a stale text)",
        "ru.json: ui.hello_000001: placeholders [{nom}] where English has [{name}]: \"Привет, {nom}\"",
        "ru.json: ui.plain_000004: empty text",
    };
    EXPECT_EQ(faults, expected) << joined(faults);
    // Placeholders in another order are the same placeholders.
    EXPECT_TRUE(translationFaults(QStringLiteral("ru.json"), english, english).empty());
}

TEST(LocaleCompleteness, EveryKeyTheSourcesAskForHasAnEnglishText)
{
    const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
    const QSet<QString> used = translationKeysNamedInSources();
    // A wrong folder would give an empty set, and then no key could be missing. Stopping here
    // prevents such an empty pass.
    ASSERT_GT(used.size(), 300) << "the source folder was not found: " << LUMORA_SOURCE_DIR;
    ASSERT_TRUE(used.contains(QStringLiteral("lumora_links.errors.load")));
    ASSERT_TRUE(used.contains(QStringLiteral("lumora_links.slug")));
    QStringList missing;
    for (const QString &key : used)
        if (!english.contains(key))
            missing.append(key);
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "en.json lacks the texts of: " << missing.join(QStringLiteral(", ")).toStdString();
}

// Checks each supported language except English twice: first its texts, whatever their order, then
// the order of its keys.
TEST(LocaleCompleteness, EveryLanguageTranslatesEveryEnglishTextWithItsPlaceholders)
{
    const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
    // With no English texts loaded there would be nothing to miss, so the table must have a
    // plausible size first.
    ASSERT_GT(english.size(), 1000);
    const QStringList englishOrder = keysInFileOrder(QStringLiteral("en"));
    for (const LumoraLocaleDefinition &locale : LumoraLocaleDefinition::supportedLocales()) {
        const QString code = locale.languageCode();
        if (code == QLatin1String(LumoraLocalization::fallbackLanguage))
            continue;
        const QString fileName = code + QStringLiteral(".json");
        const QHash<QString, QString> translated = LumoraLocalization::loadAsset(code);
        const std::vector<std::string> faults = translationFaults(fileName, english, translated);
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << joined(faults);
        // The same order as en.json, so a text and its translations sit on the same line of each file.
        const QStringList order = keysInFileOrder(code);
        // Stops at the first difference or at the end of the shorter list. For a, b, c against a,
        // c it stops at b and c; identical lists leave both iterators at their ends, which is what
        // the check below asks for.
        const auto [inEnglish, inTranslation] = std::mismatch(englishOrder.cbegin(), englishOrder.cend(), order.cbegin(), order.cend());
        EXPECT_TRUE(inEnglish == englishOrder.cend() && inTranslation == order.cend())
            << fileName.toStdString() << " lists its keys in another order than en.json: "
            << (inTranslation == order.cend() ? QStringLiteral("(end)") : *inTranslation).toStdString() << " where en.json has "
            << (inEnglish == englishOrder.cend() ? QStringLiteral("(end)") : *inEnglish).toStdString();
    }
}

// Looks at the English texts only; the translations are covered through the placeholder comparison
// in the test above.
TEST(LocaleCompleteness, EveryValueTheSourcesFillInShowsInTheEnglishText)
{
    const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
    const QHash<QString, QSet<QString>> filled = valuesFilledBySources();
    // A known call with a known value, to prove that the patterns still fit the way the sources
    // write such calls.
    ASSERT_TRUE(filled.value(QStringLiteral("ui.compactNoteMore")).contains(QStringLiteral("count")))
        << "the calls with named values were not found";
    QStringList faults;
    for (auto it = filled.cbegin(); it != filled.cend(); ++it) {
        // A key without an English text gives an empty string, so each value filled in for it is
        // reported as lacking.
        const QString text = english.value(it.key());
        for (const QString &value : it.value())
            if (!text.contains(QLatin1Char('{') + value + QLatin1Char('}')))
                faults.append(QStringLiteral("en.json: %1: \"%2\" lacks {%3}, which the code fills in").arg(it.key(), text, value));
    }
    faults.sort();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
