/*
 * Builds short display texts from names and times, working on UTF-16 strings while keeping
 * surrogate pairs whole.
 */
#include "features/stream/domain/stream_viewer_text.h"

#include "core/common/well_formed_unicode.h"

QString streamShortenedByCodePoints(const QString &text, int maxCodePoints)
{
    int codePoints = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested before the next code point is counted, so a text of exactly the limit stays
        // whole: with 3, "abc" is returned as it is and "abcd" becomes "abc…".
        if (codePoints == maxCodePoints)
            return text.left(i) + QStringLiteral("…");
        // A surrogate pair is two units but one code point, so its second half is skipped; a lone
        // surrogate counts as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++codePoints;
    }
    return text;
}

QString streamAvatarInitial(const QString &displayName)
{
    const QString name = ensureWellFormedUnicode(displayName).trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    // Taking one unit of a pair would leave half a character.
    const qsizetype length = name[0].isHighSurrogate() && name.size() > 1 && name[1].isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

QString streamNoteEntryText(const QString &displayName, const QString &platformDisplayName,
                            const QDateTime &localTime, const QString &plainText)
{
    QString name = displayName;
    if (displayName != platformDisplayName)
        name += QStringLiteral(" (") + platformDisplayName + QLatin1Char(')');
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Padded numbers keep the stamp independent of the system locale.
    const QString stamp = QStringLiteral("%1-%2-%3 %4:%5")
                              .arg(date.year())
                              .arg(date.month(), 2, 10, QLatin1Char('0'))
                              .arg(date.day(), 2, 10, QLatin1Char('0'))
                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                              .arg(time.minute(), 2, 10, QLatin1Char('0'));
    return ensureWellFormedUnicode(name) + QStringLiteral(" · ") + stamp + QLatin1Char('\n') +
           ensureWellFormedUnicode(plainText);
}
