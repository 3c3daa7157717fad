#pragma once

#include "core/events/domain/event_policy_decision.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/policy/domain/blacklist_rule.h"

#include <QList>
#include <QStringList>

class IdentityResolver;

// Judges every event by the viewer's override flags and the streamer's
// blacklist. The rules live in memory only: the application fills them from
// the BlacklistStore after start and keeps both in step.
class PolicyEngine {
public:
    explicit PolicyEngine(const IdentityResolver &identityResolver);

    // Never fails. Only chat messages can hit the blacklist; a hit turns off
    // the widget, speech and summary; the override's widget and speech flags
    // (absent meaning allowed) apply to every event.
    EventPolicyDecision evaluate(const NormalizedPlatformEvent &event, const ResolvedPlatformUser &user) const;

    // Parses the word (a FormatException reaches the caller and changes
    // nothing) and keeps its rule under the entry text.
    void addBlacklistWord(const QString &word);
    // Normalizes the word (a FormatException reaches the caller) and drops
    // the rule of that entry, if any.
    void removeBlacklistWord(const QString &word);
    // The entries, in the order they were first added.
    QStringList blacklist() const;

private:
    const IdentityResolver &_identityResolver;
    // In insertion order; a replaced entry keeps its place. Blacklists hold
    // a few dozen entries, and every event walks all of them.
    QList<BlacklistRule> _rules;
};
