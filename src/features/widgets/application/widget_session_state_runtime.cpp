/*
 * Keeps ranking and provider-supplied widget state current and announces each new snapshot through
 * changed. Bus events, instance changes, session changes and music changes are turned into jobs on
 * one serial queue, and snapshotFor queues its load there too, so jobs share _cache without
 * overlapping. accumulatorFor is the one place that fills the cache: it replays stored events on
 * first use and returns the kept accumulator afterwards. Since jobs suspend, each one checks a
 * lifetime token after an await before touching members again. dispose must be awaited to let the
 * queue drain.
 */
#include "features/widgets/application/widget_session_state_runtime.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/event_repository.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/policy/application/identity_resolver.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/data/sqlite_widget_state_reset_repository.h"
#include "features/widgets/domain/ranking_widget_settings.h"

#include <algorithm>
#include <typeinfo>

// Each input is optional, and a source that is not given is simply not subscribed to. The
// connections are kept so that dispose can cut them before it drains the queue.
WidgetSessionStateRuntime::WidgetSessionStateRuntime(WidgetSessionStateInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs)), _work([this](const std::exception_ptr &error) {
          // An exception_ptr can only be inspected by rethrowing it. typeid on the caught
          // reference names the thrown class rather than std::exception; the line reports that
          // name and not the message text.
          try {
              std::rethrow_exception(error);
          } catch (const std::exception &failure) {
              report(QStringLiteral("Widget session state update failed: %1.")
                         .arg(QString::fromLatin1(typeid(failure).name())));
          } catch (...) {
              report(QStringLiteral("Widget session state update failed: unknown."));
          }
      })
{
    if (_inputs.bus) {
        _subscriptions.append(_inputs.bus->subscribe(this, [this](const UnifiedEvent &event) {
            // The event is copied because the job runs later. This lambda is not a coroutine
            // itself: it passes the copy to handleEvent's by-value parameter, so the coroutine
            // frame owns it across suspensions.
            enqueue([this, event] { return handleEvent(event); });
        }));
    }
    if (_inputs.instances) {
        _subscriptions.append(connect(_inputs.instances, &WidgetInstanceService::changed, this,
                                      [this](const WidgetInstanceChange &change) {
                                          enqueue([this, change] { return handleInstanceChange(change); });
                                      }));
    }
    if (_inputs.subscribeSessionIds) {
        _subscriptions.append(_inputs.subscribeSessionIds(this, [this](const std::optional<QString> &sessionId) {
            enqueue([this, sessionId] { return handleSession(sessionId); });
        }));
    }
    if (_inputs.subscribeMusicStateChanges) {
        _subscriptions.append(
            _inputs.subscribeMusicStateChanges(this, [this] { enqueue([this] { return refreshExternal(); }); }));
    }
}

WidgetSessionStateRuntime::~WidgetSessionStateRuntime() = default;

void WidgetSessionStateRuntime::enqueue(std::function<QCoro::Task<void>()> work)
{
    if (_disposed)
        return;
    // The token is tested when the job starts, not when it is queued, because the object may be
    // gone by then and work captures this.
    const LifetimeToken alive = _lifetime.token();
    _work.add([alive, work = std::move(work)]() -> QCoro::Task<void> {
        if (!alive)
            co_return;
        co_await work();
    });
}

// A true result also guarantees that kindForWidgetType has a value, which is why callers
// dereference it unchecked after this test.
bool WidgetSessionStateRuntime::takesPartInRankings(const WidgetInstance &instance)
{
    return instance.isAvailable() && WidgetRanking::kindForWidgetType(instance.widgetType()).has_value();
}

QString WidgetSessionStateRuntime::cacheKey(const QString &instanceId, const QString &sessionId)
{
    // The NUL keeps the two ids apart, so a key can be matched by instance prefix or by session
    // suffix. Without it, instance "a" would also match the keys of instance "ab".
    return instanceId + QChar(u'\0') + sessionId;
}

// Returns a pointer into _cache, which a later insert or erase may invalidate. Callers use it
// before their next await and fetch it again for each instance.
QCoro::Task<WidgetRankingAccumulator *> WidgetSessionStateRuntime::accumulatorFor(WidgetInstance instance,
                                                                                 QString sessionId,
                                                                                 WidgetRankingKind kind)
{
    const LifetimeToken alive = _lifetime.token();
    const QString key = cacheKey(instance.id(), sessionId);
    if (const auto cached = _cache.find(key); cached != _cache.end())
        co_return &cached.value();
    // Only events with a sequence above this point count; with no stored reset it is 0.
    const qint64 resetPoint =
        _inputs.stateResets ? (co_await _inputs.stateResets->resetAfterSequence(instance.id(), sessionId)).value_or(0)
                            : 0;
    // Throwing rather than returning null lets callers use the pointer without a null check.
    if (!alive)
        throw StateError(QStringLiteral("Widget session state is disposed."));
    const UnifiedEventType type = kind == WidgetRankingKind::likes ? UnifiedEventType::likeBatch : UnifiedEventType::gift;
    QList<UnifiedEvent> kept;
    std::optional<qint64> before;
    const std::optional<QList<UnifiedEventType>> types = QList<UnifiedEventType>{type};
    // Without an event repository the loop is skipped and the ranking starts empty.
    while (_inputs.events) {
        const QList<UnifiedEvent> page = co_await _inputs.events->pageForSession(sessionId, rankingPageSize, before, types);
        if (!alive)
            throw StateError(QStringLiteral("Widget session state is disposed."));
        if (page.isEmpty())
            break;
        // Safe only after the empty check above. The minimum is searched for, so the order of
        // events inside a page does not matter.
        qint64 oldest = page.first().sequence();
        for (const UnifiedEvent &event : page) {
            oldest = std::min(oldest, event.sequence());
            if (event.sequence() > resetPoint)
                kept.append(event);
        }
        // Stops when the page reaches back to the reset point or is short, meaning the store has
        // no more. With a reset at 700 and a full page holding 501 to 1000, oldest is 501, so 701
        // to 1000 are kept and no further page is read.
        if (oldest <= resetPoint || page.size() < rankingPageSize)
            break;
        before = oldest;
    }
    // Pages were collected going backwards, so the events are put in ascending order before being
    // replayed, the order in which lastSequence is meant to advance.
    std::sort(kept.begin(), kept.end(),
              [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    WidgetRankingAccumulator accumulator(resetPoint);
    for (const UnifiedEvent &event : std::as_const(kept)) {
        const qint64 value = WidgetRanking::valueOf(kind, event);
        if (value > 0)
            accumulator.add(event, value);
    }
    co_return &_cache.insert(key, accumulator).value();
}

WidgetStateSnapshot WidgetSessionStateRuntime::rankingSnapshot(const WidgetInstance &instance,
                                                               const QString &sessionId, WidgetRankingKind kind,
                                                               const WidgetRankingAccumulator &accumulator) const
{
    const WidgetSettingsPtr &settingsPtr = instance.settings();
    const auto *settings = settingsAs<RankingWidgetSettings>(settingsPtr);
    // The settings must be the ranking type because visibleCount limits the snapshot. In a queued
    // job the exception goes to the queue's error handler; through snapshotFor it reaches the
    // caller.
    if (!settings)
        throw StateError(QStringLiteral("Ranking widget settings do not match the widget type."));
    IdentityResolver *resolver = _inputs.identityResolver;
    return accumulator.snapshot(kind, instance.id(), sessionId, settings->visibleCount(),
                                [resolver](const PlatformUser &user) {
                                    // Without a resolver the platform user's own data is used,
                                    // with the display name filling both name fields.
                                    return resolver ? resolver->resolve(user)
                                                    : ResolvedPlatformUser(user.platform(), user.platformUserId(),
                                                                           user.displayName(), user.displayName(),
                                                                           user.avatarUrl(), user.roles(), user.badges());
                                });
}

// Adds one live event to each ranking it counts for and announces the result. Events without a
// session belong to no ranking and are dropped.
QCoro::Task<void> WidgetSessionStateRuntime::handleEvent(UnifiedEvent event)
{
    const LifetimeToken alive = _lifetime.token();
    if (!event.sessionId() || !_inputs.instances)
        co_return;
    // Working out the kinds first means an event worth nothing to either ranking ends here, before
    // the instance list is awaited.
    QList<WidgetRankingKind> kinds;
    for (const WidgetRankingKind kind : {WidgetRankingKind::likes, WidgetRankingKind::coins}) {
        if (WidgetRanking::valueOf(kind, event) > 0)
            kinds.append(kind);
    }
    if (kinds.isEmpty())
        co_return;
    const QList<WidgetInstance> instances = co_await _inputs.instances->all();
    if (!alive)
        co_return;
    for (const WidgetInstance &instance : instances) {
        if (!takesPartInRankings(instance))
            continue;
        const WidgetRankingKind kind = *WidgetRanking::kindForWidgetType(instance.widgetType());
        if (!kinds.contains(kind))
            continue;
        WidgetRankingAccumulator *accumulator = co_await accumulatorFor(instance, *event.sessionId(), kind);
        if (!alive)
            co_return;
        // A first load in accumulatorFor may already have read this event from the store. If it is
        // number 42 and the loaded accumulator stands at 42, adding it again would double its
        // value.
        if (accumulator->lastSequence() >= event.sequence())
            continue;
        accumulator->add(event, WidgetRanking::valueOf(kind, event));
        announce(instance.id(), rankingSnapshot(instance, *event.sessionId(), kind, *accumulator));
    }
}

// Drops rankings of other sessions, then announces a state for every ranking instance: the
// session's own, or an empty one when no session is active.
QCoro::Task<void> WidgetSessionStateRuntime::handleSession(std::optional<QString> sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    if (_inputs.stateResets)
        co_await _inputs.stateResets->deleteOrphans();
    if (!alive)
        co_return;
    for (auto it = _cache.begin(); it != _cache.end();) {
        // The separator is part of the suffix, so session "1" does not keep the entries of session
        // "21". Without a session every entry goes.
        if (!sessionId || !it.key().endsWith(QChar(u'\0') + *sessionId))
            it = _cache.erase(it);
        else
            ++it;
    }
    if (!_inputs.instances)
        co_return;
    const QList<WidgetInstance> instances = co_await _inputs.instances->all();
    if (!alive)
        co_return;
    for (const WidgetInstance &instance : instances) {
        if (!takesPartInRankings(instance))
            continue;
        const WidgetRankingKind kind = *WidgetRanking::kindForWidgetType(instance.widgetType());
        if (!sessionId) {
            announce(instance.id(), WidgetRankingAccumulator::empty(kind));
            continue;
        }
        WidgetRankingAccumulator *accumulator = co_await accumulatorFor(instance, *sessionId, kind);
        if (!alive)
            co_return;
        announce(instance.id(), rankingSnapshot(instance, *sessionId, kind, *accumulator));
    }
}

// Deletion clears the stored resets and cached rankings of the instance. A settings change
// announces a fresh snapshot, since settings such as the visible count shape it; other kinds of
// change need nothing here.
QCoro::Task<void> WidgetSessionStateRuntime::handleInstanceChange(WidgetInstanceChange change)
{
    const LifetimeToken alive = _lifetime.token();
    const WidgetInstance &instance = change.instance;
    if (change.kind == WidgetInstanceChangeKind::deleted) {
        if (_inputs.stateResets)
            co_await _inputs.stateResets->deleteForInstance(instance.id());
        if (!alive)
            co_return;
        const QString prefix = instance.id() + QChar(u'\0');
        for (auto it = _cache.begin(); it != _cache.end();) {
            if (it.key().startsWith(prefix))
                it = _cache.erase(it);
            else
                ++it;
        }
        co_return;
    }
    if (change.kind != WidgetInstanceChangeKind::settings)
        co_return;
    if (_inputs.widgetState) {
        const std::optional<WidgetStateSnapshot> external = co_await _inputs.widgetState(instance);
        if (!alive)
            co_return;
        // The provider's state takes precedence; the ranking is tried only when it has none.
        if (external) {
            announce(instance.id(), *external);
            co_return;
        }
    }
    const std::optional<QString> sessionId = _inputs.activeSessionId ? _inputs.activeSessionId() : std::nullopt;
    if (!takesPartInRankings(instance) || !sessionId)
        co_return;
    const WidgetRankingKind kind = *WidgetRanking::kindForWidgetType(instance.widgetType());
    WidgetRankingAccumulator *accumulator = co_await accumulatorFor(instance, *sessionId, kind);
    if (!alive)
        co_return;
    announce(instance.id(), rankingSnapshot(instance, *sessionId, kind, *accumulator));
}

// Asks the provider again for each available instance. Those it has no state for are skipped, so
// rankings are not announced from here.
QCoro::Task<void> WidgetSessionStateRuntime::refreshExternal()
{
    const LifetimeToken alive = _lifetime.token();
    if (!_inputs.instances || !_inputs.widgetState)
        co_return;
    const QList<WidgetInstance> instances = co_await _inputs.instances->all();
    if (!alive)
        co_return;
    for (const WidgetInstance &instance : instances) {
        if (!instance.isAvailable())
            continue;
        const std::optional<WidgetStateSnapshot> snapshot = co_await _inputs.widgetState(instance);
        if (!alive)
            co_return;
        if (snapshot)
            announce(instance.id(), *snapshot);
    }
}

QCoro::Task<std::optional<WidgetStateSnapshot>> WidgetSessionStateRuntime::snapshotFor(WidgetInstance instance)
{
    // The load runs as one piece of the serial work: a like batch handled
    // while the ranking is read from the store cannot be overwritten by the
    // older result of that read.
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return std::nullopt;
    // The result and completion are shared between this coroutine and the queued job, which run
    // separately. Awaiting this method from inside a queued job would block the chain, as the new
    // job could not start; jobs call loadSnapshot's helpers directly.
    auto result = std::make_shared<std::optional<WidgetStateSnapshot>>();
    const Completion done;
    _work.add([this, alive, instance, result, done]() -> QCoro::Task<void> {
        try {
            if (alive && !_disposed)
                *result = co_await loadSnapshot(instance);
            // Reached even when the load was skipped after disposal, so the waiting caller is
            // always released.
            done.complete();
        } catch (...) {
            // The failure is handed to the caller and does not leave the job, so it is not
            // reported through the queue's error handler.
            done.fail(std::current_exception());
        }
    });
    co_await done.wait();
    if (!alive || _disposed)
        co_return std::nullopt;
    co_return *result;
}

// Must run inside a queued job, because it may fill _cache through accumulatorFor.
QCoro::Task<std::optional<WidgetStateSnapshot>> WidgetSessionStateRuntime::loadSnapshot(WidgetInstance instance)
{
    const LifetimeToken alive = _lifetime.token();
    if (_inputs.widgetState) {
        std::optional<WidgetStateSnapshot> external = co_await _inputs.widgetState(instance);
        if (!alive)
            co_return std::nullopt;
        if (external)
            co_return external;
    }
    const std::optional<WidgetRankingKind> kind = WidgetRanking::kindForWidgetType(instance.widgetType());
    const std::optional<QString> sessionId = _inputs.activeSessionId ? _inputs.activeSessionId() : std::nullopt;
    if (!kind || !sessionId || !instance.isAvailable())
        co_return std::nullopt;
    WidgetRankingAccumulator *accumulator = co_await accumulatorFor(instance, *sessionId, *kind);
    if (!alive)
        co_return std::nullopt;
    co_return rankingSnapshot(instance, *sessionId, *kind, *accumulator);
}

QCoro::Task<void> WidgetSessionStateRuntime::idle() { co_await _work.idle(); }

QCoro::Task<void> WidgetSessionStateRuntime::dispose()
{
    if (_disposed)
        co_return;
    // Set before draining, so new work is refused and announce falls silent while jobs already
    // queued still finish. The lifetime ends last, since those jobs need their tokens valid until
    // then.
    _disposed = true;
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    co_await _work.idle();
    _lifetime.dispose();
}

void WidgetSessionStateRuntime::announce(const QString &instanceId, const WidgetStateSnapshot &snapshot)
{
    if (!_disposed)
        Q_EMIT changed(WidgetSessionStateChange{instanceId, snapshot});
}

void WidgetSessionStateRuntime::report(const QString &line) const
{
    if (_inputs.diagnostic)
        _inputs.diagnostic(line);
}

#include "moc_widget_session_state_runtime.cpp"
