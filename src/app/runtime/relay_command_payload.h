#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <chrono>
#include <optional>

// Reads the fields of a remote moderator's command by their rules. A field
// that breaks its rule throws a FormatException with the field's fixed text
// before anything is changed. A moderator's command is outside input: every
// number is range-checked as a number before it becomes an integer, so a
// huge value is refused with the field's range error, never converted.
class RelayCommandPayload {
public:
    explicit RelayCommandPayload(Json payload) : _payload(std::move(payload)) {}

    // A string that is not empty after trimming, returned trimmed:
    // "Moderation command is missing <key>." otherwise.
    QString requireTrimmed(const char *key) const;
    // "word" / "previousWord": must not be blank; returned as given.
    QString requireWord(const char *key) const;
    QString pinText() const;
    // Any number, truncated toward zero: "Pinned message duration is
    // required." for anything else, "Pinned message duration is out of
    // range." beyond any duration the pin accepts.
    std::chrono::seconds pinDuration() const;
    bool enabled() const;
    // Absent, null or blank mean none.
    std::optional<QString> voiceId() const;
    // Also refused when longer than maxCustomNameLength UTF-16 units after
    // trimming: "Moderation command has a customName longer than 64
    // characters."
    std::optional<QString> customName() const;
    std::optional<QString> markerDescription() const;
    UtcTime capturedAt() const;
    // Rounded half away from zero, within -600..600 seconds.
    std::chrono::seconds adjustment() const;

    static constexpr std::int64_t maxAdjustmentSeconds = 600;
    static constexpr int maxCustomNameLength = 64;
    // Far beyond the pin's own 24-hour limit, which then refuses it.
    static constexpr double maxPinDurationSeconds = 10.0 * 365 * 24 * 3600;

private:
    const Json *field(const char *key) const;
    std::optional<QString> optionalName(const char *key, const QString &error) const;

    Json _payload;
};
