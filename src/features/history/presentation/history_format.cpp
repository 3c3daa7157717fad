/*
 * Turns instants and counts into the short texts the history pages show. Times and dates first
 * pass through historyLocalTime, which converts UTC microseconds to the system's time zone;
 * durations work on the raw microseconds, so a clock change doesn't affect them. The functions
 * keep no state.
 */
#include "features/history/presentation/history_format.h"

#include "ui/localization/translator.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>

namespace {

QDateTime historyLocalTime(UtcTime instant)
{
    // Floor to the millisecond so a negative instant never rounds up a minute.
    const qint64 micros = instant.micros();
    // Integer division cuts towards zero, so negatives are rounded away from it by hand: -1 gives
    // -1 and -1001 gives -2.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::systemTimeZone());
}

// Pads with a zero to two places: 5 becomes "05".
QString historyTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

QString formatHistoryTime(UtcTime instant)
{
    const QTime time = historyLocalTime(instant).time();
    return historyTwoDigits(time.hour()) + QLatin1Char(':') + historyTwoDigits(time.minute());
}

QString formatHistoryDate(const Translator &texts, UtcTime instant)
{
    const QDate date = historyLocalTime(instant).date();
    QString pattern = texts.text(QStringLiteral("ui.historyDatePattern"));
    const QLocale locale = texts.locale();
    // A pattern with "MMMM" is left alone, since replacing "MMM" would match inside it and leave a
    // stray "M".
    if (locale.language() == QLocale::English && !pattern.contains(QStringLiteral("MMMM"))) {
        // The history's own English abbreviations, whatever the locale data
        // of this Qt calls them (British English has "Sept").
        static constexpr std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The quotes make the locale take the name literally; the "M" in "Mar" would otherwise be
        // read as a month number. "d MMM yyyy" becomes "d 'Mar' yyyy".
        const QString quoted = QString(QLatin1Char('\'')) + QLatin1String(months[date.month() - 1]) + QLatin1Char('\'');
        pattern.replace(QStringLiteral("MMM"), quoted);
    }
    return locale.toString(date, pattern);
}

QString formatHistoryRange(const Translator &texts, UtcTime start, std::optional<UtcTime> end)
{
    const QString dash = QStringLiteral(" \u2014 ");
    if (!end)
        return formatHistoryTime(start) + dash + texts.text(QStringLiteral("ui.historyLiveBadge"));
    return formatHistoryTime(start) + dash + formatHistoryTime(*end);
}

QString formatHistoryDuration(const Translator &texts, UtcTime start, std::optional<UtcTime> end,
                              const QString &liveText)
{
    if (!end)
        return liveText;
    // An end before the start counts as no time at all.
    const qint64 difference = std::max<qint64>(0, end->micros() - start.micros());
    const qint64 hours = difference / 3'600'000'000LL;
    // Whole minutes left after the hours: 7,559 seconds are 2 hours and 125 - 120 = 5 minutes.
    const qint64 minutes = difference / 60'000'000LL - 60 * hours;
    if (hours == 0)
        return texts.text(QStringLiteral("ui.historyDurationMinutes"), {{QStringLiteral("minutes"), QString::number(minutes)}});
    return texts.text(QStringLiteral("ui.historyDurationHours"),
                      {{QStringLiteral("hours"), QString::number(hours)}, {QStringLiteral("minutes"), QString::number(minutes)}});
}

QString formatHistoryNumber(qint64 count)
{
    const QString digits = QString::number(count);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype fromEnd = digits.size() - i;
        // A space goes in where a multiple of three digits remains: "1234567" is split before the
        // 2 and the 5. The digit check keeps "-123" from becoming "- 123".
        if (i > 0 && fromEnd % 3 == 0 && digits.at(i - 1).isDigit())
            grouped += QLatin1Char(' ');
        grouped += digits.at(i);
    }
    return grouped;
}
