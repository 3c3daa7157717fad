/*
 * Combines a viewer's override with the blacklist into one decision per event. The message is
 * split into terms once, and the rules are tried on them until one matches. Adding and removing
 * both look a rule up by its normalized entry, which keeps the entries unique.
 */
#include "core/policy/application/policy_engine.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/application/identity_resolver.h"

#include <algorithm>

PolicyEngine::PolicyEngine(const IdentityResolver &identityResolver) : _identityResolver(identityResolver) {}

EventPolicyDecision PolicyEngine::evaluate(const NormalizedPlatformEvent &event, const ResolvedPlatformUser &user) const
{
    const std::optional<UserOverride> override = _identityResolver.overrideForResolved(user);
    const EventPayloadPtr &payload = event.payload();
    const ChatMessagePayload *chat = payloadAs<ChatMessagePayload>(payload);

    bool blacklisted = false;
    // Events without a chat payload, and an empty blacklist, skip the splitting.
    if (chat && !_rules.isEmpty()) {
        const QStringList terms = BlacklistRule::tokenizeMessage(chat->plainText());
        blacklisted = std::any_of(_rules.cbegin(), _rules.cend(),
                                  [&terms](const BlacklistRule &rule) { return rule.matchesTerms(terms); });
    }
    // Only an explicit false blocks: no override at all and an override with an unset flag both
    // mean allowed.
    const bool widgetMessages = !override || override->widgetMessagesEnabled().value_or(true);
    const bool speech = !override || override->ttsEnabled().value_or(true);
    return EventPolicyDecision{
        .visibleInChatWidget = widgetMessages && !blacklisted,
        .ttsAllowed = speech && !blacklisted,
        .summaryAllowed = !blacklisted,
        .flaggedAsSpam = false,
        .blacklistedWord = blacklisted,
    };
}

namespace {

// Compares exactly, so the caller must pass a normalized entry; "spam" and "spam*" are two
// separate rules.
auto findEntry(QList<BlacklistRule> &rules, const QString &entry)
{
    return std::find_if(rules.begin(), rules.end(), [&entry](const BlacklistRule &rule) { return rule.entry() == entry; });
}

} // namespace

void PolicyEngine::addBlacklistWord(const QString &word)
{
    // Parsing comes first, so a throw leaves the list untouched. Adding "Spam" after "spam"
    // replaces the rule in its place, as both normalize to "spam".
    BlacklistRule rule = BlacklistRule::parse(word);
    const auto existing = findEntry(_rules, rule.entry());
    if (existing != _rules.end())
        *existing = std::move(rule);
    else
        _rules.append(std::move(rule));
}

void PolicyEngine::removeBlacklistWord(const QString &word)
{
    const auto existing = findEntry(_rules, BlacklistRule::normalize(word));
    if (existing != _rules.end())
        _rules.erase(existing);
}

QStringList PolicyEngine::blacklist() const
{
    QStringList entries;
    entries.reserve(_rules.size());
    for (const BlacklistRule &rule : _rules)
        entries.append(rule.entry());
    return entries;
}
