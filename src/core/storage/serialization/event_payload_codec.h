#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/lumora_event_payload.h"

#include <QString>

// The payload_json column. Objects start with "kind" and "schemaVersion"
// (chat message 3, gift 3, moderation 2, the others 1, generic its own),
// then the kind's fields in order; absent optionals are written as null.
// A payload of another type throws UnsupportedError
// "Unsupported event payload type: <type>".
QString encodeEventPayload(const LumoraEventPayload &payload);
Json eventPayloadToJson(const LumoraEventPayload &payload);

// Reads a stored payload; the stored schema version is not checked and
// fields fall back as far as they can. Throws FormatException for text that
// is not a JSON object, "Expected string payload field \"<key>\"." and
// "Expected integer payload field \"count\"."; TypeError for a "kind" or an
// optional text field of the wrong type. An unknown or missing kind reads as
// a generic payload "Unsupported stored event payload" holding the object.
EventPayloadPtr decodeEventPayload(const QString &text);
EventPayloadPtr eventPayloadFromJson(const Json &object);
