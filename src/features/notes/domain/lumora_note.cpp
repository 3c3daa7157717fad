/*
 * Turns a note into JSON and back, and its two times into local date-time text and back. toJson
 * writes the times through localTimeText. fromJson checks the types, forgives absent texts but not
 * absent times, and leaves the reading of date-times to parseTimeText, so both directions have to
 * change together. Editing goes through copyWith, which returns a new note and leaves the old one
 * as it was.
 */
#include "features/notes/domain/lumora_note.h"

#include "core/common/lumora_exception.h"

#include <QDateTime>
#include <QRegularExpression>

LumoraNote::LumoraNote(QString id, QString title, QString body, UtcTime createdAt, UtcTime updatedAt)
    : _id(std::move(id)), _title(std::move(title)), _body(std::move(body)), _createdAt(createdAt), _updatedAt(updatedAt)
{
}

QString LumoraNote::displayTitle(const QString &untitled) const
{
    const QString trimmed = _title.trimmed();
    return trimmed.isEmpty() ? untitled : trimmed;
}

LumoraNote LumoraNote::copyWith(std::optional<QString> body, std::optional<QString> title, UtcTime updatedAt) const
{
    // Only nullopt keeps the old text; an empty string is a value and clears the title or body.
    return LumoraNote(_id, title.value_or(_title), body.value_or(_body), _createdAt, updatedAt);
}

Json LumoraNote::toJson() const
{
    Json json = Json::object();
    json["id"] = _id;
    json["title"] = _title;
    json["body"] = _body;
    json["createdAt"] = localTimeText(_createdAt);
    json["updatedAt"] = localTimeText(_updatedAt);
    return json;
}

namespace {

QString noteTextField(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return QString();
    if (!it->is_string())
        throw FormatException(QStringLiteral("Note field %1 must be text.").arg(QLatin1String(key)));
    return jsonStringValue(*it);
}

UtcTime noteTimeField(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        throw FormatException(QStringLiteral("Note field %1 must be a date-time text.").arg(QLatin1String(key)));
    const std::optional<UtcTime> time = LumoraNote::parseTimeText(jsonStringValue(*it));
    if (!time)
        throw FormatException(QStringLiteral("Note field %1 is not a date-time.").arg(QLatin1String(key)));
    return *time;
}

} // namespace

LumoraNote LumoraNote::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("A note must be a JSON object."));
    // The id has no fallback: missing, null or not text throws, while an empty text passes.
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string())
        throw FormatException(QStringLiteral("Note field id must be text."));
    return LumoraNote(jsonStringValue(*id), noteTextField(json, "title"), noteTextField(json, "body"),
                      noteTimeField(json, "createdAt"), noteTimeField(json, "updatedAt"));
}

QString LumoraNote::localTimeText(UtcTime time)
{
    const qint64 micros = time.micros();
    const qint64 millis = time.millis();
    // What the millisecond format below cannot show: 123456 microseconds past the second leave 123
    // in the milliseconds and 456 here.
    const qint64 extraMicros = micros - millis * 1000;
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits because these extend the fraction: 7 has to become "007", since
    // ".1237" would read back as 123700 microseconds.
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<UtcTime> LumoraNote::parseTimeText(const QString &text)
{
    static const QRegularExpression zoneDesignator(QStringLiteral("(Z|[+-]\\d{2}(:?\\d{2})?)\\z"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression localPattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.(\\d{1,9}))?")));
    const QString trimmed = text.trimmed();
    // A date alone ("2025-03-04") ends in "-04", which is not a zone.
    if (trimmed.contains(QLatin1Char('T')) || trimmed.contains(QLatin1Char(' '))) {
        if (zoneDesignator.match(trimmed).hasMatch())
            return UtcTime::parseIso8601(trimmed);
    }
    const QRegularExpressionMatch match = localPattern.match(trimmed);
    if (!match.hasMatch()) {
        // A date alone: local midnight.
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        return UtcTime::fromMillis(QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
    }
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    QString clock = match.captured(2);
    // Seconds are optional in the pattern, so "21:05" becomes "21:05:00" to fit the one format
    // parsed next.
    if (clock.size() == 5)
        clock += QStringLiteral(":00");
    const QTime timeOfDay = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
    // The pattern checks digits only; month 13 or hour 25 is turned away here.
    if (!date.isValid() || !timeOfDay.isValid())
        return std::nullopt;
    // Brings the fraction to exactly six digits: "5" becomes "500000", "123456789" is cut to
    // "123456", and no fraction gives 0.
    const QString fraction = (match.captured(3) + QStringLiteral("000000")).left(6);
    const qint64 fractionMicros = fraction.toLongLong();
    const qint64 secondsMillis = QDateTime(date, timeOfDay, Qt::LocalTime).toMSecsSinceEpoch();
    return UtcTime::fromMicros(secondsMillis * 1000 + fractionMicros);
}
