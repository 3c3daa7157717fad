#include "desktop_core_fixture.h"

#include "app/runtime/revision_notifier.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/runtime/lumora_core_runtime.h"

namespace {

UnifiedEvent spokenChat(int index)
{
    EventPolicyDecision policy;
    policy.ttsAllowed = true;
    const QString id = QStringLiteral("burst-%1").arg(index);
    return UnifiedEvent(id, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch, std::nullopt, std::nullopt,
                        std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(2), 1000 + index,
                        PlatformUser(StreamPlatform::twitch, QStringLiteral("v%1").arg(index), QStringLiteral("Viewer")),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("message number %1").arg(index)), policy);
}

// Speech changes with every message of a burst; the screens and the queue's
// revision hear of it once a frame, not once a message.
TEST_F(DesktopCoreTest, ABurstOfSpokenChatReachesTheScreensOnceAFrame)
{
    std::unique_ptr<DesktopCoreController> core = create();
    awaitTask(core->setTtsEnabled(true));
    settle();
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(core.get(), &DesktopCoreController::changed, [&changes] { ++changes; });
    const int queueRevision = core->ttsQueueRevision().value();
    const int received = core->ttsSnapshot().received;

    for (int i = 0; i < 40; ++i)
        core->runtime().eventBus().publish(spokenChat(i));
    EXPECT_EQ(core->ttsSnapshot().received, received + 40);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(core->ttsQueueRevision().value(), queueRevision);

    // The frame (on the virtual clock: the next turn of the loop) tells the
    // forty changes at once; other work of that turn may tell its own.
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(changes, 1);
    EXPECT_EQ(core->ttsQueueRevision().value(), queueRevision + 1);

    QObject::disconnect(counting);
    awaitTask(core->shutdown());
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
