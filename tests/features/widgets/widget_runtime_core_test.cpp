/*
 * Drives the widget runtime through live socket connections: a RendererClient connects to the
 * port, says hello and records the frames and the close it gets, while the test acts on the core,
 * the stored instances or the event bus. Emitted chat messages reach the page by way of the
 * runtime, so results are awaited with waitUntil, settle or awaitTask. To show that something did
 * not arrive, several tests send something later that must arrive, wait for it and then look. The
 * timeout test moves the fixture's clock instead of waiting.
 */
#include "widget_engine_fixture.h"

#include "core/events/application/unified_event_bus.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/domain/user_override.h"

#include <chrono>

namespace {

// With maxVisibleMessages 2 a third message is enough to show that history is cut, and with Twitch
// as the one platform a TikTok message is enough to show that it is filtered.
const QByteArray chatSettingsJson = widgetSettingsJson(
    QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}, {"showEvents", false}, {"maxVisibleMessages", 2}});

class WidgetRuntimeCoreTest : public WidgetEngineFixture {
protected:
    void SetUp() override
    {
        WidgetEngineFixture::SetUp();
        addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), chatSettingsJson, 6);
        addInstance(QStringLiteral("alerts-1"), QStringLiteral("alerts"), widgetSettingsJson(QStringLiteral("alerts"), {{"configuredKinds", Json::array({"twitchFollow"})}}), 1);
        // Same settings as chat-1, but stored under version 5 instead of 6, which leaves an
        // instance that is known and has a key but whose settings do not load.
        addInstance(QStringLiteral("chat-broken"), QStringLiteral("chat"), chatSettingsJson, 5);
    }
};

// One way to open a connection badly and the refusal it must get. With a firstFrame set, key and
// protocolVersion are ignored, since no hello is built from them.
struct HelloRefusalCase {
    const char *name;
    const char *instanceId;
    const char *key; // nullptr: the instance's own key
    const char *firstFrame; // nullptr: a hello; "binary": a binary frame
    int protocolVersion;
    const char *code;
    int closeCode;
    const char *closeReason;
};

class WidgetHelloRefusal : public WidgetRuntimeCoreTest, public testing::WithParamInterface<HelloRefusalCase> {};

} // namespace

TEST_P(WidgetHelloRefusal, RefusesWithTheErrorFrameAndCloseCodeOfItsCase)
{
    const HelloRefusalCase &row = GetParam();
    RendererClient client(port);
    ASSERT_TRUE(client.waitConnected());
    const QString id = QString::fromUtf8(row.instanceId);
    // The null check comes first because QByteArray turns a null pointer into an empty array,
    // which would then go out as an empty text.
    if (!row.firstFrame)
        client.sendHello(id, row.key ? QString::fromUtf8(row.key) : keyOf(id), row.protocolVersion);
    else if (QByteArray(row.firstFrame) == "binary")
        client.socket.sendBinaryMessage(QByteArray("hello"));
    else
        client.sendText(QString::fromUtf8(row.firstFrame));
    // After the close no more frames can come, so the list compared next is final: one error frame
    // and nothing else.
    ASSERT_TRUE(client.waitClosed());
    ASSERT_EQ(client.types(), QStringList{QStringLiteral("error")});
    EXPECT_EQ(client.frames[0]["code"], row.code);
    EXPECT_EQ(client.closeCode, row.closeCode);
    EXPECT_EQ(client.closeReason, QString::fromUtf8(row.closeReason));
    EXPECT_EQ(core->openConnectionCount(id), 0);
}

// The rows also fix which check wins. A wrong version is refused even with the right key. A broken
// instance answers 4409 when the key is right and 4401 to a guess, so a page without the key does
// not learn its state. An unknown id and a wrong key share the code authentication_failed and
// differ in the close code, 4410 against 4401.
INSTANTIATE_TEST_SUITE_P(
    Rows, WidgetHelloRefusal,
    testing::Values(
        HelloRefusalCase{"wrongVersionRightKey", "chat-1", nullptr, nullptr, 2, "unsupported_protocol", 4400,
                         "Unsupported protocol"},
        HelloRefusalCase{"keyOneCharacterOff", "chat-1", "key-chat-2", nullptr, 1, "authentication_failed", 4401,
                         "Authentication failed"},
        HelloRefusalCase{"unknownInstance", "nobody", nullptr, nullptr, 1, "authentication_failed", 4410,
                         "Access key not found"},
        HelloRefusalCase{"settingsFailedToLoad", "chat-broken", nullptr, nullptr, 1, "widget_unavailable", 4409,
                         "Widget unavailable"},
        HelloRefusalCase{"brokenInstanceWrongKey", "chat-broken", "guess", nullptr, 1, "authentication_failed", 4401,
                         "Authentication failed"},
        HelloRefusalCase{"binaryFrame", "chat-1", nullptr, "binary", 1, "invalid_message", 4400, "Invalid message"},
        HelloRefusalCase{"jsonArray", "chat-1", nullptr, "[1]", 1, "invalid_message", 4400, "Invalid message"},
        HelloRefusalCase{"noAccessKey", "chat-1", nullptr, R"({"type":"hello","protocolVersion":1,"instanceId":"chat-1"})",
                         1, "invalid_message", 4400, "Invalid message"}),
    [](const testing::TestParamInfo<HelloRefusalCase> &testCase) { return std::string(testCase.param.name); });

// A key the secure store does not give (a locked keyring, a store that came
// back empty) is no proof that the page's key is wrong: the page is told to
// come back, and the same hello is welcomed once the store has the key.
TEST_F(WidgetRuntimeCoreTest, AHelloWhoseKeyTheStoreDoesNotGiveMayComeBackAndIsWelcomedOnceItDoes)
{
    const QString id = QStringLiteral("chat-1");
    const QString storageKey = SecureWidgetAccessKeyStore::storageKey(id);
    const QString stored = *credentials.value(storageKey);
    // The two ways of having no key: an entry with empty text, and no entry at all.
    for (const QString &missing : {QString(), QStringLiteral("removed")}) {
        if (missing.isEmpty())
            credentials.setValue(storageKey, QString());
        else
            awaitTask(credentials.remove(storageKey));
        RendererClient refused(port);
        ASSERT_TRUE(refused.waitConnected());
        refused.sendHello(id, keyOf(id));
        ASSERT_TRUE(refused.waitClosed());
        // The error frame has the same code as for a wrong key, so the close code is what tells
        // the cases apart: 4410 here, 4401 there.
        EXPECT_EQ(refused.closeCode, 4410) << missing.toStdString();
        EXPECT_EQ(refused.closeReason, QStringLiteral("Access key not found"));
        EXPECT_EQ(refused.frames.value(0)["code"], "authentication_failed");
    }
    EXPECT_FALSE(log.contains(QStringLiteral("Widget authentication failed.")));

    credentials.setValue(storageKey, stored);
    auto welcomed = connectRenderer(id);
    EXPECT_EQ(welcomed->types().first(), QStringLiteral("welcome"));
    EXPECT_EQ(core->openConnectionCount(id), 1);
}

TEST_F(WidgetRuntimeCoreTest, ASilentRendererIsRefusedAfterFiveSecondsOnTheClock)
{
    RendererClient client(port);
    ASSERT_TRUE(client.waitConnected());
    // The page can believe itself connected before the host has taken in the socket. Advancing the
    // clock that early could go by before the five seconds have begun, and the timeout would not
    // come.
    ASSERT_TRUE(waitUntil([&] { return host->rendererSocketCount() == 1; }));
    clock.advance(std::chrono::milliseconds(4999));
    // Gives a timeout that fires too early the chance to run; 4999 ms must not be enough, and the
    // next millisecond completes the 5000.
    QCoreApplication::processEvents();
    EXPECT_FALSE(client.closed);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.types(), QStringList{QStringLiteral("error")});
    EXPECT_EQ(client.frames[0]["code"], "hello_timeout");
    EXPECT_EQ(client.closeCode, 4408);
    EXPECT_EQ(client.closeReason, QStringLiteral("HELLO timeout"));
}

TEST_F(WidgetRuntimeCoreTest, AcceptsARealVersionAndIgnoresWhatTheRendererSaysAfterItsHello)
{
    RendererClient client(port);
    ASSERT_TRUE(client.waitConnected());
    client.sendHello(QStringLiteral("chat-1"), keyOf(QStringLiteral("chat-1")), 1.0);
    // Before the welcome, too: a binary frame and a second hello change nothing.
    client.socket.sendBinaryMessage(QByteArray("early"));
    // If this hello were examined, its wrong key would end the connection.
    client.sendHello(QStringLiteral("chat-1"), QStringLiteral("wrong"));
    // The pinned message follows the welcome, so once it is in, the greeting is through.
    ASSERT_TRUE(waitUntil([&] { return client.types().contains(QStringLiteral("pinnedMessage")); }));
    EXPECT_EQ(client.types().first(), QStringLiteral("welcome"));
    client.sendText(QStringLiteral("[\"anything\"]"));
    // Another instance and a wrong key: the page stays bound to the instance of its first hello.
    client.sendHello(QStringLiteral("alerts-1"), QStringLiteral("wrong"));
    // Without the round trip the checks could run before the host has read the two texts above.
    ASSERT_TRUE(client.roundTrip());
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 1);
}

TEST_F(WidgetRuntimeCoreTest, ANewChatRendererGetsItsHistoryBeforeALiveEventThatArrivesMeanwhile)
{
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("first"));
    emitChat(StreamPlatform::tiktok, QStringLiteral("m2"), QStringLiteral("not on this widget's platforms"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m3"), QStringLiteral("second"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m4"), QStringLiteral("third"));
    settle();
    ASSERT_EQ(liveEvents.size(), 4);
    // A reference into liveEvents, used up in building late, before publishing another event can
    // make the list grow.
    const UnifiedEvent &last = liveEvents.last();
    // It shares user and payload with the third message, so its text would read the same; the id
    // late-1 is what sets it apart below. The higher sequence makes it newer than the history.
    const UnifiedEvent late(QStringLiteral("late-1"), 1, last.type(), last.platform(), std::nullopt, std::nullopt,
                            std::nullopt, last.occurredAt(), last.receivedAt(), last.sequence() + 100, last.user(),
                            last.payload(), last.policy());
    // The live event reaches the bus while the new renderer's history is read.
    bool published = false;
    onHistoryRead = [this, late, &published] {
        if (published)
            return;
        // Set before publishing, so a history read set off by the publish itself returns at once
        // and the event goes out a single time.
        published = true;
        runtime->eventBus().publish(late);
    };
    auto client = connectRenderer(QStringLiteral("chat-1"));
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("event")).size() == 3; }));
    QStringList texts;
    for (const Json &frame : client->framesOf(QStringLiteral("event")))
        texts.append(jsonStringValue(frame["event"]["eventId"]) == QStringLiteral("late-1")
                         ? QStringLiteral("live")
                         : jsonStringValue(frame["event"]["payload"]["plainText"]));
    // The last two Twitch messages (maxVisibleMessages 2), oldest first, then the live one.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("live")}));
    EXPECT_EQ(client->types().first(), QStringLiteral("welcome"));
}

TEST_F(WidgetRuntimeCoreTest, HidingAMessageTellsEveryRendererAndAViewersPermissionRemovesTheirMessages)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    auto alerts = connectRenderer(QStringLiteral("alerts-1"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hello"), QStringLiteral("u1"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m2"), QStringLiteral("again"), QStringLiteral("u2"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return chat->framesOf(QStringLiteral("event")).size() == 2; }));
    EXPECT_TRUE(alerts->framesOf(QStringLiteral("event")).isEmpty());

    // The removal goes to both pages, even to alerts-1, which was not sent the message.
    awaitTask(runtime->messageModerationController().setDisposition(liveEvents[0].eventId(), MessageModerationDisposition::hidden));
    ASSERT_TRUE(waitUntil([&] { return alerts->framesOf(QStringLiteral("eventRemoved")).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return chat->framesOf(QStringLiteral("eventRemoved")).size() == 1; }));
    EXPECT_EQ(jsonStringValue(chat->framesOf(QStringLiteral("eventRemoved"))[0]["eventId"]), liveEvents[0].eventId());

    // The last argument takes the widget permission from u2, the author of m2, which brings the
    // second removal.
    runtime->identityResolver().upsertOverride(
        UserOverride(StreamPlatform::twitch, QStringLiteral("u2"), std::nullopt, std::nullopt, false));
    ASSERT_TRUE(waitUntil([&] { return chat->framesOf(QStringLiteral("eventRemoved")).size() == 2; }));
    EXPECT_EQ(jsonStringValue(chat->framesOf(QStringLiteral("eventRemoved"))[1]["eventId"]), liveEvents[1].eventId());
    EXPECT_TRUE(log.contains(QStringLiteral("Widget public messages removed after user widget permission changed.")));
    // The viewer's later messages stay out of the widget.
    emitChat(StreamPlatform::twitch, QStringLiteral("m3"), QStringLiteral("muted"), QStringLiteral("u2"));
    // Another viewer's message after it: once that one is in, the muted one would be too.
    emitChat(StreamPlatform::twitch, QStringLiteral("m4"), QStringLiteral("heard"), QStringLiteral("u1"));
    settle();
    ASSERT_TRUE(waitUntil([&] {
        const QList<Json> frames = chat->framesOf(QStringLiteral("event"));
        return !frames.isEmpty() && dumpJsonText(frames.last()).contains(QStringLiteral("heard"));
    }));
    // Three events in all: hello, again and heard. A fourth would be the muted one.
    EXPECT_EQ(chat->framesOf(QStringLiteral("event")).size(), 3);
}

// The runtime remembers the newest chat messages once each (a message routed
// to a page is remembered again on the way), up to its limit: a viewer whose
// widget messages are switched off has each remembered message removed once,
// and a message forgotten long ago is not named.
TEST_F(WidgetRuntimeCoreTest, RemembersTheNewestChatMessagesOnceEach)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    emitChat(StreamPlatform::twitch, QStringLiteral("first"), QStringLiteral("long ago"), QStringLiteral("early"));
    // With the limit L this makes L + 2 messages: first, the L messages from m0 on, then last. The
    // two oldest, first and m0, are pushed out, and last takes the newest place.
    for (int i = 0; i < WidgetRuntimeCore::rememberedChatLimit; ++i)
        emitChat(StreamPlatform::twitch, QStringLiteral("m%1").arg(i), QStringLiteral("hi"), QStringLiteral("crowd"));
    emitChat(StreamPlatform::twitch, QStringLiteral("last"), QStringLiteral("just now"), QStringLiteral("late"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return core->rememberedChatCount() == WidgetRuntimeCore::rememberedChatLimit; }));
    // The count already stands at the limit before last is processed, so the wait for its text is
    // needed as well.
    ASSERT_TRUE(waitUntil([&] {
        const QList<Json> frames = chat->framesOf(QStringLiteral("event"));
        return !frames.isEmpty() && dumpJsonText(frames.last()).contains(QStringLiteral("just now"));
    }));

    // The forgotten viewer goes first: a removal for early would be sent ahead of the one for late
    // and be seen.
    for (const QString &viewer : {QStringLiteral("early"), QStringLiteral("late")})
        runtime->identityResolver().upsertOverride(
            UserOverride(StreamPlatform::twitch, viewer, std::nullopt, std::nullopt, false));
    ASSERT_TRUE(waitUntil([&] { return !chat->framesOf(QStringLiteral("eventRemoved")).isEmpty(); }));
    // Leaves time for a second removal of the same message, which would show that it was
    // remembered twice.
    settle();
    const QList<Json> removed = chat->framesOf(QStringLiteral("eventRemoved"));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(jsonStringValue(removed[0]["eventId"]), liveEvents.last().eventId());
    // A removed message is forgotten too, which frees one place.
    EXPECT_EQ(core->rememberedChatCount(), WidgetRuntimeCore::rememberedChatLimit - 1);
}

TEST_F(WidgetRuntimeCoreTest, TestDataWithholdsLiveFramesButNotSettingsThemeOrRemovals)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    awaitTask(core->showTestData(QStringLiteral("chat-1"), std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return chat->types().contains(QStringLiteral("reset")); }));
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("withheld"));
    settle();
    awaitTask(instances->updateTheme(QStringLiteral("chat-1"), WidgetThemeConfig(QStringLiteral("lumora.night"), 1)));
    // The theme change comes after the message, so when it arrives, a live frame let through by
    // mistake would be there already.
    ASSERT_TRUE(waitUntil([&] { return chat->types().contains(QStringLiteral("themeUpdate")); }));
    // Only the ten sample events, never the live one.
    const QList<Json> shown = chat->framesOf(QStringLiteral("event"));
    EXPECT_EQ(shown.size(), 10);
    for (const Json &frame : shown)
        EXPECT_TRUE(frame["event"]["eventId"].get<std::string>().starts_with("preview-runtime-test-chat-1-"));

    // Marks the end of the frames so far, so that the list taken after clearing holds just what
    // clearing sent.
    const qsizetype before = chat->frames.size();
    awaitTask(core->clearTestData(QStringLiteral("chat-1")));
    // Ten samples plus the withheld message, which comes back from the history now that live data
    // is shown again.
    ASSERT_TRUE(waitUntil([&] { return chat->framesOf(QStringLiteral("event")).size() == 11; }));
    const QStringList after = chat->types().mid(before);
    EXPECT_EQ(after, (QStringList{QStringLiteral("reset"), QStringLiteral("settingsUpdate"), QStringLiteral("pinnedMessage"),
                                  QStringLiteral("event")}));
    EXPECT_THROW(awaitTask(core->showTestData(QStringLiteral("chat-broken"), std::nullopt, std::nullopt)), StateError);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget test data cleared for chat-1.")));
}

TEST_F(WidgetRuntimeCoreTest, ClearingTestDataNobodyWatchesSaysNothing)
{
    awaitTask(core->showTestData(QStringLiteral("chat-1"), std::nullopt, std::nullopt));
    EXPECT_TRUE(core->isTestDataActive(QStringLiteral("chat-1")));
    awaitTask(core->clearTestData(QStringLiteral("chat-1")));
    awaitTask(core->clearTestData(QStringLiteral("chat-1")));
    EXPECT_FALSE(core->isTestDataActive(QStringLiteral("chat-1")));
    // The entries are joined because contains on the list would match whole entries, and the words
    // sought are a part of one.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("test data cleared")));
}

// A page connected at the deletion is closed with 4404; one that was away
// then (the source hidden, the network down) and says hello afterwards is
// closed the same way, never told to come back for a key.
TEST_F(WidgetRuntimeCoreTest, DeletingAWidgetClosesItsRenderersAndRefusesThemAfterwards)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    auto away = connectRenderer(QStringLiteral("alerts-1"));
    away->socket.close();
    ASSERT_TRUE(away->waitClosed());
    // Waits for the host to notice the close; otherwise the deletion could still find alerts-1
    // connected, and the case of an absent page would not be tested.
    ASSERT_TRUE(waitUntil([&] { return core->openConnectionCount(QStringLiteral("alerts-1")) == 0; }));
    awaitTask(instances->remove(QStringLiteral("chat-1")));
    awaitTask(instances->remove(QStringLiteral("alerts-1")));
    ASSERT_TRUE(chat->waitClosed());
    EXPECT_EQ(chat->closeCode, 4404);
    EXPECT_EQ(chat->closeReason, QStringLiteral("Widget deleted"));
    // Both ids have to remain known as deleted; for an id that was never known the answer is 4410,
    // as the unknownInstance row shows.
    for (const QString &id : {QStringLiteral("chat-1"), QStringLiteral("alerts-1")}) {
        auto again = connectRenderer(id, false);
        ASSERT_TRUE(again->waitClosed());
        EXPECT_TRUE(again->frames.isEmpty()) << "no key error: the widget is gone, " << id.toStdString();
        EXPECT_EQ(again->closeCode, 4404) << id.toStdString();
        EXPECT_EQ(again->closeReason, QStringLiteral("Widget deleted")) << id.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Widget renderer refused: instance alerts-1 was deleted.")));
}

TEST_F(WidgetRuntimeCoreTest, AnnouncesOnlyHttpsAvatarsOfRememberedTwitchViewers)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hello"), QStringLiteral("viewer-7"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return chat->framesOf(QStringLiteral("event")).size() == 1; }));
    // Refused for its http address, the next one for a viewer without a remembered message; the
    // third passes both checks.
    core->updateTwitchUserAvatar(QStringLiteral("viewer-7"), QUrl(QStringLiteral("http://cdn/a.png")));
    core->updateTwitchUserAvatar(QStringLiteral("nobody"), QUrl(QStringLiteral("https://cdn/a.png")));
    core->updateTwitchUserAvatar(QStringLiteral("viewer-7"), QUrl(QStringLiteral("https://cdn/a.png")));
    // An update for the refused addresses would have come before the accepted one's.
    ASSERT_TRUE(waitUntil([&] { return !chat->framesOf(QStringLiteral("userAvatarUpdate")).isEmpty(); }));
    const QList<Json> updates = chat->framesOf(QStringLiteral("userAvatarUpdate"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0]["eventIds"], Json::array({liveEvents[0].eventId()}));
    EXPECT_EQ(updates[0]["avatarUrl"], "https://cdn/a.png");
}

TEST_F(WidgetRuntimeCoreTest, ShutdownClosesEveryRendererAsGoingAway)
{
    auto chat = connectRenderer(QStringLiteral("chat-1"));
    auto alerts = connectRenderer(QStringLiteral("alerts-1"));
    awaitTask(core->dispose());
    ASSERT_TRUE(chat->waitClosed());
    ASSERT_TRUE(alerts->waitClosed());
    // WebSocket's standard code for an endpoint going away, unlike the application's own codes
    // from 4400 on.
    EXPECT_EQ(chat->closeCode, 1001);
    EXPECT_EQ(alerts->closeReason, QStringLiteral("Desktop shutting down"));
}

// A web address reaches a chat renderer as the placeholder of the streamer's
// language once one is given, in the text and as its link fragment.
TEST_F(WidgetRuntimeCoreTest, ALinkReachesTheRendererAsThePlaceholderOfTheStreamersLanguage)
{
    auto client = connectRenderer(QStringLiteral("chat-1"));
    // Set while the page is already connected: the change applies to later events without a new
    // hello.
    core->setLinkPlaceholder(QStringLiteral("[link]"));
    emitChat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("see https://x.example/a now"));
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("event")).size() == 1; }));
    const Json frame = client->framesOf(QStringLiteral("event")).first();
    EXPECT_EQ(jsonStringValue(frame["event"]["payload"]["plainText"]), QStringLiteral("see [link] now"));
    // The default placeholder is searched for in the whole frame, so a fragment still using it
    // would be found too.
    EXPECT_FALSE(dumpJsonText(frame).contains(QStringLiteral("ссылка")));
}
