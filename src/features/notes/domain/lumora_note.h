#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// One free-form note of the signed-in account. Its times are instants,
// written to the notes file as local date-times without a zone.
class LumoraNote {
public:
    LumoraNote() = default;
    LumoraNote(QString id, QString title, QString body, UtcTime createdAt, UtcTime updatedAt);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    const QString &body() const { return _body; }
    UtcTime createdAt() const { return _createdAt; }
    UtcTime updatedAt() const { return _updatedAt; }

    // The trimmed title, or `untitled` (the interface language's "Untitled
    // note") when that is empty.
    QString displayTitle(const QString &untitled) const;
    // Same id and creation time; absent texts stay.
    LumoraNote copyWith(std::optional<QString> body, std::optional<QString> title, UtcTime updatedAt) const;

    // {"id", "title", "body", "createdAt", "updatedAt"}, times as local ISO 8601.
    Json toJson() const;
    // Throws FormatException for a wrong type or a time that does not parse;
    // a null or missing title or body reads as "".
    static LumoraNote fromJson(const Json &json);

    // "2025-03-04T21:05:09.123" in local time, three more digits when the
    // microseconds are not zero.
    static QString localTimeText(UtcTime time);
    // A text with a zone designator is that instant; one without is local time.
    static std::optional<UtcTime> parseTimeText(const QString &text);

private:
    QString _id;
    QString _title;
    QString _body;
    UtcTime _createdAt;
    UtcTime _updatedAt;
};
