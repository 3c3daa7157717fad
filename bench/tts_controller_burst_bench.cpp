// Figures of chat speech under a burst: 200 chat messages a second for ten
// minutes of (virtual) time against a provider that answers at once and a
// playback that takes two seconds per utterance. The queue stays at its 25
// items and drops the rest; resident memory must stay flat. It prints
// figures; it asserts nothing.

#include "features/tts/application/tts_controller.h"

#include "core/events/application/unified_event_bus.h"
#include "core/common/completion.h"
#include "support/virtual_clock.h"

#include "tts_chat_messages.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>
#include "resident_memory.h"

namespace {

// Answers every synthesis at once with a small WAV-sized buffer.
class InstantProvider final : public TtsProvider {
public:
    // The token is checked once, before the audio is built. As this is a coroutine, the exception
    // ends up in the returned task and reaches whoever awaits it instead of being thrown at the
    // call itself.
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override
    {
        token.throwIfCancelled();
        // Each answer allocates a fresh buffer of 32 * 1024 = 32,768 bytes, so audio that stayed
        // referenced after its turn would show in the resident memory. The two seconds given here
        // are the duration that ClockPlayback waits for; the bytes are not read by it.
        co_return TtsAudio(request.text, QByteArray(32 * 1024, '\0'), std::chrono::seconds(2));
    }
    QCoro::Task<void> dispose() override { co_return; }
};

// Plays each utterance for two seconds of the virtual clock.
class ClockPlayback final : public TtsPlayback {
public:
    explicit ClockPlayback(Clock &clock) : _clock(clock) {}
    QCoro::Task<void> play(TtsAudio audio, TtsCancellationToken token) override
    {
        // The coroutine frame holds the Wait across the suspension, and with it the timer and the
        // cancellation registration, which must live until one of the two has settled the wait.
        const std::shared_ptr<Wait> wait = arm(audio.duration(), token);
        co_await wait->done.wait();
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }

private:
    struct Wait {
        Completion done;
        std::unique_ptr<ScheduledTimer> timer;
        CancellationRegistration cancel;
    };

    // Lambdas are built outside the coroutine body (a g++ 12 pitfall).
    std::shared_ptr<Wait> arm(std::chrono::microseconds duration, const TtsCancellationToken &token)
    {
        auto wait = std::make_shared<Wait>();
        // Both callbacks capture a copy of the Completion and not the Wait. Capturing the shared
        // pointer would make a cycle: the Wait owns the timer, whose callback would own the Wait.
        // This relies on copies of a Completion settling the same wait.
        const Completion done = wait->done;
        wait->timer = _clock.singleShot(duration, [done] { done.complete(); });
        wait->cancel = token.onCancelled([done] { done.fail(std::make_exception_ptr(TtsCancelledException())); });
        return wait;
    }

    // Held by reference, so the clock must outlive the playback; main declares it first.
    Clock &_clock;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VirtualClock clock;
    UnifiedEventBus bus;
    InstantProvider provider;
    ClockPlayback playback(clock);
    TtsController controller(
        bus, false, TtsTextSettings(), [](const QString &text) { return text.startsWith(QLatin1String("!sr")); },
        [](const PlatformUser &) { return true; }, playback, provider,
        [](const PlatformUser &user) {
            return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName());
        },
        [](const PlatformUser &) { return std::optional<QString>(); });
    controller.start();
    bool enabled = false;
    // The lambda captures nothing on purpose. Its closure is a temporary that dies with this
    // statement, while the coroutine may still be suspended; references passed as parameters stay
    // in the coroutine frame and point at locals of main.
    [](TtsController &c, bool &flag) -> QCoro::Task<void> {
        co_await c.setEnabled(true);
        flag = true;
    }(controller, enabled);
    // Gives work that setEnabled left in the event loop a chance to finish before the burst. The
    // flag is printed with the last line, so a run with speech still off can be told from a real
    // one.
    QCoreApplication::processEvents();

    constexpr int perSecond = 200;
    constexpr int seconds = 600;
    // A pool of 200 * 10 = 2,000 messages, reused every ten virtual seconds. It is built before
    // the first memory reading, so it does not count as growth.
    const auto messages = benchChatMessages(perSecond * 10);
    const double startMiB = residentMiB();
    double peakMiB = startMiB;
    qint64 sequence = 0;
    std::printf("burst: %d messages/s for %d virtual seconds, resident at start %.1f MiB\n", perSecond, seconds,
                startMiB);
    for (int second = 1; second <= seconds; ++second) {
        for (int i = 0; i < perSecond; ++i) {
            ++sequence;
            // The remainder gives 300 different viewers: sequence 1 and sequence 301 are both
            // "user-1".
            const PlatformUser user(StreamPlatform::twitch, QStringLiteral("user-%1").arg(sequence % 300),
                                    QStringLiteral("Viewer %1").arg(sequence % 300));
            bus.publish(UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                                     StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt,
                                     clock.now(), clock.now(), sequence, user,
                                     messages[static_cast<std::size_t>(sequence % (perSecond * 10))], {}));
        }
        // Time moves only here, so the 200 messages of one second carry the same timestamp. A
        // two-second playback started during the burst comes due at the second advance after it.
        clock.advance(std::chrono::seconds(1));
        peakMiB = std::max(peakMiB, residentMiB());
        if (second % 120 == 0) {
            const TtsSnapshot s = controller.snapshot();
            std::printf("  t=%4ds received %7d queued %2lld dropped %7d filtered %5d spoken %4d resident %.1f MiB\n",
                        second, s.received, static_cast<long long>(s.items.size()), s.dropped, s.filtered, s.spoken,
                        residentMiB());
        }
    }
    std::printf("burst: resident peak %.1f MiB, growth %.1f MiB over %lld messages (enabled %d)\n", peakMiB,
                peakMiB - startMiB, static_cast<long long>(sequence), enabled ? 1 : 0);
    return 0;
}
