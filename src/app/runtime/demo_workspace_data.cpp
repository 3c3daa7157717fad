/*
 * Turns fixed tables of viewers, chat lines and tracks into the same domain objects the workspace
 * holds for real traffic. build() makes the users first and then the events, rankings, connections
 * and music requests, which pick their viewers by position in the user table, so the order of that
 * table is part of the data. Event, connection and request times are offsets back from the one
 * instant passed in, and event sequences run from 1 to 25 in the order of those times. No state is
 * kept between calls apart from the constant tables.
 */
#include "app/runtime/demo_workspace_data.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/music/domain/spotify_song_requester.h"

#include <chrono>

namespace {

using namespace std::chrono;

// One row of the viewer table. The pointers refer to string literals, so a row owns no text, and
// each badge is a pair of id and label.
struct DemoUser {
    StreamPlatform platform;
    const char *name;
    QList<std::pair<const char *, const char *>> badges;
};

const QList<DemoUser> &demoUserTable()
{
    // Built on the first call and shared afterwards. The music table and build() refer to viewers
    // by index, so a row inserted in the middle hands every later reference to another viewer: the
    // rankings, for example, take rows 2, 4, 6, 9, 12 and 14 because those are TikTok viewers.
    static const QList<DemoUser> users{
        {StreamPlatform::youtube, "LunaRay", {{"youtube:moderator", "Moderator"}}},
        {StreamPlatform::twitch, "PixelHarbor", {{"twitch:vip", "VIP"}, {"twitch:subscriber", "Subscriber"}}},
        {StreamPlatform::tiktok, "NovaBloom", {{"tiktok:gifter", "Gifter level 30"}, {"tiktok:fan", "Fan level 12"}}},
        {StreamPlatform::youtube, "MiloQuest", {{"youtube:member", "Member"}}},
        {StreamPlatform::tiktok, "EchoFern", {{"tiktok:fan", "Fan level 7"}}},
        {StreamPlatform::twitch, "SkylerWave", {{"twitch:moderator", "Moderator"}, {"twitch:founder", "Founder"}}},
        {StreamPlatform::tiktok, "AmberFox", {{"tiktok:rank", "Rank #3"}, {"tiktok:gifter", "Gifter level 18"}}},
        {StreamPlatform::youtube, "CloudyMochi", {{"youtube:verified", "Verified"}}},
        {StreamPlatform::twitch, "JadeOrbit", {{"twitch:subscriber", "Subscriber"}, {"twitch:vip", "VIP"}, {"twitch:founder", "Founder"}}},
        {StreamPlatform::tiktok, "RinSpark", {{"tiktok:level", "TikTok level 16"}}},
        {StreamPlatform::youtube, "TheoNights", {{"youtube:owner", "Owner"}}},
        {StreamPlatform::twitch, "MintArcade", {{"twitch:founder", "Founder"}}},
        {StreamPlatform::tiktok, "AveryNova",
         {{"tiktok:moderator", "Moderator"}, {"tiktok:fan", "Fan level 24"}, {"tiktok:gifter", "Gifter level 42"}}},
        {StreamPlatform::youtube, "CedarByte", {{"youtube:member", "Member"}, {"youtube:verified", "Verified"}}},
        {StreamPlatform::tiktok, "SunnyKite", {{"tiktok:subscriber", "Subscriber"}, {"tiktok:rank", "Rank #1"}}},
    };
    return users;
}

// Converts the table row by row and keeps its order, so an index into the table is also an index
// into the returned list.
QList<PlatformUser> demoUsers()
{
    QList<PlatformUser> users;
    int index = 0;
    for (const DemoUser &row : demoUserTable()) {
        QList<PlatformUserBadge> badges;
        for (const auto &[id, label] : row.badges)
            badges.append(PlatformUserBadge(QString::fromLatin1(id), QString::fromUtf8(label)));
        // The id counts from 1 and the picture number from 12: row 0 becomes demo-user-1 with
        // img=12, row 14 becomes demo-user-15 with img=26. Every viewer gets the plain viewer
        // role, even one whose badge says Moderator or Owner.
        users.append(PlatformUser(row.platform, QStringLiteral("demo-user-%1").arg(index + 1), QString::fromLatin1(row.name),
                                  QStringLiteral("https://i.pravatar.cc/160?img=%1").arg(index + 12),
                                  {PlatformUserRole::viewer}, badges));
        ++index;
    }
    return users;
}

// The size is tied to the chat loop in build(), which reads indexes 0 to 19. A shorter list would
// still compile and leave null pointers at the end. Some lines hold emoji or a dash, so they have
// to be decoded as UTF-8.
const char *const chatTexts[20] = {
    "That transition was so smooth!",
    "Hello everyone, hope you are having a great stream!",
    "The new overlay looks amazing on screen.",
    "Can we get one more round after this?",
    "This soundtrack fits the moment perfectly.",
    "I finally caught the stream live!",
    "That was way closer than it looked 😄",
    "The chat theme is really clean today.",
    "GG! That timing was perfect.",
    "I love how everything is synced together.",
    "What game are we trying next?",
    "That combo was actually incredible.",
    "The music queue is full of good picks today.",
    "Sending some good luck for the next match!",
    "The stream quality looks super crisp.",
    "I have been waiting for this part!",
    "That reaction made my day 😂",
    "One more song like this please!",
    "This setup looks so professional now.",
    "Thanks for the stream — having a great time here!",
};

// The platform is taken from the user, so an event cannot disagree with its viewer. The same
// instant fills both time arguments, and the metadata marks the event with "demo": true.
UnifiedEvent demoEvent(const QString &id, UnifiedEventType type, const PlatformUser &user, UtcTime at, qint64 sequence,
                       EventPayloadPtr payload, EventPolicyDecision policy)
{
    return UnifiedEvent(id, 1, type, user.platform(), std::nullopt, std::nullopt, std::nullopt, at, at, sequence, user,
                        std::move(payload), policy, SharedJson(Json{{"demo", true}}));
}

// One row of the music table: user is an index into the viewer table and minutesAgo is the age of
// the request at build time.
struct DemoTrack {
    const char *name;
    const char *artist;
    const char *album;
    const char *provider;
    const char *providerLabel;
    const char *status;
    int user;
    int minutesAgo;
};

// build() cuts this table by position and does not look at status: row 0 is playing, rows 1 to 4
// are the queue, rows 5 to 8 the history with the most recent request first. A row that moves
// between these ranges needs its status changed too.
const DemoTrack tracks[9] = {
    {"Midnight Drive", "Neon Harbor", "Afterglow", "spotify", "Spotify", "playing", 1, 2},
    {"City Lights", "Paper Satellites", "Night Bus", "youtube", "YouTube", "queued", 7, 1},
    {"Echoes in Blue", "Glass Avenue", "Parallel Lines", "vk", "VK Music", "queued", 9, 1},
    {"Paper Moons", "Mira Vale", "Soft Focus", "yandex", "Yandex Music", "queued", 4, 1},
    {"Golden Hour", "Northbound", "Open Roads", "spotify", "Spotify", "queued", 11, 1},
    {"Slow Motion", "Velvet Arcade", "Polaroid Summer", "youtube", "YouTube", "played", 3, 8},
    {"Neon Rain", "June Static", "Electric Weather", "vk", "VK Music", "played", 12, 13},
    {"Quiet Satellites", "Aster & Co.", "Late Signals", "yandex", "Yandex Music", "played", 0, 18},
    {"Better Days", "Sunday Cinema", "Home Again", "spotify", "Spotify", "played", 6, 24},
};

// Builds one request in JSON form. Index 2, for example, gives demo-music-3 holding demo-track-3,
// with a length of 210000 + 2 * 7000 = 224000 ms, requested one minute before now by viewer 9.
Json musicRequest(int index, const QList<PlatformUser> &users, UtcTime now)
{
    const DemoTrack &track = tracks[index];
    const PlatformUser &user = users[track.user];
    Json trackJson = Json::object();
    trackJson["id"] = QStringLiteral("demo-track-%1").arg(index + 1);
    trackJson["name"] = track.name;
    trackJson["artists"] = Json::array({track.artist});
    trackJson["album"] = track.album;
    trackJson["artworkUrl"] = QStringLiteral("https://picsum.photos/seed/lumora-demo-%1/240/240").arg(index + 1);
    trackJson["durationMs"] = 210000 + 7000 * index;
    trackJson["provider"] = track.provider;
    trackJson["providerLabel"] = track.providerLabel;
    Json request = Json::object();
    request["id"] = QStringLiteral("demo-music-%1").arg(index + 1);
    request["status"] = track.status;
    request["provider"] = track.provider;
    request["track"] = std::move(trackJson);
    request["requestedAt"] = now - minutes(track.minutesAgo);
    request["requester"] =
        SpotifySongRequester{user.key(), user.displayName(), user.platform(), user.avatarUrl()}.toJson();
    // Compared through string_view because == on two char pointers would compare addresses, not
    // text. Playing and queued requests carry an explicit null here.
    request["actionBy"] = std::string_view(track.status) == "played" ? Json("Completed") : Json(nullptr);
    return request;
}

} // namespace

DemoWorkspaceData DemoWorkspaceData::build(UtcTime now)
{
    DemoWorkspaceData data;
    const QList<PlatformUser> users = demoUsers();
    for (int i = 0; i < 20; ++i) {
        EventPolicyDecision policy;
        // Speech is refused for every fourth message, i = 0, 4, 8, 12 and 16, so the sample shows
        // both outcomes of the policy.
        policy.ttsAllowed = i % 4 != 0;
        policy.summaryAllowed = false;
        // There are more messages than viewers, so the index wraps: message 15 comes from viewer 0
        // again and message 19 from viewer 4.
        const PlatformUser &user = users[i % users.size()];
        // Messages lie seven seconds apart, oldest first: i = 0 is (20 - 0) * 7 + 25 = 165 seconds
        // old and i = 19 is 32 seconds old. That leaves the last 25 seconds free for the events
        // added below.
        data.events.append(demoEvent(QStringLiteral("demo-chat-%1").arg(i), UnifiedEventType::chatMessage, user,
                                     now - seconds((20 - i) * 7 + 25), i + 1,
                                     std::make_shared<ChatMessagePayload>(QString::fromUtf8(chatTexts[i])), policy));
    }
    EventPolicyDecision quiet;
    quiet.ttsAllowed = false;
    quiet.summaryAllowed = false;
    // The sequence continues from the length of the list, so the first event after the 20 messages
    // gets 21 and the id demo-event-21. Calls must therefore follow the chat loop and go from the
    // oldest to the newest time, here 22 down to 5 seconds.
    const auto addEvent = [&](int userIndex, UnifiedEventType type, EventPayloadPtr payload, int secondsAgo) {
        const qint64 sequence = data.events.size() + 1;
        data.events.append(demoEvent(QStringLiteral("demo-event-%1").arg(sequence, 2, 10, QLatin1Char('0')), type,
                                     users[userIndex], now - seconds(secondsAgo), sequence, std::move(payload), quiet));
    };
    addEvent(0, UnifiedEventType::follow, std::make_shared<FollowPayload>(), 22);
    addEvent(1, UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1")), 18);
    addEvent(9, UnifiedEventType::gift,
             std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Galaxy"), 1, 1000, 1000, std::nullopt, false, true), 13);
    addEvent(5, UnifiedEventType::follow, std::make_shared<FollowPayload>(), 9);
    // The gift's numbers have to agree with each other: 25 roses at 10 each make 250.
    addEvent(12, UnifiedEventType::gift,
             std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 25, 250, 10, std::nullopt, false, true), 5);

    // References into users, which stays unchanged until build() returns; the lists below are
    // filled through them.
    const PlatformUser &t0 = users[2], &t1 = users[4], &t2 = users[6], &t3 = users[9], &t4 = users[12], &t5 = users[14];
    // Both rankings are written in falling order of their numbers, and nothing here sorts them.
    data.topLikers = {{t0, 18420}, {t1, 12180}, {t2, 9640}, {t3, 7315}, {t4, 5280}, {t5, 3940}};
    data.topDonators = {{t2, 4860}, {t0, 3120}, {t4, 1980}, {t1, 940}, {t3, 520}};
    data.liveViewers = {t0, t2, t1, t4, t3};

    data.connections = {
        PlatformConnection(StreamPlatform::youtube, PlatformConnectionStatus::connected, QStringLiteral("Lumora Demo"), 428,
                           true, QStringLiteral("demo-youtube-live"), now - seconds(4320)),
        PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected, QStringLiteral("LumoraDemo"), 316,
                           true, QStringLiteral("demo-twitch-live"), now - seconds(4080)),
        PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected, QStringLiteral("@lumora.demo"), 1247,
                           true, QStringLiteral("demo-tiktok-live"), now - seconds(4200)),
    };

    data.music.nowPlaying = musicRequest(0, users, now);
    for (int i = 1; i <= 4; ++i)
        data.music.queue.append(musicRequest(i, users, now));
    for (int i = 5; i <= 8; ++i)
        data.music.history.append(musicRequest(i, users, now));
    return data;
}

QStringList DemoWorkspaceData::initialImportantIds()
{
    // These must match ids made in build(), where the number is the loop index and not the
    // sequence: demo-chat-7 is the eighth message, with sequence 8.
    return {QStringLiteral("demo-chat-7"), QStringLiteral("demo-chat-17")};
}
