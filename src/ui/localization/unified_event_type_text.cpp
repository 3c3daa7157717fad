#include "ui/localization/unified_event_type_text.h"

#include "ui/localization/translator.h"

#include <QRegularExpression>

QString unifiedEventTypeLabelKey(UnifiedEventType type)
{
    switch (type) {
    case UnifiedEventType::chatMessage: return QStringLiteral("ui.eventTypeMessage");
    case UnifiedEventType::follow: return QStringLiteral("ui.eventTypeFollow");
    case UnifiedEventType::subscription: return QStringLiteral("ui.eventTypeSubscription");
    case UnifiedEventType::subscriptionEnd: return QStringLiteral("ui.eventTypeSubscriptionEnded");
    case UnifiedEventType::giftSubscription: return QStringLiteral("ui.eventTypeGiftSubscription");
    case UnifiedEventType::membership: return QStringLiteral("ui.eventTypeMembership");
    case UnifiedEventType::gift: return QStringLiteral("ui.eventTypeGift");
    case UnifiedEventType::superChat: return QStringLiteral("ui.eventTypeSuperChat");
    case UnifiedEventType::superSticker: return QStringLiteral("ui.eventTypeSuperSticker");
    case UnifiedEventType::cheer: return QStringLiteral("ui.eventTypeBits");
    case UnifiedEventType::raid: return QStringLiteral("ui.eventTypeRaid");
    case UnifiedEventType::likeBatch: return QStringLiteral("ui.eventTypeLikes");
    case UnifiedEventType::channelReward: return QStringLiteral("ui.eventTypeChannelReward");
    case UnifiedEventType::userTimeout: return QStringLiteral("ui.eventTypeTimeout");
    case UnifiedEventType::userBan: return QStringLiteral("ui.eventTypeBan");
    case UnifiedEventType::moderatorAction: return QStringLiteral("ui.eventTypeModeratorAction");
    case UnifiedEventType::pinnedMessage: return QStringLiteral("ui.eventTypePinnedMessage");
    case UnifiedEventType::streamOnline: return QStringLiteral("ui.eventTypeStreamOnline");
    case UnifiedEventType::streamOffline: return QStringLiteral("ui.eventTypeStreamOffline");
    case UnifiedEventType::channelUpdate: return QStringLiteral("ui.eventTypeChannelUpdate");
    case UnifiedEventType::platformEvent: return QStringLiteral("ui.eventTypePlatformEvent");
    case UnifiedEventType::unknown: break;
    }
    return QStringLiteral("ui.eventTypeUnknown");
}

QString unifiedEventTypeText(const Translator &translator, UnifiedEventType type)
{
    return translator.text(unifiedEventTypeLabelKey(type));
}

namespace {

QString summaryTailText(const Translator &translator, const QString &tail)
{
    static const QRegularExpression viewers(QRegularExpression::anchoredPattern(QStringLiteral("(\\d+) viewers")));
    if (const QRegularExpressionMatch match = viewers.match(tail); match.hasMatch())
        return translator.text(QStringLiteral("ui.eventSummaryViewers"),
                               {{QStringLiteral("count"), translator.locale().toString(match.captured(1).toLongLong())}});
    return eventSummaryTierText(translator, tail);
}

} // namespace

QString eventSummaryTierText(const Translator &translator, const QString &tier)
{
    static const QRegularExpression numbered(QRegularExpression::anchoredPattern(QStringLiteral("Tier (\\d+)")));
    const QRegularExpressionMatch match = numbered.match(tier);
    if (!match.hasMatch())
        return tier;
    return translator.text(QStringLiteral("ui.eventSummaryTier"), {{QStringLiteral("tier"), match.captured(1)}});
}

QString unifiedEventSummaryText(const Translator &translator, const QString &summary)
{
    struct SummaryRow {
        const char *summary;
        const char *key;
    };
    static constexpr SummaryRow rows[] = {
        {"YouTube stream online", "ui.eventSummaryYouTubeOnline"},
        {"YouTube stream offline", "ui.eventSummaryYouTubeOffline"},
        {"Twitch stream is online", "ui.eventSummaryTwitchOnline"},
        {"Twitch stream went offline", "ui.eventSummaryTwitchOffline"},
        {"Kick stream is online", "ui.eventSummaryKickOnline"},
        {"Kick stream went offline", "ui.eventSummaryKickOffline"},
        {"Kick channel updated", "ui.eventSummaryKickChannelUpdated"},
    };
    for (const SummaryRow &row : rows)
        if (summary == QLatin1String(row.summary))
            return translator.text(QString::fromLatin1(row.key));
    // The fixed words a connector puts first ("Raid · 12 viewers",
    // "Resubscribed · <the viewer's words>"); what follows the first
    // separator is the viewer's or the platform's, but for a count of
    // viewers or a numbered tier.
    static constexpr SummaryRow heads[] = {
        {"Raid", "ui.eventSummaryRaid"},
        {"Resubscribed", "ui.eventSummaryResubscribed"},
        {"Subscription ended", "ui.eventSummarySubscriptionEnded"},
        {"Gift subscription", "ui.eventSummaryGiftSubscription"},
        {"Channel updated", "ui.eventSummaryChannelUpdated"},
        {"Ad break started", "ui.eventSummaryAdBreakStarted"},
    };
    const QString separator = QStringLiteral(" \u00B7 ");
    const qsizetype split = summary.indexOf(separator);
    const QString head = split < 0 ? summary : summary.left(split);
    for (const SummaryRow &row : heads) {
        if (head != QLatin1String(row.summary))
            continue;
        const QString text = translator.text(QString::fromLatin1(row.key));
        return split < 0 ? text : text + separator + summaryTailText(translator, summary.mid(split + separator.size()));
    }
    return summary;
}
