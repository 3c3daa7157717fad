/*
 * Checks the value types of the event model: enum names and their JSON form, platform users, and
 * normalized and unified events. A change to a user or an event is made through copyWith or
 * withSequence, which return a new value, so the tests look at the original as well as at the
 * copy. Where the point is that data is shared, they compare addresses or payload pointers, not
 * contents. The last two tests carry events across threads and through QVariant, after registering
 * the meta types.
 */
#include "core/events/domain/event_model_meta_types.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

TEST(EnumNames, RoundTripByValueNameInDeclarationOrder)
{
    EXPECT_EQ(toName(StreamPlatform::kick), QStringLiteral("kick"));
    EXPECT_EQ(fromName<StreamPlatform>(QStringLiteral("youtube")), StreamPlatform::youtube);
    // Names are matched with their case, and an unknown one gives no value instead of throwing or
    // falling back to a default.
    EXPECT_EQ(fromName<StreamPlatform>(QStringLiteral("YouTube")), std::nullopt);
    EXPECT_EQ(fromName<UnifiedEventType>(QStringLiteral("raid")), UnifiedEventType::raid);
    EXPECT_EQ(toName(UnifiedEventType::unknown), QStringLiteral("unknown"));
    // Pins the number of types: whoever adds one has to come here and change it.
    EXPECT_EQ(enumCount<UnifiedEventType>, 22u);
    // Covers all the types, so a name missing for one of them fails with that name printed.
    for (const UnifiedEventType type : enumValues<UnifiedEventType>())
        EXPECT_EQ(fromName<UnifiedEventType>(toName(type)), type) << toName(type).toStdString();
    const auto platforms = enumValues<StreamPlatform>();
    EXPECT_EQ(platforms.front(), StreamPlatform::youtube);
    EXPECT_EQ(platforms.back(), StreamPlatform::kick);
    // The label is for people and has its own spelling; the name, "tiktok", is the one that is
    // stored.
    EXPECT_EQ(displayLabel(StreamPlatform::tiktok), QStringLiteral("TikTok"));
}

TEST(EnumNames, JsonCarriesTheNameNeverTheOrdinal)
{
    const Json json{{"platform", StreamPlatform::twitch}, {"role", PlatformUserRole::broadcaster}};
    EXPECT_EQ(dumpJson(json), R"({"platform":"twitch","role":"broadcaster"})");
    EXPECT_EQ(Json("tiktok").get<StreamPlatform>(), StreamPlatform::tiktok);
    // A number is refused even where it could be an ordinal, so reordering the enum cannot change
    // the meaning of a document.
    EXPECT_THROW((void)Json(2).get<StreamPlatform>(), nlohmann::json::type_error);
}

TEST(PlatformUser, KeyIsPlatformNameAndId)
{
    EXPECT_EQ(PlatformUser(StreamPlatform::kick, QStringLiteral("abc"), QStringLiteral("A")).key(),
              QStringLiteral("kick:abc"));
}

TEST(PlatformUser, RolesAreAnInsertionOrderedSet)
{
    // The second "vip" is dropped and the first keeps its place, so the order is the one given,
    // not the enum's.
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("1"), QStringLiteral("U"), std::nullopt,
                            {PlatformUserRole::vip, PlatformUserRole::moderator, PlatformUserRole::vip});
    EXPECT_EQ(user.roles(), (QList<PlatformUserRole>{PlatformUserRole::vip, PlatformUserRole::moderator}));
}

TEST(PlatformUser, CopyWithKeepsWhatIsAbsent)
{
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("1"), QStringLiteral("U"),
                            QStringLiteral("https://a/1.png"), {PlatformUserRole::vip},
                            {PlatformUserBadge(QStringLiteral("vip/1"))});
    // No field is set in the changes, so everything comes from the original.
    const PlatformUser same = user.copyWith({});
    EXPECT_EQ(same.avatarUrl(), QStringLiteral("https://a/1.png"));
    ASSERT_EQ(same.badges().size(), 1);

    // A list that is given replaces the old one and is not added to it: one badge before, two
    // after, not three. The avatar and the roles, not mentioned, stay.
    const PlatformUser changed = user.copyWith(
        {.badges = QList<PlatformUserBadge>{PlatformUserBadge(QStringLiteral("a")), PlatformUserBadge(QStringLiteral("b"))}});
    EXPECT_EQ(changed.avatarUrl(), QStringLiteral("https://a/1.png"));
    EXPECT_EQ(changed.badges().size(), 2);
    EXPECT_EQ(changed.roles(), user.roles());

    EXPECT_EQ(user.copyWith({.avatarUrl = QStringLiteral("https://a/2.png")}).avatarUrl(),
              QStringLiteral("https://a/2.png"));
}

TEST(ResolvedPlatformUser, HasCustomNameOnlyWhenNamesDiffer)
{
    // The last two arguments are the platform's name and the resolved one; equal texts do not
    // count as a custom name.
    const ResolvedPlatformUser same(StreamPlatform::youtube, QStringLiteral("u"), QStringLiteral("Ann"),
                                    QStringLiteral("Ann"));
    EXPECT_FALSE(same.hasCustomName());
    const ResolvedPlatformUser custom(StreamPlatform::youtube, QStringLiteral("u"), QStringLiteral("Ann"),
                                      QStringLiteral("Annie"));
    EXPECT_TRUE(custom.hasCustomName());
    EXPECT_EQ(custom.key(), QStringLiteral("youtube:u"));
}

namespace {

// Filled in every field, so that a copy which loses one can be noticed. The time ends in a single
// microsecond, which would be lost if it passed through milliseconds.
NormalizedPlatformEvent chatEvent()
{
    return NormalizedPlatformEvent(UnifiedEventType::chatMessage, StreamPlatform::twitch, QStringLiteral("m1"),
                                   QStringLiteral("live-1"), UtcTime::fromMicros(1'700'000'000'000'001),
                                   PlatformUser(StreamPlatform::twitch, QStringLiteral("1"), QStringLiteral("U")),
                                   std::make_shared<ChatMessagePayload>(QStringLiteral("hello")),
                                   Json{{"k", 1}}, Json{{"raw", true}});
}

} // namespace

TEST(NormalizedPlatformEvent, CopyWithReplacesOnlyTheUser)
{
    const NormalizedPlatformEvent event = chatEvent();
    const NormalizedPlatformEvent enriched = event.copyWith(
        event.user().copyWith({.avatarUrl = QStringLiteral("https://a/u.png")}));
    EXPECT_EQ(enriched.user().avatarUrl(), QStringLiteral("https://a/u.png"));
    EXPECT_FALSE(event.user().avatarUrl().has_value());
    // Compares pointers: both events hold the same payload object.
    EXPECT_EQ(enriched.payload(), event.payload());
    EXPECT_EQ(enriched.platformEventId(), QStringLiteral("m1"));
    EXPECT_EQ(enriched.occurredAt(), event.occurredAt());
    EXPECT_EQ(enriched.metadata(), (Json{{"k", 1}}));
    ASSERT_TRUE(enriched.rawData().has_value());
    // Equal addresses prove sharing, where equal contents would also hold for a deep copy.
    EXPECT_EQ(&enriched.rawData()->get(), &event.rawData()->get()) << "documents are shared, not copied";
}

TEST(NormalizedPlatformEvent, PlaceholderAndNullPayloadCarryAnEmptyGenericPayload)
{
    EXPECT_EQ(NormalizedPlatformEvent().payload()->summary(), QString());
    const NormalizedPlatformEvent event(UnifiedEventType::follow, StreamPlatform::kick, std::nullopt, std::nullopt,
                                        UtcTime(), PlatformUser(), nullptr);
    // A null payload is replaced when the event is built, so code that reads payload() can
    // dereference it without a check.
    ASSERT_NE(event.payload(), nullptr);
    EXPECT_EQ(UnifiedEvent().payload()->summary(), QString());
}

TEST(UnifiedEvent, CopiesShareOneRecordAndARenumberedCopyLeavesTheOriginal)
{
    const UnifiedEvent original(QStringLiteral("event-1"), 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
                                QStringLiteral("m1"), std::nullopt, QStringLiteral("session-1"), UtcTime::fromMicros(5),
                                UtcTime::fromMicros(6), 7,
                                PlatformUser(StreamPlatform::twitch, QStringLiteral("1"), QStringLiteral("U")),
                                std::make_shared<ChatMessagePayload>(QStringLiteral("hello")), EventPolicyDecision{},
                                Json{{"k", 1}});
    UnifiedEvent copy = original;
    // eventId() returns a reference into the record, so equal addresses mean one record behind
    // both events.
    EXPECT_EQ(&copy.eventId(), &original.eventId()) << "a copy shares the record";
    EXPECT_TRUE(copy.sharesRecordWith(original));

    const UnifiedEvent renumbered = original.withSequence(42);
    EXPECT_EQ(renumbered.sequence(), 42);
    EXPECT_EQ(original.sequence(), 7);
    EXPECT_EQ(copy.sequence(), 7);
    EXPECT_EQ(renumbered.eventId(), QStringLiteral("event-1"));
    EXPECT_EQ(renumbered.sessionId(), QStringLiteral("session-1"));
    EXPECT_EQ(renumbered.payload(), original.payload());
    // The renumbered event has its own record, but the metadata document inside is still the
    // shared one, so renumbering does not copy JSON.
    EXPECT_EQ(&renumbered.metadata(), &original.metadata()) << "documents are shared, not copied";
    EXPECT_FALSE(renumbered.sharesRecordWith(original)) << "a renumbered copy is a record of its own";

    // Moving leaves the source pointing at its record, so code that still holds the old event does
    // not meet a null one.
    const UnifiedEvent taken = std::move(copy);
    EXPECT_EQ(taken.eventId(), QStringLiteral("event-1"));
    EXPECT_EQ(copy.eventId(), QStringLiteral("event-1")) << "a moved-from event stays whole"; // NOLINT(bugprone-use-after-move)
    // Assignment switches this one variable to the other record. The shared record itself is not
    // written to, which is why the original keeps 7.
    copy = renumbered;
    EXPECT_EQ(copy.sequence(), 42);
    EXPECT_EQ(original.sequence(), 7) << "assigning to a copy leaves the others alone";
}

namespace {

// Exists to send signals from another thread. Q_OBJECT in a .cpp file needs the include of the
// generated .moc at the end.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void eventReady(const NormalizedPlatformEvent &event);
    void unifiedReady(const UnifiedEvent &event);
};

} // namespace

TEST(EventModelMetaTypes, EventsCrossAQueuedConnectionFromAnotherThread)
{
    // A queued connection stores copies of the arguments until delivery, for which Qt has to know
    // their types.
    registerEventModelMetaTypes();
    QThread worker;
    Emitter emitter;
    // From here on, calls queued to the emitter run in the worker. The receiver stays in the
    // test's thread.
    emitter.moveToThread(&worker);
    QObject receiver;
    QList<NormalizedPlatformEvent> received;
    // With the receiver as context, the connection becomes a queued one when the signal is sent
    // from the worker.
    QObject::connect(&emitter, &Emitter::eventReady, &receiver,
                     [&](const NormalizedPlatformEvent &event) { received.append(event); });
    worker.start();
    // Returns once the lambda has run, so the signal has been sent before the worker is told to
    // quit. On the caller's own thread this kind of call would deadlock.
    QMetaObject::invokeMethod(
        &emitter, [&] { emit emitter.eventReady(chatEvent()); }, Qt::BlockingQueuedConnection);
    worker.quit();
    // A QThread must not be destroyed while it runs, and with the worker finished nothing else
    // touches the list.
    worker.wait();

    EXPECT_TRUE(received.isEmpty()) << "delivered through the receiver's event loop, not the worker";
    // Delivers the queued event in the test's own thread; until now it was waiting in that
    // thread's event queue.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().platformEventId(), QStringLiteral("m1"));
    EXPECT_EQ(received.first().payload()->summary(), QStringLiteral("hello"));
}

TEST(EventModelMetaTypes, ValuesLiveInQVariants)
{
    registerEventModelMetaTypes();
    const QVariant variant = QVariant::fromValue(chatEvent());
    EXPECT_EQ(variant.value<NormalizedPlatformEvent>().user().key(), QStringLiteral("twitch:1"));
    // Finding a type by its name works once it is registered, which is what the call at the top
    // provides.
    EXPECT_TRUE(QMetaType::fromName("UnifiedEvent").isValid());
    EXPECT_TRUE(QMetaType::fromName("PlatformConnection").isValid());
}

#include "event_model_test.moc"
