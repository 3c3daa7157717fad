/*
 * A snapshot is the overlay's whole content: preferences, chat messages, events and platform
 * connections. The first tests cover its JSON form, where each field is read on its own and a bad
 * one falls back without spoiling the rest. The others fill a fake core with events, moderation
 * marks, names and connections, build a snapshot from it and check what was selected, covered or
 * renamed. The event helpers give predictable ids, "event-" plus the sequence number, and the
 * tests use these as keys for marks and blank summaries.
 */
#include "app/windowing/compact_overlay_snapshot.h"
#include "app/windowing/compact_overlay_snapshot_builder.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "support/fake_stream_workspace_facade.h"
#include "ui/localization/lumora_localization.h"
#include "ui/localization/unified_event_type_text.h"
#include "ui/localization/viewer_name_text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed present keeps the events' ages the same on every run.
const UtcTime snapshotNow = UtcTime::fromMicros(1'760'000'000'000'000);

UnifiedEvent overlayEvent(qint64 sequence, UnifiedEventType type, EventPayloadPtr payload,
                          StreamPlatform platform = StreamPlatform::twitch, const QString &userId = QStringLiteral("u1"),
                          const QString &name = QStringLiteral("Ada"))
{
    // Events start one minute before snapshotNow and lie one millisecond apart, so time order
    // equals sequence order. Sequence 3 is 59.997 s old.
    const UtcTime at = UtcTime::fromMicros(snapshotNow.micros() - 60'000'000 + sequence * 1000);
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt,
                        QStringLiteral("s1"), at, at, sequence, PlatformUser(platform, userId, name),
                        std::move(payload), EventPolicyDecision{}, SharedJson(Json::object()));
}

UnifiedEvent chatEvent(qint64 sequence, const QString &text, StreamPlatform platform = StreamPlatform::twitch)
{
    return overlayEvent(sequence, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(text), platform);
}

// Only the last flag varies: a combo that is still running gets no event line, while an ended one
// does.
EventPayloadPtr giftCombo(bool ended)
{
    return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 3, std::nullopt, std::nullopt,
                                         std::nullopt, true, ended);
}

// A core whose event summaries a test can blank out.
class SnapshotCore final : public FakeStreamWorkspaceFacade {
public:
    QString eventSummary(const UnifiedEvent &event) const override
    {
        // The blank summary is three spaces and not an empty string, so the builder has to treat
        // text made only of whitespace as missing. Events not listed keep the summary of the base
        // class.
        return blankSummaries.contains(event.eventId()) ? QStringLiteral("   ")
                                                        : FakeStreamWorkspaceFacade::eventSummary(event);
    }
    QSet<QString> blankSummaries;
};

// The overlay's own titles are shown in the streamer's language; the
// snapshots here are built in Russian so an English title stands out.
const LumoraLocalization &russian()
{
    // Both statics are set up once, on the first call, and reused by later tests. The directory
    // comes first because the localization is created with its path, and it stays in place until
    // the program ends.
    static QTemporaryDir directory;
    static LumoraLocalization *localization = [] {
        auto *made = new LumoraLocalization(directory.path(), QStringLiteral("ru"));
        made->initialize();
        return made;
    }();
    return *localization;
}

CompactOverlaySnapshot buildSnapshot(const SnapshotCore &core, CompactOverlayPreferences preferences = {})
{
    // The generation 7 is an arbitrary number that a test can recognise in the result.
    return CompactOverlaySnapshotBuilder::build(core, russian(), 7, preferences, snapshotNow);
}

QStringList messageTexts(const CompactOverlaySnapshot &snapshot)
{
    QStringList texts;
    for (const CompactOverlayMessageEntry &entry : snapshot.messages)
        texts.append(entry.text);
    return texts;
}

} // namespace

TEST(CompactOverlaySnapshotJson, ReadsEveryFieldOnItsOwn)
{
    // An unusable value costs only its own field. The 7 in the message list still produces an
    // entry, filled with defaults, so the list keeps its length. Fractions are cut (3.7 to 3, 12.9
    // to 12), and the number 5 becomes the text "5", but not the other way round: the generation
    // "9" reads as 0. The string "true" is not accepted as a boolean.
    const struct {
        const char *name;
        const char *json;
        std::function<void(const CompactOverlaySnapshot &)> check;
    } cases[] = {
        {"empty object", "{}",
         [](const CompactOverlaySnapshot &s) {
             EXPECT_EQ(s.generation, 0);
             EXPECT_EQ(s.preferences, CompactOverlayPreferences());
             EXPECT_TRUE(s.messages.isEmpty() && s.importantMessages.isEmpty() && s.events.isEmpty() &&
                         s.platforms.isEmpty());
         }},
        {"an element that is not an object", R"({"messages": [7]})",
         [](const CompactOverlaySnapshot &s) {
             ASSERT_EQ(s.messages.size(), 1);
             EXPECT_EQ(s.messages[0], CompactOverlayMessageEntry());
         }},
        {"numbers truncated, text forms, strict booleans",
         R"({"generation": 3.7, "platforms": [{"viewers": 12.9, "viewersAvailable": "true", "label": 5,
             "status": null}]})",
         [](const CompactOverlaySnapshot &s) {
             EXPECT_EQ(s.generation, 3);
             ASSERT_EQ(s.platforms.size(), 1);
             EXPECT_EQ(s.platforms[0].viewers, 12);
             EXPECT_FALSE(s.platforms[0].viewersAvailable);
             EXPECT_EQ(s.platforms[0].label, QStringLiteral("5"));
             EXPECT_EQ(s.platforms[0].status, QString());
         }},
        {"lists that are not arrays and preferences that are not an object",
         R"({"messages": {"id": "x"}, "events": "none", "preferences": [1], "generation": "9"})",
         [](const CompactOverlaySnapshot &s) {
             EXPECT_TRUE(s.messages.isEmpty());
             EXPECT_TRUE(s.events.isEmpty());
             EXPECT_EQ(s.preferences, CompactOverlayPreferences());
             EXPECT_EQ(s.generation, 0);
         }},
        {"preferences read with their clamps", R"({"preferences": {"schemaVersion": 3, "maxMessages": 99}})",
         [](const CompactOverlaySnapshot &s) { EXPECT_EQ(s.preferences.maxMessages, 30); }},
    };
    // A failing ASSERT inside a check returns only from that lambda, so the remaining cases still
    // run; the trace names the case that failed.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        item.check(CompactOverlaySnapshot::fromJson(parseJson(QString::fromUtf8(item.json))));
    }
}

TEST(CompactOverlaySnapshotJson, WritesTheKeysInOrderAndReadsThemBack)
{
    CompactOverlaySnapshot snapshot;
    snapshot.generation = 4;
    snapshot.preferences = CompactOverlayPreferences().copyWith({.locked = true, .maxMessages = 12});
    // The two messages have opposite flags, so mixing up hidden and spoiler would show. The
    // initializers must follow the order in which the members are declared, hidden first, while
    // the JSON below begins with "id": toJson sets its own key order.
    snapshot.messages = {{.hidden = true, .id = "m1", .platform = "kick", .spoiler = false, .text = "hé \u2764", .user = "Ada"},
                         {.hidden = false, .id = "m2", .platform = "youtube", .spoiler = true, .text = "Spoiler message", .user = "Bo"}};
    snapshot.events = {{.id = "e1", .platform = "twitch", .title = "Raid", .user = "Cy"}};
    snapshot.platforms = {{.label = "TW", .platform = "twitch", .status = "connected", .viewers = 1234, .viewersAvailable = true}};
    const Json json = snapshot.toJson();
    EXPECT_TRUE(dumpJsonText(json).startsWith(QStringLiteral(R"({"generation":4,"preferences":{"schemaVersion":3,"locked":true,)")));
    EXPECT_EQ(dumpJsonText(json["messages"][0]),
              QStringLiteral(R"({"id":"m1","platform":"kick","user":"Ada","text":"hé ❤","spoiler":false,"hidden":true})"));
    EXPECT_EQ(dumpJsonText(json["platforms"][0]),
              QStringLiteral(R"({"platform":"twitch","label":"TW","status":"connected","viewers":1234,"viewersAvailable":true})"));
    // No important messages were set, yet the key is present and holds an empty array.
    EXPECT_TRUE(json["importantMessages"].is_array());
    // The comparison goes through text, not just through the Json value, so writing and parsing
    // are covered too.
    EXPECT_EQ(CompactOverlaySnapshot::fromJson(parseJson(dumpJsonText(json))), snapshot);
}

TEST(CompactOverlaySnapshotBuilder, TakesTheNewestChatMessagesOldestFirst)
{
    SnapshotCore core;
    // Chat messages get the even sequences 2 to 20, and a follow comes after each one. The limit
    // of 4 must count chat messages only: the last four events, 18 to 21, contain just messages 9
    // and 10, while the expected result reaches back to message 7 at sequence 14.
    for (int i = 1; i <= 10; ++i) {
        core.liveEvents.append(chatEvent(2 * i, QStringLiteral("message %1").arg(i)));
        core.liveEvents.append(overlayEvent(2 * i + 1, UnifiedEventType::follow, std::make_shared<FollowPayload>()));
    }
    const CompactOverlaySnapshot snapshot = buildSnapshot(core, CompactOverlayPreferences().copyWith({.maxMessages = 4}));
    EXPECT_EQ(snapshot.generation, 7);
    EXPECT_EQ(messageTexts(snapshot), (QStringList{"message 7", "message 8", "message 9", "message 10"}));
    EXPECT_EQ(snapshot.messages.last().platform, QStringLiteral("twitch"));
    EXPECT_EQ(snapshot.messages.last().user, viewerNameText(QStringLiteral("Ada")));
    EXPECT_TRUE(snapshot.importantMessages.isEmpty());
}

TEST(CompactOverlaySnapshotBuilder, CoversSpoilersUntilRevealedAndCarriesHiddenMessagesWithTheirMark)
{
    SnapshotCore core;
    // The three messages cover the three outcomes. A spoiler loses its text until it is revealed,
    // a hidden message keeps its text and carries a mark, and an unmarked one passes unchanged.
    core.liveEvents = {chatEvent(1, QStringLiteral("the ending is")), chatEvent(2, QStringLiteral("rude words")),
                       chatEvent(3, QStringLiteral("hello"))};
    core.moderation.insert(QStringLiteral("event-1"), MessageModerationDisposition::spoiler);
    core.moderation.insert(QStringLiteral("event-2"), MessageModerationDisposition::hidden);

    CompactOverlaySnapshot snapshot = buildSnapshot(core);
    ASSERT_EQ(snapshot.messages.size(), 3) << "a hidden message counts and is carried";
    EXPECT_EQ(snapshot.messages[0].text, QStringLiteral("Сообщение со спойлером")) << "covered in the streamer's language";
    EXPECT_TRUE(snapshot.messages[0].spoiler);
    EXPECT_FALSE(snapshot.messages[0].hidden);
    EXPECT_EQ(snapshot.messages[1].text, QStringLiteral("rude words"));
    EXPECT_TRUE(snapshot.messages[1].hidden);
    EXPECT_FALSE(snapshot.messages[1].spoiler);
    EXPECT_FALSE(snapshot.messages[2].hidden || snapshot.messages[2].spoiler);

    // The moderation mark stays as it was. Revealing alone brings back the original text and
    // clears the spoiler flag in the next snapshot.
    core.revealed.insert(QStringLiteral("event-1"));
    snapshot = buildSnapshot(core);
    EXPECT_EQ(snapshot.messages[0].text, QStringLiteral("the ending is"));
    EXPECT_FALSE(snapshot.messages[0].spoiler);
}

TEST(CompactOverlaySnapshotBuilder, TitlesEventsAndNamesViewersAsTheStreamerDoes)
{
    SnapshotCore core;
    // Each event tests one rule: a follow without a usable summary, a gift combo still running, a
    // raid by a viewer with a custom name, and a chat message, which doesn't belong among the
    // events.
    core.liveEvents = {
        overlayEvent(1, UnifiedEventType::follow, std::make_shared<FollowPayload>(), StreamPlatform::youtube,
                     QStringLiteral("y1"), QStringLiteral("Yan")),
        overlayEvent(2, UnifiedEventType::gift, giftCombo(false), StreamPlatform::tiktok),
        overlayEvent(3, UnifiedEventType::raid, std::make_shared<GenericEventPayload>(QStringLiteral("raided with 12 viewers")), StreamPlatform::twitch,
                     QStringLiteral("t9"), QStringLiteral("raider_42")),
        chatEvent(4, QStringLiteral("not an event")),
    };
    core.blankSummaries.insert(QStringLiteral("event-1"));
    // The key is built from the platform and the user id with an empty name, and it must still
    // match the event whose user is called raider_42.
    core.customNames.insert(PlatformUser(StreamPlatform::twitch, QStringLiteral("t9"), QString()).key(),
                            QStringLiteral("Our Raider"));
    // 12 is the highest number of events the preferences allow, so a line missing below was left
    // out by a rule and not by the limit.
    const CompactOverlayPreferences preferences = CompactOverlayPreferences().copyWith({.maxEvents = 12});

    CompactOverlaySnapshot snapshot = buildSnapshot(core, preferences);
    ASSERT_EQ(snapshot.events.size(), 2) << "the running combo has no line";
    EXPECT_EQ(snapshot.events[0].title, unifiedEventTypeText(russian(), UnifiedEventType::follow))
        << "an event without a summary is titled by its type, in the streamer's language";
    // The check above would also pass if both sides fell back to English, and this one rules that
    // out.
    EXPECT_NE(snapshot.events[0].title, QStringLiteral("Follow"));
    EXPECT_EQ(snapshot.events[0].user, viewerNameText(QStringLiteral("Yan")));
    EXPECT_EQ(snapshot.events[0].platform, QStringLiteral("youtube"));
    EXPECT_EQ(snapshot.events[1].user, viewerNameText(QStringLiteral("Our Raider")));
    EXPECT_EQ(snapshot.events[1].title, QStringLiteral("raided with 12 viewers"));

    // The combo keeps its id and its place in the list and is now ended, so its line appears
    // between the follow and the raid.
    core.liveEvents[1] = overlayEvent(2, UnifiedEventType::gift, giftCombo(true), StreamPlatform::tiktok);
    snapshot = buildSnapshot(core, preferences);
    ASSERT_EQ(snapshot.events.size(), 3) << "an ended combo has its line";
    EXPECT_EQ(snapshot.events[1].platform, QStringLiteral("tiktok"));

    // The newest event of all is the chat message event-4. It must not use up the single line,
    // which goes to event-3.
    snapshot = buildSnapshot(core, CompactOverlayPreferences());
    ASSERT_EQ(snapshot.events.size(), 1) << "one event line by default: the newest";
    EXPECT_EQ(snapshot.events[0].id, QStringLiteral("event-3"));
}

// The overlay draws "name: message" on one line: a name that reverses
// direction or breaks the line must not reorder or split the message.
TEST(CompactOverlaySnapshotBuilder, SetsAViewersNameApartAndOnOneLine)
{
    SnapshotCore core;
    // The name holds a right-to-left override (U+202E), a newline and a Unicode line separator
    // (U+2028).
    const QString name = QStringLiteral("Eve\u202Emaps\nline\u2028two");
    core.liveEvents = {overlayEvent(1, UnifiedEventType::chatMessage,
                                    std::make_shared<ChatMessagePayload>(QStringLiteral("hello")),
                                    StreamPlatform::twitch, QStringLiteral("u1"), name)};

    const CompactOverlaySnapshot snapshot = buildSnapshot(core);
    ASSERT_EQ(snapshot.messages.size(), 1);
    const QString shown = snapshot.messages[0].user;
    // U+2068 opens a directional isolate and U+2069 closes it. Anything the name does to the text
    // direction ends there, so the override can stay in the name without affecting the message
    // after it.
    EXPECT_TRUE(shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')) || shown.contains(QChar(0x2028))) << "one line";
    // Both line breaks become ordinary spaces, and the rest of the name is kept.
    EXPECT_TRUE(shown.contains(QStringLiteral("Eve\u202Emaps line two")));
    EXPECT_EQ(snapshot.messages[0].text, QStringLiteral("hello"));
}

TEST(CompactOverlaySnapshotBuilder, ListsEveryConnectionWithItsLabelStatusAndViewers)
{
    SnapshotCore core;
    EXPECT_TRUE(buildSnapshot(core).platforms.isEmpty());
    // The connections appear in the order of the core's list, unsorted, and those in error or
    // reconnecting are listed too. The third has a viewer count of 5 marked as unavailable; the
    // number is passed on along with its flag, so a reader has to check the flag first.
    core.platformConnections = {
        PlatformConnection(StreamPlatform::youtube, PlatformConnectionStatus::connected, std::nullopt, 1234, true),
        PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::error),
        PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::reconnecting, std::nullopt, 5, false),
        PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::ready),
    };
    const QList<CompactOverlayPlatformEntry> platforms = buildSnapshot(core).platforms;
    ASSERT_EQ(platforms.size(), 4);
    EXPECT_EQ(platforms[0], (CompactOverlayPlatformEntry{"YT", "youtube", "connected", 1234, true}));
    // A connection created without a viewer count reports 0 and marks it as unavailable, which
    // sets it apart from a real audience of zero.
    EXPECT_EQ(platforms[1], (CompactOverlayPlatformEntry{"TW", "twitch", "error", 0, false}));
    EXPECT_EQ(platforms[2], (CompactOverlayPlatformEntry{"TT", "tiktok", "reconnecting", 5, false}));
    EXPECT_EQ(platforms[3].label, QStringLiteral("KI"));
}
