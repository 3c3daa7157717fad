/*
 * Decides when TikTok should be connected by itself, by comparing the connection lists before and
 * after a change, and also holds the JSON form of that preference and the cleanup of usernames.
 * shouldConnect() first applies the vetoes of the context, then requires TikTok to be ready, and
 * last looks for YouTube or Twitch going live. The policy keeps no state, so the caller supplies
 * both lists.
 */
#include "features/tiktok/domain/tiktok_automation.h"

#include <QRegularExpression>

namespace {

const PlatformConnection *connectionFor(const QList<PlatformConnection> &list, StreamPlatform platform)
{
    for (const PlatformConnection &connection : list) {
        if (connection.platform() == platform)
            return &connection;
    }
    return nullptr;
}

// Coming back from reconnecting does not count as going live: a change from ready to connected
// gives true, from reconnecting to connected false. The current connection also needs a live
// session id that is not blank.
bool becameLive(const QList<PlatformConnection> &previous, const QList<PlatformConnection> &current,
                StreamPlatform platform)
{
    const PlatformConnection *now = connectionFor(current, platform);
    if (!now || now->status() != PlatformConnectionStatus::connected || !now->liveSessionId()
        || now->liveSessionId()->trimmed().isEmpty())
        return false;
    const PlatformConnection *before = connectionFor(previous, platform);
    return !before
           || (before->status() != PlatformConnectionStatus::connected
               && before->status() != PlatformConnectionStatus::reconnecting);
}

} // namespace

TikTokAutomationSettings TikTokAutomationSettings::fromJson(const Json &object)
{
    if (!object.is_object())
        return TikTokAutomationSettings();
    // The type is tested before get<bool>(), which throws for other JSON types.
    const auto found = object.find("autoConnectWhenAnotherPlatformGoesLive");
    return TikTokAutomationSettings(found != object.end() && found->is_boolean() && found->get<bool>());
}

Json TikTokAutomationSettings::toJson() const { return Json{{"autoConnectWhenAnotherPlatformGoesLive", _autoConnect}}; }

TikTokAutomationSettings TikTokAutomationSettings::copyWith(std::optional<bool> autoConnect) const
{
    return TikTokAutomationSettings(autoConnect.value_or(_autoConnect));
}

bool TikTokAutoConnectPolicy::shouldConnect(const QList<PlatformConnection> &previous,
                                            const QList<PlatformConnection> &current,
                                            const TikTokAutoConnectContext &context)
{
    if (!context.settingOn || !context.linkedAndAuthorized || context.actionRunning || context.testTargetSet)
        return false;
    const PlatformConnection *tiktok = connectionFor(current, StreamPlatform::tiktok);
    if (!tiktok || tiktok->status() != PlatformConnectionStatus::ready)
        return false;
    return becameLive(previous, current, StreamPlatform::youtube)
           || becameLive(previous, current, StreamPlatform::twitch);
}

QString normalizeTikTokUsername(const QString &username)
{
    static const QRegularExpression leadingAts(QStringLiteral("^@+"));
    // Trimming comes first so that the pattern meets the "@" at the very start: "  @@name "
    // becomes "name".
    QString text = username.trimmed();
    text.remove(leadingAts);
    return text;
}
