#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"

#include <QString>

#include <optional>

class Translator;

// An event's one-line summary as the streamer reads it, in their language.
// The payloads' own summaries stay English (storage, the moderator feed and
// overlays rely on them); this words a follow, a subscription, a batch of
// likes, a gift's coins and a moderation through the tables, and the fixed
// words of the summaries connectors make (through unifiedEventSummaryText).
// Viewers' words, gift and reward names and titles stay as they came.
// `moderationTarget` is a moderation's target as the feed names it (the
// streamer's own name for the viewer); without it the payload's own.
QString eventSummaryText(const Translator &translator, const LumoraEventPayload &payload,
                         const std::optional<QString> &moderationTarget = std::nullopt);
QString eventSummaryText(const Translator &translator, const EventPayloadPtr &payload);

// An amount of a platform's coins: "1 coin", "15 coins".
QString eventCoinsText(const Translator &translator, qint64 coins);

// A timeline card's line for a new subscriber: "Became a subscriber", with
// " · <tier>" for a tier that is not blank.
QString subscriberLineText(const Translator &translator, const std::optional<QString> &tier);
