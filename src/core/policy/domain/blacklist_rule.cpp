/*
 * Reduces blacklist entries and chat messages to lists of lower-case words and looks for the
 * entry's words as an unbroken run in the message. Both sides go through the same Unicode repair,
 * lower-casing and word splitting, which is what lets plain string comparison decide a match; a
 * change to one side must be made to the other. An entry is first brought to its normalized form,
 * and its terms are then built from that form.
 */
#include "core/policy/domain/blacklist_rule.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"

namespace {

bool inRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Whatever lies outside these ranges separates words, apart from combining marks inside a term.
// The apostrophe does, so "don't" becomes "don" and "t".
bool isWordCharacter(char32_t c)
{
    return inRange(c, 0x30, 0x39) || inRange(c, 0x41, 0x5A) || inRange(c, 0x61, 0x7A) // ASCII
           || inRange(c, 0xC0, 0x24F)                                               // Latin-1, Extended-A/B
           || inRange(c, 0x370, 0x3FF)                                              // Greek and Coptic
           || inRange(c, 0x400, 0x52F)                                              // Cyrillic
           || inRange(c, 0x530, 0x58F)                                              // Armenian
           || inRange(c, 0x590, 0x5FF)                                              // Hebrew
           || inRange(c, 0x600, 0x6FF) || inRange(c, 0x750, 0x77F)                  // Arabic
           || inRange(c, 0x900, 0x97F)                                              // Devanagari
           || inRange(c, 0x3040, 0x30FF)                                            // Hiragana, Katakana
           || inRange(c, 0x3400, 0x9FFF)                                            // CJK
           || inRange(c, 0xAC00, 0xD7AF)                                            // Hangul syllables
           || inRange(c, 0xFF10, 0xFF19);                                           // full-width digits
}

bool isCombiningMark(char32_t c)
{
    return inRange(c, 0x300, 0x36F) || inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF)
           || inRange(c, 0x20D0, 0x20FF) || inRange(c, 0xFE20, 0xFE2F);
}

// White space as regular expressions know it: blanks, tabs, line breaks and
// the Unicode space separators.
bool isWhiteSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

QString trimWhiteSpace(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpace(text.at(start)))
        ++start;
    // The bound end > start keeps text of blanks only from running below the start; it yields an
    // empty string.
    while (end > start && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString collapseWhiteSpace(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isWhiteSpace(c)) {
            // Only the first character of a run writes a space, so a tab followed by two blanks
            // becomes one plain space.
            if (!inRun)
                result.append(QLatin1Char(' '));
            inRun = true;
        } else {
            result.append(c);
            inRun = false;
        }
    }
    return result;
}

// Cuts the final "*" and the white space before it.
QString withoutStar(const QString &entry)
{
    // Drops the last character unchecked, so the caller must know that it is the star.
    return trimWhiteSpace(entry.left(entry.size() - 1));
}

} // namespace

BlacklistRule::BlacklistRule(QString entry, QStringList terms, bool prefix)
    : _entry(std::move(entry)), _terms(std::move(terms)), _prefix(prefix)
{
}

QStringList BlacklistRule::wordTerms(const QString &text)
{
    QStringList terms;
    QString current;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        // A surrogate pair is read as one code point and stepped over whole. The ranges above end
        // below 0x10000, so an emoji written as a pair ends the current term.
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        // A combining mark extends a term but cannot start one: "e" followed by U+0301 stays
        // together, while a mark after a blank is dropped.
        if (isWordCharacter(c) || (!current.isEmpty() && isCombiningMark(c))) {
            current.append(text.mid(i, width));
        } else if (!current.isEmpty()) {
            terms.append(current);
            current.clear();
        }
        i += width;
    }
    // Text that ends inside a word still holds its last term here.
    if (!current.isEmpty())
        terms.append(current);
    return terms;
}

QString BlacklistRule::normalize(const QString &text)
{
    // The length is checked after trimming and collapsing, in UTF-16 units and with the star
    // included. For example, "  Bad   Word * " collapses to "bad word *" and ends up as "bad
    // word*".
    const QString collapsed = collapseWhiteSpace(trimWhiteSpace(ensureWellFormedUnicode(text)).toLower());
    if (collapsed.isEmpty() || collapsed.size() > maxLength)
        throw FormatException(QStringLiteral("Blacklist entries must contain 1-100 characters."));
    const qsizetype star = collapsed.indexOf(QLatin1Char('*'));
    const bool prefix = star >= 0;
    // Testing the first star is enough: in "ab**" it sits at 2 while the last index is 3, so the
    // entry is refused. A lone "*" passes here but fails below, as no term remains.
    if (prefix && star != collapsed.size() - 1)
        throw FormatException(QStringLiteral("Use * only once, at the end of a blacklist entry."));
    const QString rest = prefix ? withoutStar(collapsed) : collapsed;
    if (wordTerms(rest).isEmpty())
        throw FormatException(QStringLiteral("Blacklist entries must contain at least one letter or number."));
    return prefix ? rest + QLatin1Char('*') : rest;
}

BlacklistRule BlacklistRule::parse(const QString &text)
{
    const QString entry = normalize(text);
    const bool prefix = entry.endsWith(QLatin1Char('*'));
    // Punctuation splits an entry just as it splits a message, so "bad-word" keeps its hyphen as
    // entry text but also matches "bad word".
    return BlacklistRule(entry, wordTerms(prefix ? withoutStar(entry) : entry), prefix);
}

QStringList BlacklistRule::tokenizeMessage(const QString &text)
{
    return wordTerms(ensureWellFormedUnicode(text).toLower());
}

bool BlacklistRule::matchesTerms(const QStringList &messageTerms) const
{
    const qsizetype n = _terms.size();
    // Without the first test, a rule with no terms would match every message.
    if (n == 0 || messageTerms.size() < n)
        return false;
    for (qsizetype start = 0; start + n <= messageTerms.size(); ++start) {
        bool matched = true;
        for (qsizetype i = 0; i < n && matched; ++i) {
            const QString &term = messageTerms.at(start + i);
            const bool last = i == n - 1;
            // Only the last term may match as a prefix. With "bad wor*" and the message "a bad
            // word", start 0 fails on "a"; at start 1 "bad" is equal and "word" begins with "wor",
            // so the rule matches.
            matched = (last && _prefix) ? term.startsWith(_terms.at(i)) : term == _terms.at(i);
        }
        if (matched)
            return true;
    }
    return false;
}
