/*
 * Plays the part of a live platform in memory: a clock delay stands in for dialling, and events
 * are built from fixed demo data. connect() moves the connection through connecting to connected
 * and gives it a live session id. After that the emit methods all pass through emitEvent(), which
 * numbers the event, stamps it with the current live id and publishes it. An attempt counter and a
 * lifetime token decide whether a connect that wakes from its delay may still act.
 * rotateLiveSessionId() has to come between a disconnect and the next connect.
 */
#include "features/debug/data/fake_platform_connector.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"

FakePlatformConnector::FakePlatformConnector(StreamPlatform platform, Clock &clock, QString runTag, QObject *parent)
    : PlatformConnector(PlatformConnection(platform, PlatformConnectionStatus::ready,
                                           QStringLiteral("Debug ") + displayLabel(platform)),
                        parent),
      _clock(clock), _runTag(std::move(runTag))
{
}

// Turns the tokens handed out by connect() false, so a connect still asleep on the clock returns
// without touching the deleted object.
FakePlatformConnector::~FakePlatformConnector() { _lifetime.dispose(); }

QString FakePlatformConnector::demoUserBaseName(StreamPlatform platform)
{
    // No default branch, so a compiler that checks enum switches can point out a platform added
    // without a demo name.
    switch (platform) {
    case StreamPlatform::youtube:
        return QStringLiteral("HappyViewer");
    case StreamPlatform::twitch:
        return QStringLiteral("GamingPro");
    case StreamPlatform::tiktok:
        return QStringLiteral("TikTokLover");
    case StreamPlatform::kick:
        return QStringLiteral("KickViewer");
    }
    return {};
}

QString FakePlatformConnector::demoUserId(StreamPlatform platform, const QString &displayName)
{
    // The id is built from the name, so the same name on the same platform gives the same user
    // again: "GamingPro" on Twitch is "twitch-user-GamingPro".
    return toName(platform) + QStringLiteral("-user-") + displayName;
}

qint64 FakePlatformConnector::connectedViewerCount(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return 24;
    case StreamPlatform::twitch:
        return 17;
    case StreamPlatform::tiktok:
        return 81;
    case StreamPlatform::kick:
        return 125;
    }
    return 0;
}

QString FakePlatformConnector::liveSessionIdFor(qint64 liveCounter) const
{
    // The tag brings its own trailing dash, so an empty one leaves no double dash. With tag "r7"
    // the first Twitch live id is "twitch-debug-live-r7-1", without a tag "twitch-debug-live-1".
    const QString tag = _runTag.isEmpty() ? QString() : _runTag + QLatin1Char('-');
    return toName(platform()) + QStringLiteral("-debug-live-") + tag + QString::number(liveCounter);
}

QString FakePlatformConnector::eventIdFor(qint64 eventCounter) const
{
    const QString tag = _runTag.isEmpty() ? QString() : _runTag + QLatin1Char('-');
    return toName(platform()) + QStringLiteral("-event-") + tag + QString::number(eventCounter);
}

QCoro::Task<void> FakePlatformConnector::connect()
{
    // A second call while connected or dialling does nothing; it neither restarts the delay nor
    // changes the attempt number.
    const PlatformConnectionStatus status = connection().status();
    if (connection().isConnected() || status == PlatformConnectionStatus::connecting)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Each dial remembers its own number. If a disconnect and a new connect both happen within the
    // delay, the first dial holds 1 while the counter stands at 3, so only the later one goes
    // connected.
    const quint64 attempt = ++_connectAttempt;
    updateConnection({.status = PlatformConnectionStatus::connecting, .clearLastError = true});
    co_await _clock.sleep(std::chrono::duration_cast<Clock::Duration>(connectDelay));
    // A disconnect (or dispose) while dialling wins: going connected now
    // would bring back a platform the streamer just turned off.
    if (!alive || attempt != _connectAttempt)
        co_return;
    // An id already on the connection wins over a new one, which is how a reconnect resumes the
    // same live. The counter's id is used when none has been set yet.
    const QString liveSessionId = connection().liveSessionId().value_or(liveSessionIdFor(_liveCounter));
    updateConnection({.status = PlatformConnectionStatus::connected,
                      .viewerCount = connectedViewerCount(platform()),
                      .liveSessionId = liveSessionId});
}

QCoro::Task<void> FakePlatformConnector::disconnect()
{
    const PlatformConnectionStatus status = connection().status();
    if (status == PlatformConnectionStatus::disconnected || status == PlatformConnectionStatus::ready)
        co_return;
    // Raised before the status changes, so a dial in progress is already outdated when observers
    // hear of the disconnect.
    ++_connectAttempt;
    updateConnection({.status = PlatformConnectionStatus::disconnected, .viewerCount = 0});
    co_return;
}

QCoro::Task<void> FakePlatformConnector::dispose()
{
    ++_connectAttempt;
    _disposed = true;
    // Both streams are closed: later changes are kept but reach no one.
    blockSignals(true);
    co_return;
}

void FakePlatformConnector::rotateLiveSessionId()
{
    if (connection().isConnected())
        throw StateError(QStringLiteral("Disconnect ") + displayLabel(platform())
                         + QStringLiteral(" before rotating live id."));
    // The new id is stored at once, and the next connect() finds it there and keeps it. A rotation
    // before the first connect makes that first live number 2.
    ++_liveCounter;
    updateConnection({.liveSessionId = liveSessionIdFor(_liveCounter)});
}

void FakePlatformConnector::emitEvent(EventPayloadPtr payload, UnifiedEventType type, const QString &userName,
                                      QList<PlatformUserRole> roles)
{
    if (!connection().isConnected())
        throw StateError(displayLabel(platform()) + QStringLiteral(" is not connected."));
    // dispose() leaves the connection status as it was, so a connector closed while connected
    // passes the check above and is stopped here.
    if (_disposed)
        throw StateError(displayLabel(platform()) + QStringLiteral(" connector is closed."));
    // Counted after both checks, so a refused call uses up no number. All kinds of event share the
    // counter: a chat and then a like batch get 1 and 2.
    ++_eventCounter;
    PlatformUser user(platform(), demoUserId(platform(), userName), userName, std::nullopt, std::move(roles));
    NormalizedPlatformEvent event(type, platform(),
                                  eventIdFor(_eventCounter),
                                  connection().liveSessionId(), _clock.now(), std::move(user), std::move(payload),
                                  SharedJson(Json::object()));
    publishEvent(event);
}

void FakePlatformConnector::emitChat(const QString &text)
{
    emitEvent(std::make_shared<ChatMessagePayload>(text), UnifiedEventType::chatMessage,
              demoUserBaseName(platform()));
}

void FakePlatformConnector::emitSubscription()
{
    // The suffix makes the subscriber a different user from the chat viewer: "GamingProSub" with
    // its own id on Twitch. The follow, like and gift events do the same with their suffixes.
    emitEvent(std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1")), UnifiedEventType::subscription,
              demoUserBaseName(platform()) + QStringLiteral("Sub"), {PlatformUserRole::subscriber});
}

void FakePlatformConnector::emitFollow()
{
    emitEvent(FollowPayload::instance(), UnifiedEventType::follow,
              demoUserBaseName(platform()) + QStringLiteral("Follow"));
}

void FakePlatformConnector::emitLikes()
{
    emitEvent(std::make_shared<LikeBatchPayload>(50), UnifiedEventType::likeBatch,
              demoUserBaseName(platform()) + QStringLiteral("Likes"));
}

void FakePlatformConnector::emitGift()
{
    emitEvent(std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 5, 5, std::nullopt, std::nullopt,
                                            false, true),
              UnifiedEventType::gift, demoUserBaseName(platform()) + QStringLiteral("Gift"));
}

void FakePlatformConnector::emitBan()
{
    // Two users are involved: the banned one travels inside the payload, while the event's own
    // user is the moderator. The target's id is a fixed text and does not follow the demoUserId()
    // pattern.
    PlatformUser target(platform(), QStringLiteral("debug-banned-user"),
                        demoUserBaseName(platform()) + QStringLiteral("Banned"), std::nullopt,
                        {PlatformUserRole::viewer});
    emitEvent(std::make_shared<ModerationPayload>(QStringLiteral("Banned"), std::move(target), std::nullopt, true),
              UnifiedEventType::userBan, QStringLiteral("DebugModerator"), {PlatformUserRole::moderator});
}

#include "moc_fake_platform_connector.cpp"
