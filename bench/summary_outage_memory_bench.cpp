// Figures of the AI summary over an outage: a service that refuses every
// summary while YouTube chat arrives at 10 messages a second for 50 minutes
// of (virtual) time, each message carrying its platform JSON as the
// connector keeps it. It prints the messages the summary window holds and
// the heap in use as the outage goes on, then lets the service answer and
// prints how many requests follow and how many messages the first carries.
// It prints figures; it asserts nothing.

#include "features/ai_summary/application/summary_controller.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "support/fake_youtube_api.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>

#include <cstdio>
#include <malloc.h>

namespace {

// Refuses every request at once while `refusing`, else answers at once.
class OutageGenerator final : public SummaryGenerator {
public:
    QCoro::Task<SummaryGenerationResult> generate(SummaryGenerationRequest request) override
    {
        requestSizes.append(request.messages.size());
        if (refusing)
            throw SummaryGenerationException(QStringLiteral("HTTP_404"), QStringLiteral("Not found"));
        co_return SummaryGenerationResult{request.requestId, QStringLiteral("bench"), std::nullopt,
                                          QStringLiteral("summary"), UtcTime::fromMicros(1), std::nullopt};
    }
    void dispose() override {}

    bool refusing = true;
    QList<qsizetype> requestSizes;
};

double heapMiB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// A connection to nothing, for the inputs the bench does not drive.
template<typename T>
SummarySubscription<T> none()
{
    return [](QObject *, std::function<void(const T &)>) { return QMetaObject::Connection(); };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VirtualClock clock;
    UnifiedEventBus bus;
    auto generator = std::make_shared<OutageGenerator>();
    SummaryControllerInputs inputs;
    inputs.fallbackStreamerName = QStringLiteral("Streamer");
    inputs.events = [&bus](QObject *context, std::function<void(const UnifiedEvent &)> listener) {
        return QObject::connect(&bus, &UnifiedEventBus::eventPublished, context, std::move(listener));
    };
    inputs.generator = generator;
    inputs.initialSettings = SummarySettings().copyWith({.enabled = true, .messageThreshold = 20});
    inputs.localeCode = QStringLiteral("en");
    inputs.moderationChanges = none<MessageModerationChange>();
    inputs.activeSessionIds = none<std::optional<QString>>();
    inputs.overrideChanges = none<UserOverrideChange>();
    SummaryController controller(std::move(inputs), clock);
    controller.start();

    constexpr int perSecond = 10;
    constexpr int minutes = 50;
    constexpr int messages = perSecond * 60 * minutes;
    EventPolicyDecision policy;
    policy.ttsAllowed = true;
    policy.summaryAllowed = true;
    const auto publish = [&](qint64 n) {
        const QString id = QStringLiteral("local-m-%1").arg(n);
        const QString text = QStringLiteral("Chat message %1").arg(n);
        const QString author = QStringLiteral("UCviewer%1").arg(n % 50);
        Json raw = FakeYouTubeApi::textMessage(id, text, author);
        bus.publish(UnifiedEvent(id, 1, UnifiedEventType::chatMessage, StreamPlatform::youtube, id, std::nullopt,
                                 QStringLiteral("session-1"), clock.now(), clock.now(), n,
                                 PlatformUser(StreamPlatform::youtube, author, QStringLiteral("Viewer %1").arg(n % 50)),
                                 std::make_shared<ChatMessagePayload>(text), policy, SharedJson(Json::object()),
                                 SharedJson(std::move(raw))));
        QCoreApplication::processEvents();
    };

    malloc_trim(0);
    const double startMiB = heapMiB();
    std::printf("outage: %d messages/s for %d virtual minutes, every summary refused; heap in use at start %.1f MiB\n",
                perSecond, minutes, startMiB);
    for (qint64 n = 1; n <= messages; ++n) {
        clock.advance(std::chrono::milliseconds(1000 / perSecond));
        publish(n);
        if (n % (perSecond * 60 * 10) == 0) {
            const SummarySnapshot s = controller.snapshot();
            std::printf("  minute %2lld: window %6d messages, state %s, attempts %3lld, heap in use %.1f MiB (%+.1f)\n",
                        n / (perSecond * 60), s.pendingCount, qPrintable(toName(s.state)),
                        static_cast<long long>(generator->requestSizes.size()), heapMiB(), heapMiB() - startMiB);
        }
    }

    // The service answers again: after the pause, the threshold's worth of
    // new messages.
    generator->refusing = false;
    const qsizetype before = generator->requestSizes.size();
    clock.advance(SummaryController::retryPause);
    for (qint64 n = messages + 1; n <= messages + 20; ++n)
        publish(n);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const qsizetype after = generator->requestSizes.size();
    std::printf("recovery: %lld request(s) after the service answers again, the first with %lld messages; window %d\n",
                static_cast<long long>(after - before),
                static_cast<long long>(after > before ? generator->requestSizes[before] : 0),
                controller.snapshot().pendingCount);
    return 0;
}
