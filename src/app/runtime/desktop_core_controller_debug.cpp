// The controller's synthetic traffic for the developer tabs: ephemeral
// events on the account's own event road.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "core/common/clock.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/application/event_processor.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/chat/chat_message_shared_source.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/application/music_link_request_controller.h"

namespace {

// Heads both the event ids and the user ids built in emitDebugEvent. The shared channel id in
// emitDebugChat spells the same text out by hand, so changing it here does not change it there.
const QString debugIdPrefix = QStringLiteral("lumora-debug-");

// One request of a debug music queue.
struct DebugMusicRequest {
    StreamPlatform platform;
    // The texts are plain char pointers so that the tables can be constexpr. The loops that walk
    // them convert each one with QString::fromUtf8, so the literals have to be UTF-8.
    const char *request;
    const char *userName;
    // Becomes the tail of the user id. Rows on one platform need different suffixes to count as
    // different viewers.
    const char *userSuffix;
};

// Rows are sent from top to bottom. Free-text searches alternate with links from several services,
// and each row has its own suffix, so the five requests come from five users even where a platform
// repeats.
constexpr DebugMusicRequest debugMixedMusicQueue[] = {
    {StreamPlatform::twitch, "Daft Punk - Get Lucky", "Debug Twitch 1", "music-batch-1"},
    {StreamPlatform::youtube, "https://music.youtube.com/watch?v=dQw4w9WgXcQ", "Debug YouTube 2", "music-batch-2"},
    {StreamPlatform::tiktok, "https://vk.com/audio-2001606540_105606540", "Debug TikTok 3", "music-batch-3"},
    {StreamPlatform::youtube, "https://music.yandex.ru/album/1193829/track/10994777", "Debug YouTube 4",
     "music-batch-4"},
    {StreamPlatform::twitch, "Queen - Bohemian Rhapsody", "Debug Twitch 5", "music-batch-5"},
};

// The Spotify row holds a bare title rather than a link. Both YouTube-platform rows differ in
// suffix and so remain separate users.
constexpr DebugMusicRequest debugRegressionMusicQueue[] = {
    {StreamPlatform::youtube, "https://music.yandex.ru/album/1193829/track/10994777", "Debug Yandex Flow",
     "music-regression-yandex"},
    {StreamPlatform::youtube, "https://music.youtube.com/watch?v=dQw4w9WgXcQ", "Debug YouTube Flow",
     "music-regression-youtube"},
    {StreamPlatform::twitch, "Bohemian Rhapsody", "Debug Spotify Flow", "music-regression-spotify"},
};

constexpr int debugTtsBurstSize = 12;
const QString debugRichSampleLink = QStringLiteral("https://example.com/lumora-debug");

} // namespace

// The shared last step of every emitter here. Strings and payload are taken by value, so the
// coroutine frame owns them across the suspension. The controller itself is only held by pointer
// and has to outlive the task.
QCoro::Task<void> DesktopCoreController::emitDebugEvent(UnifiedEventType type, EventPayloadPtr payload,
                                                        StreamPlatform platform, QString userSuffix,
                                                        std::optional<QString> userName)
{
    // Taken before the first suspension point. It keeps ids apart when two events fall in the same
    // microsecond: at 1000 with counters 7 and 8, the ids end in 1000-7 and 1000-8.
    const qint64 counter = ++_debugEventCounter;
    // One reading of the clock gives both the id's microseconds and the
    // occurrence time, so they name the same instant.
    const UtcTime now = _environment.clock->now();
    const QString platformName = toName(platform);
    const QString eventId = debugIdPrefix + platformName + QLatin1Char('-') + toName(type) + QLatin1Char('-')
                            + QString::number(now.micros()) + QLatin1Char('-') + QString::number(counter);
    const QString trimmedName = userName ? userName->trimmed() : QString();
    // A missing name and one made only of spaces both fall back to "Debug " plus the platform
    // label.
    const QString displayName = ensureWellFormedUnicode(
        trimmedName.isEmpty() ? QStringLiteral("Debug ") + displayLabel(platform) : trimmedName);
    // The id carries neither time nor counter, so repeated calls with the same platform and suffix
    // come from the same user, while the platform name separates equal suffixes on different
    // platforms.
    PlatformUser user(platform, debugIdPrefix + platformName + QLatin1Char('-') + userSuffix, displayName,
                      std::nullopt, {PlatformUserRole::viewer});
    NormalizedPlatformEvent event(type, platform, eventId, std::nullopt, now, std::move(user), std::move(payload),
                                  SharedJson(Json{{"lumoraDebug", true}}));
    LumoraCoreRuntime &core = *_parts->runtime;
    // The event is moved away here, so the later steps must use the returned one. If processing
    // throws, neither controller registers anything.
    const UnifiedEvent processed = co_await core.eventProcessor().processEphemeral(std::move(event));
    // An unstored chat message can still be hidden, spoiled or marked
    // important from the workspace.
    core.messageModerationController().registerTransientEvent(processed);
    core.messageImportanceController().registerTransientEvent(processed);
}

QCoro::Task<void> DesktopCoreController::emitDebugChat(StreamPlatform platform, QString text,
                                                       std::optional<QString> twitchSharedSourceName)
{
    // Text that is blank after trimming ends the call before an event is built, so the event
    // counter does not move either.
    const QString message = ensureWellFormedUnicode(text).trimmed();
    if (message.isEmpty())
        co_return;
    const QString sourceName = ensureWellFormedUnicode(twitchSharedSourceName.value_or(QString())).trimmed();
    std::optional<ChatMessageSharedSource> sharedSource;
    // A source name given for any platform but Twitch is ignored. The channel id is fixed, so two
    // different source names still share one id.
    if (platform == StreamPlatform::twitch && !sourceName.isEmpty())
        sharedSource = ChatMessageSharedSource(QStringLiteral("lumora-debug-twitch-shared-channel"), std::nullopt,
                                               sourceName);
    EventPayloadPtr payload = std::make_shared<ChatMessagePayload>(message, ChatFragmentList{}, sharedSource);
    std::optional<QString> noName;
    QString suffix = QStringLiteral("chat");
    co_await emitDebugEvent(UnifiedEventType::chatMessage, std::move(payload), platform, std::move(suffix), std::move(noName));
}

QCoro::Task<void> DesktopCoreController::emitDebugTtsBurst(StreamPlatform platform)
{
    // The clamp bounds the burst to 1 through 100 if the constant is edited; the present 12 passes
    // unchanged.
    const int count = std::clamp(debugTtsBurstSize, 1, 100);
    for (int i = 1; i <= count; ++i) {
        QString text = QStringLiteral("TTS queue test %1 of %2 from %3").arg(i).arg(count).arg(displayLabel(platform));
        std::optional<QString> noSource;
        // Each message is awaited before the next is built, so they are processed in order, from
        // "1 of 12" to "12 of 12". All come from the same user, because emitDebugChat uses a fixed
        // suffix.
        co_await emitDebugChat(platform, std::move(text), std::move(noSource));
    }
}

QCoro::Task<void> DesktopCoreController::emitDebugRichTtsSample(StreamPlatform platform)
{
    // The length counts code points, not UTF-16 units: this single code point becomes two QChars.
    const QString emoji = QString::fromUcs4(U"\U0001F604", 1);
    // Has to equal the fragment texts below joined in order, including the single spaces on either
    // side of the emote. Change both together.
    const QString plain = QStringLiteral("Helloooo!!!! ") + debugRichSampleLink + QStringLiteral(" :Debug_Emote: ")
                          + emoji;
    ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(QStringLiteral("Helloooo!!!! ")),
        std::make_shared<ChatLinkFragment>(debugRichSampleLink, debugRichSampleLink),
        std::make_shared<ChatTextFragment>(QStringLiteral(" ")),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("lumora-debug-emote"), QStringLiteral(":Debug_Emote:"),
                                            QString(), false, 1.0),
        std::make_shared<ChatTextFragment>(QStringLiteral(" ") + emoji),
    };
    // Built here instead of going through emitDebugChat, which always passes an empty fragment
    // list.
    EventPayloadPtr payload = std::make_shared<ChatMessagePayload>(plain, std::move(fragments));
    std::optional<QString> noName;
    QString suffix = QStringLiteral("chat");
    co_await emitDebugEvent(UnifiedEventType::chatMessage, std::move(payload), platform, std::move(suffix), std::move(noName));
}

QCoro::Task<void> DesktopCoreController::emitDebugGift(StreamPlatform platform)
{
    EventPayloadPtr payload = std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Debug Rose"), 1, 5, std::nullopt,
                                                 std::nullopt, false, true);
    // With no name given, emitDebugEvent supplies the default display name.
    std::optional<QString> noName;
    QString suffix = QStringLiteral("gift");
    co_await emitDebugEvent(UnifiedEventType::gift, std::move(payload), platform, std::move(suffix), std::move(noName));
}

QCoro::Task<void> DesktopCoreController::emitDebugSubscription(StreamPlatform platform)
{
    EventPayloadPtr payload = std::make_shared<SubscriptionPayload>(QStringLiteral("Debug Tier 1"));
    std::optional<QString> noName;
    QString suffix = QStringLiteral("subscription");
    co_await emitDebugEvent(UnifiedEventType::subscription, std::move(payload), platform, std::move(suffix), std::move(noName));
}

QCoro::Task<void> DesktopCoreController::emitDebugFollow(StreamPlatform platform)
{
    EventPayloadPtr payload = FollowPayload::instance();
    std::optional<QString> noName;
    QString suffix = QStringLiteral("follow");
    co_await emitDebugEvent(UnifiedEventType::follow, std::move(payload), platform, std::move(suffix), std::move(noName));
}

// The request travels as an ordinary chat message with the command in front, for example "!play
// Queen - Bohemian Rhapsody", rather than as a direct call to the music code.
QCoro::Task<void> DesktopCoreController::emitDebugMusicRequest(StreamPlatform platform, QString request,
                                                               std::optional<QString> userName, QString userSuffix)
{
    const QString text = ensureWellFormedUnicode(request).trimmed();
    if (text.isEmpty())
        co_return;
    // Read on every call, so a command changed in the settings applies to the next request. A
    // blank one falls back to "!play".
    QString command = _parts->musicRequests->settings().requestCommand().trimmed();
    if (command.isEmpty())
        command = QStringLiteral("!play");
    // Both parts are already trimmed, so exactly one space separates them.
    EventPayloadPtr payload = std::make_shared<ChatMessagePayload>(command + QLatin1Char(' ') + text);
    co_await emitDebugEvent(UnifiedEventType::chatMessage, std::move(payload), platform, std::move(userSuffix),
                            std::move(userName));
}

QCoro::Task<void> DesktopCoreController::emitDebugMusicMixedQueue()
{
    // The row reference stays valid across each co_await because the table has static storage. An
    // exception from one request ends the loop and skips the remaining rows.
    for (const DebugMusicRequest &row : debugMixedMusicQueue) {
        QString request = QString::fromUtf8(row.request);
        std::optional<QString> userName = QString::fromUtf8(row.userName);
        QString userSuffix = QString::fromUtf8(row.userSuffix);
        co_await emitDebugMusicRequest(row.platform, std::move(request), std::move(userName), std::move(userSuffix));
    }
}

QCoro::Task<void> DesktopCoreController::emitDebugMusicYandexYouTubeSpotifyQueue()
{
    for (const DebugMusicRequest &row : debugRegressionMusicQueue) {
        QString request = QString::fromUtf8(row.request);
        std::optional<QString> userName = QString::fromUtf8(row.userName);
        QString userSuffix = QString::fromUtf8(row.userSuffix);
        // Waits until the event has been processed and registered before the next row starts,
        // which keeps the table order.
        co_await emitDebugMusicRequest(row.platform, std::move(request), std::move(userName), std::move(userSuffix));
    }
}

std::optional<QString> DesktopCoreController::musicLinkLastError() const
{
    // An empty result can mean either that no link controller exists or that it has no error to
    // report; callers cannot tell the two apart.
    return _parts->musicLinkRequests ? _parts->musicLinkRequests->lastError() : std::nullopt;
}

std::optional<QString> DesktopCoreController::spotifyDeviceLastError() const
{
    // As with the link error, an absent controller reads the same as no device error.
    return _parts->spotifyRequests ? _parts->spotifyRequests->spotifyDeviceError() : std::nullopt;
}
