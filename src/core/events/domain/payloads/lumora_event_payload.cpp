/*
 * Defines the payload base's destructor out of line, so its vtable is emitted here.
 */
#include "core/events/domain/payloads/lumora_event_payload.h"

LumoraEventPayload::~LumoraEventPayload() = default;
