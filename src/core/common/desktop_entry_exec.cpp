/*
 * Writes and reads desktop entry commands in two layers. Writing quotes each argument with
 * desktopExecArgument() and then spells the joined command with desktopEntryStringValue();
 * desktopExecArguments() undoes the layers in reverse order. Both directions share the same two
 * character tests, so what one quotes or escapes the other accepts. Percent signs are the
 * exception: they are doubled on writing and left doubled on reading.
 */
#include "core/common/desktop_entry_exec.h"

#include <algorithm>

namespace {

bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Take a backslash inside a quoted Exec argument.
bool isEscapedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    // An empty argument is written as "" because it would otherwise vanish between the separating
    // spaces. For example, /a b/50% holds a space and becomes "/a b/50%%".
    const bool quote = argument.isEmpty() || std::any_of(argument.cbegin(), argument.cend(), isReservedInExec);
    QString written;
    written.reserve(argument.size() + 2);
    if (quote)
        written += QLatin1Char('"');
    for (const QChar c : argument) {
        if (quote && isEscapedInQuotes(c))
            written += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            written += QLatin1Char('%');
        written += c;
    }
    if (quote)
        written += QLatin1Char('"');
    return written;
}

QString desktopEntryStringValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString desktopEntryStringValueRead(const QString &spelled)
{
    QString plain;
    plain.reserve(spelled.size());
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        const QChar c = spelled.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == spelled.size()) {
            plain += c;
            continue;
        }
        const QChar next = spelled.at(++i);
        switch (next.unicode()) {
        case 's': plain += QLatin1Char(' '); break;
        case 'n': plain += QLatin1Char('\n'); break;
        case 't': plain += QLatin1Char('\t'); break;
        case 'r': plain += QLatin1Char('\r'); break;
        // An unknown escape loses its backslash, and a doubled backslash becomes a single one
        // here.
        default: plain += next;
        }
    }
    return plain;
}

std::optional<QStringList> desktopExecArguments(const QString &execValue)
{
    // String escapes go first, since they were added last: a dollar sign stored as "\\$" becomes
    // "\$" here, and the quote handling below then yields $.
    const QString line = desktopEntryStringValueRead(execValue);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ')) {
            // The flag, not the text, decides whether an argument ended, so runs of spaces add
            // nothing while "" still gives an empty argument.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inArgument = true;
            // Quoted text is appended to the current argument, so a"b c"d reads as the single
            // argument ab cd. The loop stops on the closing quote, which the outer loop then steps
            // over.
            for (++i;; ++i) {
                if (i >= line.size())
                    return std::nullopt;
                const QChar q = line.at(i);
                if (q == QLatin1Char('"'))
                    break;
                if (q == QLatin1Char('\\')) {
                    if (i + 1 >= line.size() || !isEscapedInQuotes(line.at(i + 1)))
                        return std::nullopt;
                    current += line.at(++i);
                } else if (q == QLatin1Char('`') || q == QLatin1Char('$')) {
                    return std::nullopt;
                } else {
                    current += q;
                }
            }
        } else if (isReservedInExec(c)) {
            // A tab or line break also ends up here: only a space separates arguments.
            return std::nullopt;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}
