/*
 * Turns an event and an alert rule into a finished alert presentation. create is the asynchronous
 * way in: it looks up the rule's own image and passes the address to build, which can also be
 * called directly. build checks the amount against the minimum, collects the placeholder values
 * and has render cut the template into segments, whose joined text becomes the alert's text. The
 * only state is the sanitizer, so setLinkPlaceholder affects texts rendered after it.
 */
#include "features/widgets/domain/widget_alert_presentation_factory.h"

#include "core/common/json_number.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// An integer taken unchanged, another number truncated, a decimal string
// parsed; anything else is absent.
std::optional<qint64> alertDataInteger(const Json &data, const char *key)
{
    if (!data.is_object())
        return std::nullopt;
    const auto found = data.find(key);
    if (found == data.end())
        return std::nullopt;
    // The bounds are those of qint64 itself, so only a number that does not fit is refused here.
    if (found->is_number())
        return jsonInteger(*found, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                           OutOfRange::refuse);
    if (found->is_string()) {
        bool ok = false;
        // The whole string must be an integer: " 42 " gives 42, while "4.5" and "12abc" leave ok
        // false.
        const qint64 value = jsonStringValue(*found).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Yields an absolute http or https address with a host, percent-encoded and with dot segments in
// its path resolved. A relative path or a data address gives nothing, and the alert then goes
// without that picture.
std::optional<QString> alertWebAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode makes a malformed address invalid; the default mode would try to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return std::nullopt;
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

} // namespace

// Gives the number the rule's minimum is compared with, in a unit that depends on the kind: coins,
// bits, whole currency units or a plain count. A payload that is neither a gift nor generic gives
// 0, so a rule with a minimum above 0 does not fire for it.
qint64 WidgetAlertPresentationFactory::amountFor(AlertEventKind kind, const UnifiedEvent &event)
{
    const EventPayloadPtr &payload = event.payload();
    if (const auto *gift = payloadAs<GiftPayload>(payload)) {
        // Coins the payload does not state count as 0; other kinds compare the number of gifts.
        if (kind == AlertEventKind::tiktokGift || kind == AlertEventKind::kickKicks)
            return gift->coins().value_or(0);
        return gift->count();
    }
    if (const auto *generic = payloadAs<GenericEventPayload>(payload)) {
        const Json &data = generic->data();
        switch (kind) {
        case AlertEventKind::twitchCheer: return alertDataInteger(data, "bits").value_or(0);
        case AlertEventKind::youtubeGiftSubscription: return alertDataInteger(data, "giftMembershipsCount").value_or(0);
        case AlertEventKind::youtubeSuperChat:
        case AlertEventKind::youtubeSuperSticker: {
            const qint64 micros = alertDataInteger(data, "amountMicros").value_or(0);
            // Rounds down to whole units: 4,990,000 micros give 4, which misses a minimum of 5.
            // Integer division cuts toward zero, so negative amounts take their own path: -1 gives
            // -((1 + 999,999) / 1,000,000) = -1 instead of 0.
            return micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
        }
        default: {
            // A total that is missing or cannot be read as an integer gives way to "count".
            if (const std::optional<qint64> total = alertDataInteger(data, "total"))
                return *total;
            return alertDataInteger(data, "count").value_or(0);
        }
        }
    }
    return 0;
}

// The type's number is the index into the table, so the labels must stay in the order of the event
// type's enumerators.
QString WidgetAlertPresentationFactory::eventLabel(int type)
{
    static const char *const labels[] = {
        "Message",       "Follow",         "Subscription", "Subscription ended", "Gift subscription", "Membership",
        "Gift",          "Super Chat",     "Super Sticker", "Bits",              "Raid",              "Likes",
        "Channel reward", "Timeout",       "Ban",          "Moderator action",   "Pinned message",    "Stream online",
        "Stream offline", "Channel update", "Platform event", "Unknown event"};
    // Numbers outside the table, negative ones included, get the same text as its last entry.
    if (type < 0 || type >= static_cast<int>(std::size(labels)))
        return QStringLiteral("Unknown event");
    return QString::fromLatin1(labels[type]);
}

// Supplies a value for each name a template can fill in. Names that do not fit the payload are
// still inserted, gift and tier as empty text and count as "1", because render would otherwise
// leave their braces in the alert.
QHash<QString, QString> WidgetAlertPresentationFactory::templateValues(const UnifiedEvent &event,
                                                                       const ResolvedPlatformUser &viewer,
                                                                       qint64 amount) const
{
    const EventPayloadPtr &payload = event.payload();
    QHash<QString, QString> values;
    values.insert(QStringLiteral("name"), safe(viewer.displayName()));
    values.insert(QStringLiteral("platform"), toName(event.platform()));
    values.insert(QStringLiteral("event"), eventLabel(static_cast<int>(event.type())));
    QString amountText = QString::number(amount);
    QString gift;
    QString count = QStringLiteral("1");
    QString tier;
    if (const auto *giftPayload = payloadAs<GiftPayload>(payload)) {
        // The text shows coins whenever the payload has them, even for a kind whose minimum was
        // compared with the number of gifts, so {amount} can differ from the amount passed in.
        if (giftPayload->coins())
            amountText = QString::number(*giftPayload->coins());
        gift = safe(giftPayload->giftName());
        count = QString::number(giftPayload->count());
    } else if (const auto *subscription = payloadAs<SubscriptionPayload>(payload)) {
        tier = subscription->tier() ? safe(*subscription->tier()) : QString();
    } else if (const auto *generic = payloadAs<GenericEventPayload>(payload)) {
        const Json &data = generic->data();
        if (data.is_object()) {
            const auto display = data.find("amountDisplayString");
            // A ready display text replaces the number, which holds whole units only for a Super
            // Chat: 4,990,000 micros would read as 4.
            if (display != data.end() && display->is_string() && !jsonStringValue(*display).trimmed().isEmpty())
                amountText = safe(jsonStringValue(*display));
            // Presence alone picks the key: a "giftMembershipsCount" that is not an integer leaves
            // the count at 1, and "total" is not tried.
            const auto countValue = data.contains("giftMembershipsCount") ? data.find("giftMembershipsCount")
                                                                         : data.find("total");
            if (countValue != data.end() && countValue->is_number_integer())
                count = QString::number(countValue->get<qint64>());
            // The first key that is present and not null ends the search, even when it is not
            // text; the tier is then empty.
            for (const char *key : {"giftMembershipsLevelName", "memberLevelName", "tier"}) {
                const auto found = data.find(key);
                if (found != data.end() && !found->is_null()) {
                    tier = found->is_string() ? safe(jsonStringValue(*found)) : QString();
                    break;
                }
            }
        }
    }
    values.insert(QStringLiteral("amount"), amountText);
    values.insert(QStringLiteral("gift"), gift);
    values.insert(QStringLiteral("count"), count);
    values.insert(QStringLiteral("tier"), tier);
    values.insert(QStringLiteral("message"), _sanitizer.sanitize(payload->summary()));
    return values;
}

// Walks the placeholders from left to right, adding the plain text before each one and then its
// value. "{name} sent {gift}" is cut into the accented name, the plain " sent " and the accented
// gift.
QList<WidgetAlertTextSegment> WidgetAlertPresentationFactory::render(const QString &templateText,
                                                                     const QHash<QString, QString> &values) const
{
    // Only letters count as a name, so "{gift_1}" is left as plain text.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z]+)\\}"));
    QList<WidgetAlertTextSegment> segments;
    qsizetype position = 0;
    auto matches = placeholder.globalMatch(templateText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString before = _sanitizer.sanitize(templateText.mid(position, match.capturedStart() - position));
        if (!before.isEmpty())
            segments.append({before, false});
        const QString name = match.captured(1);
        // An unknown name keeps its braces and is still marked as accented. Values are sanitized
        // here too, since callers of this public method can pass their own.
        const QString value = _sanitizer.sanitize(values.contains(name) ? values.value(name) : match.captured(0));
        if (!value.isEmpty())
            segments.append({value, true});
        position = match.capturedEnd();
    }
    const QString rest = _sanitizer.sanitize(templateText.mid(position));
    if (!rest.isEmpty())
        segments.append({rest, false});
    return segments;
}

// Does everything except the image lookup, and checks the minimum itself so that direct calls obey
// it too.
std::optional<WidgetAlertPresentation>
WidgetAlertPresentationFactory::build(const UnifiedEvent &event, const QString &instanceId,
                                      const AlertRuleSettings &rule, const ResolvedPlatformUser &viewer,
                                      const std::optional<QString> &resolvedImageUrl) const
{
    const qint64 amount = amountFor(rule.kind, event);
    // A minimum of 0 or less switches the check off, and an amount of 0 then passes.
    if (rule.minimumAmount > 0 && amount < rule.minimumAmount)
        return std::nullopt;
    const QList<WidgetAlertTextSegment> segments = render(rule.effectiveTemplate(), templateValues(event, viewer, amount));
    QString text;
    for (const WidgetAlertTextSegment &segment : segments)
        text += segment.text;
    text = text.trimmed();
    const EventPayloadPtr &payload = event.payload();
    // Reached when the template renders to nothing but blanks, such as "{gift}" for a follow. Only
    // text gets this substitute; textSegments keeps what render returned.
    if (text.isEmpty())
        text = safe(viewer.displayName()) + QStringLiteral(" \u00B7 ") + _sanitizer.sanitize(payload->summary());

    WidgetAlertPresentation presentation;
    // The same event and instance give the same id again, while two widgets showing one event get
    // different ids.
    presentation.alertId = event.eventId() + QLatin1Char(':') + instanceId;
    presentation.instanceId = instanceId;
    presentation.eventId = event.eventId();
    presentation.kind = toName(rule.kind);
    presentation.platform = toName(event.platform());
    presentation.displayName = safe(viewer.displayName());
    presentation.text = text;
    presentation.textSegments = segments;
    presentation.avatarUrl = alertWebAddress(viewer.avatarUrl());
    // The rule's own image takes precedence over the gift's. It is passed on unchanged, whereas
    // the gift's address goes through alertWebAddress.
    if (resolvedImageUrl) {
        presentation.imageUrl = resolvedImageUrl;
    } else if (const auto *gift = payloadAs<GiftPayload>(payload)) {
        presentation.imageUrl = alertWebAddress(gift->imageUrl());
    }
    presentation.audioAssetId = rule.audioAssetId;
    presentation.volume = rule.volume;
    // Seconds convert to the member's milliseconds without loss: 6 becomes 6000.
    presentation.duration = std::chrono::seconds(rule.durationSeconds);
    presentation.fontFamily = rule.fontFamily;
    presentation.fontSize = rule.fontSize;
    presentation.textColor = rule.textColor;
    presentation.accentColor = rule.accentColor;
    presentation.shadowColor = rule.shadowColor;
    return presentation;
}

// The arguments are taken by value because the coroutine still needs them after waiting for the
// lookup. The factory itself is not copied and must outlive the task.
QCoro::Task<std::optional<WidgetAlertPresentation>>
WidgetAlertPresentationFactory::create(UnifiedEvent event, QString instanceId, MediaAddressResolver mediaAddressResolver,
                                       AlertRuleSettings rule, ResolvedPlatformUser viewer) const
{
    // The same check as in build, made early so that an alert below the minimum starts no lookup.
    const qint64 amount = amountFor(rule.kind, event);
    if (rule.minimumAmount > 0 && amount < rule.minimumAmount)
        co_return std::nullopt;
    std::optional<QString> imageUrl;
    if (rule.imageAssetId && !rule.imageAssetId->isEmpty() && mediaAddressResolver) {
        const std::optional<QUrl> address = co_await mediaAddressResolver(*rule.imageAssetId);
        // Without an address imageUrl stays unset, and build falls back to the gift's image.
        if (address)
            imageUrl = address->toString(QUrl::FullyEncoded);
    }
    co_return build(event, instanceId, rule, viewer, imageUrl);
}
