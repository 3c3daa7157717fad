/*
 * Searches CSS for a set of constructs that load resources or run script, and returns the name of
 * one it finds, or nothing. forbiddenToken first searches the lowercased text as it stands, then
 * has CssTokenReader read the original token by token, so that names spelled with escapes are
 * compared in decoded form. The reader keeps a single position that its methods share, and each
 * branch of its main loop has to move it forward or return, or the loop would not end.
 */
#include "features/widgets/data/widget_theme_css_guard.h"

#include <QStringList>

namespace {

bool cssIsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool cssIsNewline(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

bool cssIsWhitespace(QChar c)
{
    return cssIsNewline(c) || c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool cssIsNameChar(QChar c)
{
    // Digits belong to names but may not begin one, so startsName excludes them itself.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c.unicode() >= 0x80;
}

// A reader of CSS text as the browser's tokenizer sees it.
class CssTokenReader {
public:
    explicit CssTokenReader(const QString &text) : _text(text) {}

    std::optional<QString> firstViolation()
    {
        while (_at < _text.size()) {
            const QChar c = _text[_at];
            if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const qsizetype end = _text.indexOf(QStringLiteral("*/"), _at + 2);
                _at = end < 0 ? _text.size() : end + 2;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Escapes are already decoded here. In "java\73 cript:" the 73 gives an s and the
                // blank is swallowed, so the value reads "javascript:". Without that blank the c
                // would count as a third hex digit.
                const QString value = readString(c).toLower();
                if (value.contains(QStringLiteral("javascript:")))
                    return QStringLiteral("javascript:");
            } else if (c == QLatin1Char('@')) {
                ++_at;
                // Without this test readName could return empty and leave the position where it
                // was.
                if (startsName()) {
                    const QString name = readName().toLower();
                    if (name == QStringLiteral("import"))
                        return QStringLiteral("@import");
                }
            } else if (startsName()) {
                const QString name = readName().toLower();
                // Only a bracket right behind the name makes it a function, so "url (" with a
                // blank is not taken as one.
                if (peek(0) == QLatin1Char('(')) {
                    static const QStringList loaders{QStringLiteral("url"),   QStringLiteral("src"),
                                                     QStringLiteral("image"), QStringLiteral("image-set"),
                                                     QStringLiteral("-webkit-image-set"),
                                                     QStringLiteral("element"), QStringLiteral("-moz-element")};
                    // All these functions are reported under the one name "url(".
                    if (loaders.contains(name))
                        return QStringLiteral("url(");
                    if (name == QStringLiteral("expression"))
                        return QStringLiteral("expression(");
                } else if (name == QStringLiteral("-moz-binding")) {
                    return QStringLiteral("-moz-binding");
                } else if (name == QStringLiteral("behavior") && nextNonBlank() == QLatin1Char(':')) {
                    return QStringLiteral("behavior:");
                } else if (name == QStringLiteral("javascript") && nextNonBlank() == QLatin1Char(':')) {
                    return QStringLiteral("javascript:");
                }
            } else {
                // Steps over digits and punctuation singly, so in "10px" the name is read from the
                // p on.
                ++_at;
            }
        }
        return std::nullopt;
    }

private:
    // Past the end this gives a null character, which equals none of the characters the callers
    // compare it with.
    QChar peek(qsizetype offset) const
    {
        const qsizetype index = _at + offset;
        return index < _text.size() ? _text[index] : QChar();
    }

    // Looks ahead without moving the position. This finds "behavior :" with blanks before the
    // colon, which the plain search misses.
    QChar nextNonBlank() const
    {
        qsizetype index = _at;
        while (index < _text.size() && cssIsWhitespace(_text[index]))
            ++index;
        return index < _text.size() ? _text[index] : QChar();
    }

    // A backslash before a line break or at the very end of the text does not start an escape.
    bool validEscapeAt(qsizetype index) const
    {
        return index + 1 < _text.size() && _text[index] == QLatin1Char('\\') && !cssIsNewline(_text[index + 1]);
    }

    bool startsName() const
    {
        const QChar c = peek(0);
        // A single hyphen needs more behind it: "-moz" and "--x" start names, "-5" does not.
        if (c == QLatin1Char('-')) {
            const QChar next = peek(1);
            return next == QLatin1Char('-') || (cssIsNameChar(next) && !next.isDigit()) || validEscapeAt(_at + 1);
        }
        if (c == QLatin1Char('\\'))
            return validEscapeAt(_at);
        return !c.isNull() && cssIsNameChar(c) && !c.isDigit();
    }

    // After the backslash: one to six hex digits and one optional blank,
    // else the character itself.
    QString readEscape()
    {
        // Reached from readString when the text ends in a backslash; readName has already made
        // sure that a character follows.
        if (_at >= _text.size())
            return QString(QChar(0xFFFD));
        if (!cssIsHexDigit(_text[_at]))
            return QString(_text[_at++]);
        uint code = 0;
        int digits = 0;
        while (digits < 6 && _at < _text.size() && cssIsHexDigit(_text[_at])) {
            // For "\75 rl" the code is 7 * 16 + 5 = 117, the letter u.
            code = code * 16 + uint(QString(_text[_at]).toUInt(nullptr, 16));
            ++_at;
            ++digits;
        }
        // The blank belongs to the escape. Left in place, it would split that example into "u" and
        // "rl".
        if (_at < _text.size() && cssIsWhitespace(_text[_at]))
            ++_at;
        // Zero, values above the Unicode range and surrogate halves become the replacement
        // character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        const char32_t point = code;
        return QString::fromUcs4(&point, 1);
    }

    QString readName()
    {
        QString name;
        while (_at < _text.size()) {
            const QChar c = _text[_at];
            if (validEscapeAt(_at)) {
                ++_at;
                name += readEscape();
            } else if (cssIsNameChar(c)) {
                name += c;
                ++_at;
            } else {
                break;
            }
        }
        return name;
    }

    QString readString(QChar quote)
    {
        QString value;
        ++_at;
        while (_at < _text.size()) {
            const QChar c = _text[_at];
            if (c == quote) {
                ++_at;
                break;
            }
            // The line break is left unread, and the main loop carries on from it as ordinary CSS.
            if (cssIsNewline(c))
                break; // a bad string ends at the line break
            if (c == QLatin1Char('\\')) {
                ++_at;
                // An escaped line break joins the two lines and adds nothing to the value.
                if (_at < _text.size() && cssIsNewline(_text[_at])) {
                    ++_at;
                    continue;
                }
                value += readEscape();
                continue;
            }
            value += c;
            ++_at;
        }
        return value;
    }

    // A reference, so the text must outlive the reader.
    const QString &_text;
    qsizetype _at = 0;
};

} // namespace

// The order of tokens decides the answer, not their place in the text. They must be given in
// lowercase, since only the text is lowered.
std::optional<QString> WidgetThemeCssGuard::firstPlainToken(const QString &text,
                                                            std::initializer_list<const char *> tokens)
{
    const QString lower = text.toLower();
    for (const char *token : tokens) {
        if (lower.contains(QLatin1String(token)))
            return QString::fromLatin1(token);
    }
    return std::nullopt;
}

std::optional<QString> WidgetThemeCssGuard::forbiddenToken(const QString &css)
{
    // This pass sees comments too, so a token inside one is reported although the reader would
    // skip it.
    if (auto plain = firstPlainToken(
            css, {"@import", "url(", "expression(", "javascript:", "-moz-binding", "behavior:"}))
        return plain;
    return CssTokenReader(css).firstViolation();
}
