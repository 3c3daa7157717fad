#include "desktop_core_fixture.h"

#include "app/runtime/revision_notifier.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/tts/application/tts_voice_catalog_controller.h"

#include <functional>

namespace {

UnifiedEvent spokenChat(int index)
{
    EventPolicyDecision policy;
    policy.ttsAllowed = true;
    policy.summaryAllowed = true;
    const QString id = QStringLiteral("burst-%1").arg(index);
    return UnifiedEvent(id, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch, std::nullopt, std::nullopt,
                        std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(2), 1000 + index,
                        PlatformUser(StreamPlatform::twitch, QStringLiteral("v%1").arg(index), QStringLiteral("Viewer")),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("message number %1").arg(index)), policy);
}

// Speech and the summary change with every message of a burst; the screens
// and their revisions hear of it once a frame, not once a message. The
// start-up's own work (the voice catalog's first load, the installed voices'
// scan) moves the same revisions when it ends, so it is let end first: under
// load it could otherwise end in the burst's frame.
TEST_F(DesktopCoreTest, ABurstOfChatReachesTheScreensOnceAFrame)
{
    struct Row {
        const char *name;
        std::function<QCoro::Task<void>(DesktopCoreController &)> switchOn;
        std::function<RevisionNotifier &(DesktopCoreController &)> revision;
        // The messages the feature took.
        std::function<int(DesktopCoreController &)> taken;
    };
    const Row rows[] = {
        {"speech", [](DesktopCoreController &core) { return core.setTtsEnabled(true); },
         [](DesktopCoreController &core) -> RevisionNotifier & { return core.ttsQueueRevision(); },
         [](DesktopCoreController &core) { return core.ttsSnapshot().received; }},
        {"summary",
         [](DesktopCoreController &core) -> QCoro::Task<void> {
             co_await core.setSummaryMessageThreshold(200);
             co_await core.setSummaryEnabled(true);
         },
         [](DesktopCoreController &core) -> RevisionNotifier & { return core.summaryRuntimeRevision(); },
         [](DesktopCoreController &core) { return core.summaryCollectedMessages(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<DesktopCoreController> core = create();
        awaitTask(row.switchOn(*core));
        awaitTask(core->ttsVoiceCatalog().load());
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !core->windowsTtsVoicesLoading();
        }));
        settle();
        int changes = 0;
        const QMetaObject::Connection counting =
            QObject::connect(core.get(), &DesktopCoreController::changed, [&changes] { ++changes; });
        const int revision = row.revision(*core).value();
        const int taken = row.taken(*core);

        for (int i = 0; i < 40; ++i)
            core->runtime().eventBus().publish(spokenChat(i));
        EXPECT_EQ(row.taken(*core), taken + 40);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(row.revision(*core).value(), revision);

        // The frame (on the virtual clock: the next turn of the loop) tells the
        // forty changes at once; other work of that turn may tell its own.
        QCoreApplication::sendPostedEvents();
        EXPECT_GE(changes, 1);
        EXPECT_EQ(row.revision(*core).value(), revision + 1);

        QObject::disconnect(counting);
        awaitTask(core->shutdown());
    }
}

// Speech that cannot be heard fails every message fast: the first failure
// becomes the workspace's status once, the next failures stay quiet until
// speech has worked again (switched on anew here).
TEST_F(DesktopCoreTest, ASpeechFailureIsToldOnceUntilSpeechWorksAgain)
{
    std::unique_ptr<DesktopCoreController> core = create();
    awaitTask(core->setTtsEnabled(true));
    settle();
    ASSERT_FALSE(core->statusMessage());
    const auto failOne = [&](int index) {
        const int failed = core->ttsSnapshot().failed;
        core->runtime().eventBus().publish(spokenChat(index));
        return waitUntil([&] {
            settle();
            return core->ttsSnapshot().failed > failed;
        });
    };
    ASSERT_TRUE(failOne(1));
    const std::optional<QString> error = core->ttsSnapshot().lastError;
    ASSERT_TRUE(error);
    EXPECT_EQ(core->statusMessage(), error);
    core->clearStatusMessage();

    ASSERT_TRUE(failOne(2));
    EXPECT_FALSE(core->statusMessage()) << "told once";

    awaitTask(core->setTtsEnabled(false));
    awaitTask(core->setTtsEnabled(true));
    settle();
    ASSERT_TRUE(failOne(3));
    EXPECT_EQ(core->statusMessage(), core->ttsSnapshot().lastError);
    awaitTask(core->shutdown());
}

} // namespace
