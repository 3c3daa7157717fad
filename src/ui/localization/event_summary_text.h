#pragma once

#include "core/events/domain/unified_event.h"

#include <QString>

#include <optional>

class Translator;

// An event's one-line summary as the streamer reads it, in their language.
// The payloads' own summaries stay English (storage, the moderator feed,
// overlays and speech rely on them); this words a follow, a subscription, a
// batch of likes, a gift's coins and a moderation through the tables, and
// the fixed words a connector writes for an event of its own making (a
// stream going online, "Raid · 12 viewers", "Resubscribed · …"), chosen by
// the event's type and the payload's fields, never by how a text looks:
// viewers' words, gift and reward names and titles stay as they came, even
// when they read like a connector's words. A moderation's target is set
// apart and on one line (viewerNameText).
// `moderationTargetName` is the name the streamer gave a moderation's
// target; the platform's name follows it in brackets when it differs.
// Without it the target is named as on the platform.
QString eventSummaryText(const Translator &translator, const UnifiedEvent &event,
                         const std::optional<QString> &moderationTargetName = std::nullopt);

// An amount of a platform's coins: "1 coin", "15 coins".
QString eventCoinsText(const Translator &translator, qint64 coins);

// A timeline card's line for a new subscriber: "Became a subscriber", with
// " · <tier>" for a tier that is not blank.
QString subscriberLineText(const Translator &translator, const std::optional<QString> &tier);
