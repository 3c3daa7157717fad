#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/policy/domain/user_override.h"
#include "features/ai_summary/application/summary_window.h"
#include "features/ai_summary/domain/summary_generator.h"
#include "features/ai_summary/domain/summary_settings.h"
#include "features/ai_summary/domain/summary_snapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Connects a listener to one of the controller's input streams for the
// lifetime of `context`; the controller disconnects it when disposed.
template<typename T>
using SummarySubscription = std::function<QMetaObject::Connection(QObject *context, std::function<void(const T &)>)>;

// What the composition root hands the summary controller.
struct SummaryControllerInputs {
    // The signed-in account's best name; "Streamer" when none is known.
    QString fallbackStreamerName;
    SummarySubscription<UnifiedEvent> events;
    std::shared_ptr<SummaryGenerator> generator;
    SummarySettings initialSettings;
    QString localeCode; // used when the summary language is "auto"
    // False only when the viewer's override switches speech off.
    std::function<bool(const PlatformUser &)> speechAllowed;
    // False only when the viewer's override switches widget messages off.
    std::function<bool(const PlatformUser &)> widgetAllowed;
    SummarySubscription<MessageModerationChange> moderationChanges;
    std::function<QCoro::Task<void>(SummarySettings)> writeSettings;
    // The viewer's resolved display name.
    std::function<QString(const PlatformUser &)> displayName;
    // The active live session's id, none when no session is active.
    SummarySubscription<std::optional<QString>> activeSessionIds;
    SummarySubscription<UserOverrideChange> overrideChanges;
    // Secure random bytes for request ids; the system's source when empty.
    std::function<QByteArray(int count)> randomBytes;
};

// Turns the live chat of the current session into periodic AI summaries.
// It keeps a window of eligible chat messages that no summary has covered
// yet, parks messages that must not be summarised for the moment (the
// viewer is excluded, or the message is hidden by moderation) until their
// reasons clear, and on a message-count or interval trigger sends the
// oldest messages to the generator, one generation at a time.
//
// One request carries at most maxMessagesPerRequest messages: when an
// interval tick or a forced generation takes a larger window, the newest
// ones are sent and the older ones are dropped (they are not put back after
// a failure), so a busy chat cannot grow a request until it can only fail.
// Message-count mode takes at most 200 messages and is never cut.
//
// The window keeps only what the next request can carry: the newest
// maxMessagesPerRequest messages, and while generations fail in message-count
// mode the newest messageThreshold, so a long outage neither grows memory
// nor leaves a backlog of old requests for when the service answers again:
// the first success summarises the newest messages. While failures go on in
// a row the state stays `error` with the last failure's text, whatever
// arrives meanwhile, so the screens can say that summaries do not work.
//
// A failed generation is not tried again at once: the next automatic
// attempt waits for its schedule, the next interval tick, or in
// message-count mode the threshold counted again from the failure and one
// minute since the failed attempt began (so a fast chat cannot send one
// request a message to a service that refuses). The pause does not grow:
// once the service answers again, the next due summary goes out at its
// trigger. A success, a new session or switching summaries on or off ends
// the pause; generateNow() never waits for it.
//
// snapshotChanged() is synchronous: listeners run inside the changing call.
class SummaryController final : public QObject {
    Q_OBJECT

public:
    static constexpr int maxMessagesPerRequest = 300;
    // In message-count mode, the least time from a failed attempt to the next
    // automatic one.
    static constexpr std::chrono::minutes retryPause{1};

    SummaryController(SummaryControllerInputs inputs, Clock &clock, QObject *parent = nullptr);
    ~SummaryController() override;

    // Subscribes to the inputs, arms the interval timer and emits; runs once.
    void start();
    SummarySnapshot snapshot() const;
    const SummarySettings &settings() const { return _settings; }
    // The streamer name used while the settings name none.
    const QString &fallbackStreamerName() const { return _inputs.fallbackStreamerName; }
    // The interface language the summary speaks for "auto"; a change of it
    // holds from the next generation on and is announced as a new snapshot.
    const QString &interfaceLanguageCode() const { return _inputs.localeCode; }
    void setInterfaceLanguageCode(const QString &languageCode);

    // Completes after the settings are written; a failed write becomes the
    // last error ("Could not save AI Summary settings: …").
    QCoro::Task<void> updateSettings(SummarySettings settings);
    // Queues a forced generation behind all queued work; completes when it has ended.
    QCoro::Task<void> generateNow();
    // Forgets the session, as when the streamer starts a new workspace session.
    void resetWorkspace();
    // Stops the timer and the subscriptions, waits for queued generations,
    // disposes the generator and closes the snapshot stream.
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void snapshotChanged(const SummarySnapshot &snapshot);

private:
    // Bit flags: a parked message can have both reasons at once.
    enum ParkReason : unsigned { userPolicy = 1, moderation = 2 };
    struct Parked {
        UnifiedEvent event;
        unsigned reasons = 0;
    };

    void intake(const UnifiedEvent &event);
    void onModerationChange(const MessageModerationChange &change);
    void onOverrideChange(const UserOverrideChange &change);
    void onActiveSession(const std::optional<QString> &sessionId);

    bool isEligible(const UnifiedEvent &event) const;
    bool isViewerAllowed(const PlatformUser &user) const;
    bool park(const UnifiedEvent &event, ParkReason reason, bool emitChange = true);
    bool release(const QString &eventId, ParkReason reason, bool emitChange = true);
    // Parks window messages of viewers no longer allowed and releases parked
    // ones that are allowed again; for one viewer key, or all when none.
    bool reevaluate(const std::optional<QString> &viewerKey);
    void messageCountCheck();
    // The most messages the next generation can use; the window keeps no more.
    qsizetype windowCap() const;
    void boundWindow();
    // Whether failures in a row hold back the next automatic attempt.
    bool retryHeld() const;
    void forgetFailures();
    void rescheduleTimer();
    void changeSession(const std::optional<QString> &sessionId);
    void forgetSession(const std::optional<QString> &sessionId);
    void queueGeneration(bool forced);
    QCoro::Task<void> generate(bool forced);
    SummaryGenerationRequest buildRequest(const QList<UnifiedEvent> &taken) const;
    SummaryGenerationContext context() const;
    QString newRequestId() const;
    void emitSnapshot();

    SummaryControllerInputs _inputs;
    Clock &_clock;
    SummarySettings _settings;
    SummaryWindow _window;
    QHash<QString, Parked> _parked;
    QStringList _keptSummaries;
    std::optional<QString> _sessionId;
    int _epoch = 0;
    SummaryGenerationState _state = SummaryGenerationState::idle;
    std::optional<SummaryGenerationResult> _lastResult;
    std::optional<QString> _lastError;
    bool _running = false;
    // Failed generations in a row, the messages accepted since the last of
    // them, and when (on the monotonic clock) its pause ends.
    int _failuresInARow = 0;
    int _messagesSinceFailure = 0;
    Clock::Duration _retryNotBefore{0};
    bool _started = false;
    bool _disposed = false;
    bool _closed = false; // the snapshot stream
    std::unique_ptr<ScheduledTimer> _timer;
    QList<QMetaObject::Connection> _subscriptions;
    AsyncWriteQueue _generations;
    LifetimeGuard _lifetime;
};
