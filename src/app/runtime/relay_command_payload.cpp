/*
 * Turns the JSON fields of a moderation command into checked values. Each reader finds its field
 * through field(), checks the JSON type and then the content, and throws through refuse() at the
 * first broken rule, so no caller gets a half-checked value. The readers change nothing and share
 * only the payload, so they can be called in any order. The optional readers treat an absent, null
 * or blank field as none, but a wrong type is still an error.
 */
#include "app/runtime/relay_command_payload.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"

#include <cmath>

namespace {

// Never returns, which is why the readers may dereference a field pointer right after their check.
[[noreturn]] void refuse(const QString &message) { throw FormatException(message); }

QString missing(const char *key) { return QStringLiteral("Moderation command is missing %1.").arg(QLatin1String(key)); }

} // namespace

// A payload that is not an object, such as an array, has no fields, so a required field is then
// reported as missing. The pointer refers into _payload and lives no longer than it.
const Json *RelayCommandPayload::field(const char *key) const
{
    if (!_payload.is_object())
        return nullptr;
    const auto it = _payload.find(key);
    return it == _payload.end() ? nullptr : &*it;
}

QString RelayCommandPayload::requireTrimmed(const char *key) const
{
    const Json *value = field(key);
    if (!value || !value->is_string())
        refuse(missing(key));
    const QString text = fromJsonString(value->get_ref<const std::string &>()).trimmed();
    if (text.isEmpty())
        refuse(missing(key));
    return text;
}

QString RelayCommandPayload::requireWord(const char *key) const
{
    const Json *value = field(key);
    if (!value || !value->is_string())
        refuse(missing(key));
    const QString text = fromJsonString(value->get_ref<const std::string &>());
    // Blankness is judged on a trimmed copy while the spaces of the result are kept: " ab " comes
    // back with both spaces, and a string of spaces alone is refused.
    if (text.trimmed().isEmpty())
        refuse(missing(key));
    return text;
}

QString RelayCommandPayload::pinText() const
{
    const Json *value = field("text");
    // An absent field, a wrong type and a blank string all end as an empty text here, so they
    // share one error.
    const QString text = value && value->is_string() ? fromJsonString(value->get_ref<const std::string &>()).trimmed() : QString();
    if (text.isEmpty())
        refuse(QStringLiteral("Pinned message text is required."));
    return text;
}

std::chrono::seconds RelayCommandPayload::pinDuration() const
{
    const Json *value = field("durationSeconds");
    if (!value || !value->is_number())
        refuse(QStringLiteral("Pinned message duration is required."));
    // The limit is 10 * 365 * 24 * 3600 = 315360000 seconds in both directions, so zero and
    // negative durations pass this check and reach the caller.
    const std::optional<qint64> seconds =
        jsonInteger(*value, -qint64(maxPinDurationSeconds), qint64(maxPinDurationSeconds), OutOfRange::refuse);
    if (!seconds)
        refuse(QStringLiteral("Pinned message duration is out of range."));
    return std::chrono::seconds(*seconds);
}

bool RelayCommandPayload::enabled() const
{
    const Json *value = field("enabled");
    // Only a JSON true or false is accepted; 1 or "true" gets the same error as an absent field.
    if (!value || !value->is_boolean())
        refuse(missing("enabled"));
    return value->get<bool>();
}

std::optional<QString> RelayCommandPayload::voiceId() const
{
    const Json *value = field("voiceId");
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse(QStringLiteral("Moderation command has invalid voiceId."));
    const QString text = fromJsonString(value->get_ref<const std::string &>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> RelayCommandPayload::optionalName(const char *key, const QString &error) const
{
    const Json *value = field(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse(error);
    const QString text = ensureWellFormedUnicode(fromJsonString(value->get_ref<const std::string &>())).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> RelayCommandPayload::customName() const
{
    std::optional<QString> name = optionalName("customName", QStringLiteral("Moderation command has invalid customName."));
    // Shown in chat, widgets and spoken by TTS: a remote moderator may not
    // store a name of any size.
    if (name && name->size() > maxCustomNameLength)
        refuse(QStringLiteral("Moderation command has a customName longer than %1 characters.").arg(maxCustomNameLength));
    return name;
}

std::optional<QString> RelayCommandPayload::markerDescription() const
{
    return optionalName("description", QStringLiteral("Stream marker description is invalid."));
}

UtcTime RelayCommandPayload::capturedAt() const
{
    const QString text = requireTrimmed("capturedAt");
    // An absent or blank time has already failed above as missing, so this error is left for text
    // that does not parse.
    const std::optional<UtcTime> time = UtcTime::parseIso8601(text);
    if (!time)
        refuse(QStringLiteral("Stream marker capturedAt is invalid."));
    return *time;
}

std::chrono::seconds RelayCommandPayload::adjustment() const
{
    const Json *value = field("adjustmentSeconds");
    if (!value || !value->is_number())
        refuse(QStringLiteral("Stream marker adjustmentSeconds is invalid."));
    // Rounding comes before the range check, so the limits apply to the rounded value: 600.4
    // becomes 600 and passes, 600.5 becomes 601 and is refused, and -2.5 becomes -3.
    const std::optional<qint64> rounded = checkedInteger(std::round(value->get<double>()), // halves away from zero
                                                         -qint64(maxAdjustmentSeconds), qint64(maxAdjustmentSeconds),
                                                         OutOfRange::refuse);
    if (!rounded)
        refuse(QStringLiteral("Stream marker adjustmentSeconds is out of range."));
    return std::chrono::seconds(*rounded);
}
