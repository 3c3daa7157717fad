#pragma once

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "features/moderation/data/moderation_relay_api.h"
#include "features/moderation/domain/moderation_relay_command.h"
#include "features/moderation/domain/moderator_live_entry.h"
#include "features/moderation/domain/moderator_runtime_state.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

enum class ModerationRelayStatus { stopped, connecting, connected, error };

template<>
struct EnumNames<ModerationRelayStatus> {
    static constexpr std::array<std::string_view, 4> names{"stopped", "connecting", "connected", "error"};
};

// The streamer's one connection to the moderation relay, as three loops on
// the event loop: commands (heartbeat, long poll, carry out, acknowledge),
// publications (the live projection and the runtime state) and presence
// (who is online, every 2 s). A command is carried out at most once, also
// when the relay delivers it again (results are kept until 60 s after the
// command's expiry, at most 128), never after its expiry and never while
// another one runs.
class ModerationRelayRuntime {
public:
    using CommandHandler = std::function<QCoro::Task<ModerationRelayCommandResult>(ModerationRelayCommand)>;
    // Turns a localization key into the streamer's language.
    using Localizer = std::function<QString(const QString &key)>;
    // Builds the runtime state as it is now. Asked once at construction, then
    // only when the relay needs a state marked stale.
    using RuntimeStateSource = std::function<ModeratorRuntimeState()>;

    static constexpr qsizetype resultCacheLimit = 128;
    static constexpr std::chrono::seconds resultKeptAfterExpiry{60};
    static constexpr qsizetype pendingUpsertLimit = 8;
    // Full snapshots (hundreds of kilobytes under busy chat) are this far
    // apart at least; what changes meanwhile goes out with the next one.
    static constexpr std::chrono::seconds snapshotSpacing{2};
    static inline const QString expiredMessageKey = QStringLiteral("ui.moderationCommandExpiredBeforeExecution_14e5f2");
    static inline const QString failedMessageKey = QStringLiteral("ui.theModerationCommandCouldNotBeCompleted_a26136");

    ModerationRelayRuntime(std::unique_ptr<ModerationRelayApi> api, CommandHandler handler,
                           RuntimeStateSource runtimeState, std::unique_ptr<ModeratorLiveProjection> projection,
                           Clock &clock, Localizer localize, std::function<void()> notify);
    ~ModerationRelayRuntime();

    // Nothing happens when running, disposed, closed or shutting down.
    void start();
    // Stops the loops, says goodbye to the relay (best effort, 2 s), closes
    // the client and disposes the projection. Every call awaits the same end.
    QCoro::Task<void> shutdown();
    // Closes at once (no goodbye) and begins the shutdown without waiting.
    void dispose();

    // Marks the runtime state stale. It changes with every chat message, but
    // only a moderator sees it: it is built again from the source (and
    // published when its JSON text changed) when the publisher may send it to
    // someone, or when it is read here.
    void runtimeStateMayHaveChanged();
    // Takes a state built elsewhere in place of the source's, and publishes it
    // when its JSON text differs from the last one taken.
    void updateRuntimeState(const ModeratorRuntimeState &state);
    // How many times a runtime state with a new JSON text was taken. Both
    // readers bring a stale state up to date first (not once disposed: the
    // source's owner may be gone).
    int runtimeStateRevision();
    const QByteArray &runtimeStateText();

    // Carries out one command under the rules above and gives its result.
    // A redelivery (the same id, type, moderator and payload) is answered
    // from the cache; another command under a used id is decided afresh and
    // its result replaces the kept one. A refusal (the handler's own answer
    // with ok false) is not kept: it changed nothing, so a redelivery is
    // decided again on the rights as they are then.
    QCoro::Task<ModerationRelayCommandResult> execute(ModerationRelayCommand command);

    ModerationRelayStatus status() const { return _status; }
    const std::optional<QString> &errorMessage() const { return _error; }
    const QList<OnlineModerator> &onlineModerators() const { return _onlineModerators; }
    // A read of the online moderators is on the wire; between reads the
    // presence loop only waits on the clock.
    bool isReadingPresence() const { return _readingPresence; }
    bool isRunning() const { return _running; }
    ModeratorLiveProjection *projection() const { return _projection.get(); }

private:
    struct CachedResult {
        ModerationRelayCommand command;
        UtcTime keepUntil;
        ModerationRelayCommandResult result;
    };

    QCoro::Task<ModerationRelayCommandResult> runHandler(ModerationRelayCommand command);
    // Drops what expired, then the result kept for this very command, if any.
    std::optional<ModerationRelayCommandResult> keptResultFor(const ModerationRelayCommand &command, UtcTime now);
    void keepResult(const ModerationRelayCommand &command, const ModerationRelayCommandResult &result, bool refused);
    QCoro::Task<void> acknowledge(ModerationRelayCommand command, ModerationRelayCommandResult result);
    QCoro::Task<void> delayOrStop(Clock::Duration duration);
    QCoro::Task<void> runCommands(Completion done);
    QCoro::Task<void> runPublications(Completion done);
    QCoro::Task<void> runPresence(Completion done);
    QCoro::Task<void> runShutdown();
    QCoro::Task<void> publishPending();
    void handleLiveChange(const ModeratorLiveProjectionChange &change);
    void setStatus(ModerationRelayStatus status, std::optional<QString> error);
    void stop();
    void closeApi();
    void wakePublisher();
    void notify();
    // Builds the state from the source when it is stale.
    void refreshRuntimeState();
    // Keeps the state and marks it for publication when its JSON text is new.
    void takeRuntimeState(ModeratorRuntimeState state);
    // The publisher waits for something to publish and has not been woken yet.
    bool isPublisherWaiting() const;
    bool hasPendingPublications() const;
    // Whether the live chat has anyone to show it to: a moderator online, or
    // presence not read yet.
    bool liveAudience() const;
    // A snapshot is wanted and may go out now (its spacing has passed).
    bool snapshotDue() const;

    std::unique_ptr<ModerationRelayApi> _api;
    CommandHandler _handler;
    std::unique_ptr<ModeratorLiveProjection> _projection;
    Clock &_clock;
    Localizer _localize;
    std::function<void()> _notify;

    RuntimeStateSource _runtimeStateSource;
    ModeratorRuntimeState _state;
    QByteArray _stateText;
    int _runtimeStateRevision = 0;
    bool _runtimeStateStale = false;
    ModerationRelayStatus _status = ModerationRelayStatus::stopped;
    std::optional<QString> _error;
    bool _running = false;
    bool _disposed = false;
    bool _apiClosed = false;
    bool _shuttingDown = false;
    bool _snapshotPending = true;
    bool _runtimeStatePending = true;
    QList<ModeratorLiveProjectionChange> _pendingUpserts; // one per event id, in arrival order
    QList<CachedResult> _results;                         // oldest first
    Completion _handlerIdle;                              // the last handler call's end
    CancellationToken _stop;
    std::optional<Completion> _publisherWake;
    QList<Completion> _loopsDone;
    Completion _shutdownDone;
    QMetaObject::Connection _projectionSubscription;
    QList<OnlineModerator> _onlineModerators;
    std::optional<UtcTime> _lastPresenceRead;
    std::optional<Clock::Duration> _lastSnapshotAt; // monotonic
    bool _readingPresence = false;
    LifetimeGuard _lifetime;
};
