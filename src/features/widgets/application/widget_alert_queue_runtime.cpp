/*
 * Turns platform events into alerts shown one batch at a time. An event waits in _intake,
 * process() builds a presentation for each matching alert widget, enqueueBatch() trims the list to
 * the room left, and pump() shows the front batch when none is active. Hide timers take the alerts
 * down; when the last is gone, endActiveBatch() schedules the next pump(). Test alerts skip the
 * intake but use the same queue. A widget change edits the cache, the queue and the active batch.
 * initialize() fills the cache, and dispose() ends it all.
 */
#include "features/widgets/application/widget_alert_queue_runtime.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/policy/application/identity_resolver.h"
#include "features/widgets/application/widget_alert_audio_output.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <algorithm>
#include <typeinfo>

namespace {

const QString alertsWidgetType = QStringLiteral("alerts");

} // namespace

WidgetAlertQueueRuntime::WidgetAlertQueueRuntime(WidgetAlertAudioOutput &audioOutput, UnifiedEventBus &bus,
                                                 IdentityResolver &identityResolver, WidgetInstanceService &instances,
                                                 MediaAddressLookup mediaAddress, DiagnosticSink diagnostic,
                                                 const WidgetDefinitionRegistry &registry, Clock &clock,
                                                 QObject *parent)
    : QObject(parent), _audioOutput(audioOutput), _bus(bus), _identityResolver(identityResolver),
      _instances(instances), _mediaAddress(std::move(mediaAddress)), _diagnostic(std::move(diagnostic)),
      _registry(registry), _clock(clock), _testEvents(clock)
{
    // Both subscriptions are kept so that dispose() can cut them before this object is destroyed.
    _subscriptions.append(_bus.subscribe(this, [this](const UnifiedEvent &event) { takeEvent(event); }));
    _subscriptions.append(connect(&_instances, &WidgetInstanceService::changed, this,
                                  [this](const WidgetInstanceChange &change) { handleInstanceChange(change); }));
}

WidgetAlertQueueRuntime::~WidgetAlertQueueRuntime() = default;

// Until this has filled the cache, or a change has added a widget to it, process() finds no widget
// and lets events pass without an alert.
QCoro::Task<void> WidgetAlertQueueRuntime::initialize()
{
    // Taken before the await: this object may be gone when the coroutine resumes, and the token
    // tells so without touching a member.
    const LifetimeToken alive = _lifetime.token();
    const QList<WidgetInstance> instances = co_await _instances.all();
    if (!alive)
        co_return;
    _alertInstances.clear();
    for (const WidgetInstance &instance : instances) {
        if (instance.widgetType() == alertsWidgetType && instance.isAvailable())
            _alertInstances.insert(instance.id(), instance);
    }
}

// Counts presentations, not batches, and leaves out the active batch. Two queued batches of 3 and
// 1 give 4.
int WidgetAlertQueueRuntime::pendingCount() const
{
    int count = 0;
    for (const Batch &batch : _queue)
        count += static_cast<int>(batch.presentations.size());
    return count;
}

std::optional<WidgetAlertPresentation> WidgetAlertQueueRuntime::activeFor(const QString &instanceId) const
{
    if (!_active)
        return std::nullopt;
    for (const WidgetAlertPresentation &presentation : _active->presentations) {
        if (presentation.instanceId == instanceId)
            return presentation;
    }
    return std::nullopt;
}

// The order decides which widgets keep their alert when the queue is short of room and whose sound
// is played. Equal creation times fall back to the id, so the order does not depend on the
// container.
QList<WidgetInstance> WidgetAlertQueueRuntime::instancesByAge() const
{
    QList<WidgetInstance> instances = _alertInstances.values();
    std::stable_sort(instances.begin(), instances.end(), [](const WidgetInstance &a, const WidgetInstance &b) {
        return a.createdAt() != b.createdAt() ? a.createdAt() < b.createdAt() : a.id() < b.id();
    });
    return instances;
}

void WidgetAlertQueueRuntime::takeEvent(const UnifiedEvent &event)
{
    if (_disposed)
        return;
    _intake.push_back(event);
    // A running drain picks the new event up in its loop. Starting a second one would let two
    // events be processed at the same time.
    if (!_draining)
        drainIntake();
}

// Events are processed one at a time, in bus order.
QCoro::Task<void> WidgetAlertQueueRuntime::drainIntake()
{
    const LifetimeToken alive = _lifetime.token();
    _draining = true;
    while (alive && !_disposed && !_intake.empty()) {
        UnifiedEvent event = std::move(_intake.front());
        _intake.pop_front();
        // Read before the event is moved away, for the report in the catch block.
        const UnifiedEventType type = event.type();
        try {
            co_await process(std::move(event));
        } catch (const std::exception &error) {
            // The exception may arrive after this object is gone, so the token is tested before
            // report(). Otherwise the failed event is skipped and the loop goes on with the next.
            if (!alive)
                co_return;
            report(QStringLiteral("Alert queue failed to process %1: %2.").arg(toName(type), QString::fromLatin1(typeid(error).name())));
        }
    }
    // Nothing suspends between the loop's last test and this line, so no event can slip in unseen.
    // Left set, the flag would keep later events from starting a drain.
    if (alive)
        _draining = false;
}

// The event is taken by value, so it stays in the coroutine's frame while the factory is awaited.
QCoro::Task<void> WidgetAlertQueueRuntime::process(UnifiedEvent event)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed || _alertInstances.isEmpty())
        co_return;
    const std::optional<AlertEventKind> kind = alertEventKindFor(event);
    if (!kind)
        co_return;
    const ResolvedPlatformUser viewer = _identityResolver.resolve(event.user());
    QList<WidgetAlertPresentation> built;
    // The loop runs over a copy of the cache, so a widget change during the await does not disturb
    // it. A widget removed meanwhile may still get a presentation; pump() drops it.
    for (const WidgetInstance &instance : instancesByAge()) {
        const std::optional<WidgetDefinition> definition = _registry.tryResolve(instance.widgetType());
        if (!definition || !definition->allowsEvent(event))
            continue;
        const WidgetSettingsPtr &settingsPtr = instance.settings();
        const auto *settings = settingsAs<AlertWidgetSettings>(settingsPtr);
        if (!settings || !settings->isActive(*kind))
            continue;
        std::optional<WidgetAlertPresentation> presentation =
            co_await _factory.create(event, instance.id(), _mediaAddress, settings->ruleFor(*kind), viewer);
        if (!alive)
            co_return;
        if (presentation)
            built.append(std::move(*presentation));
    }
    if (built.isEmpty() || _disposed)
        co_return;
    enqueueBatch(event, std::move(built));
}

void WidgetAlertQueueRuntime::enqueueBatch(const UnifiedEvent &event, QList<WidgetAlertPresentation> built)
{
    // With room for 2 and 5 presentations built, the first 2 are kept, those of the oldest
    // widgets. With no room the whole event is dropped.
    const int room = maxPendingAlerts - pendingCount();
    const QString type = toName(event.type());
    if (room <= 0) {
        report(QStringLiteral("Alert queue is full; dropped %1.").arg(type));
        return;
    }
    const qsizetype builtCount = built.size();
    if (built.size() > room) {
        built = built.mid(0, room);
        report(QStringLiteral("Alert queue capacity truncated %1: %2/%3 widget presentations kept.")
                   .arg(type)
                   .arg(built.size())
                   .arg(builtCount));
    }
    Batch batch;
    batch.eventId = event.eventId();
    // Chosen after the trimming, so the id names a presentation that is really in the batch.
    batch.soundAlertId = firstSound(built);
    batch.presentations = std::move(built);
    _queue.push_back(std::move(batch));
    pump();
}

// One event may show on several widgets, but a batch plays one sound: that of the first
// presentation that has one.
std::optional<QString> WidgetAlertQueueRuntime::firstSound(const QList<WidgetAlertPresentation> &presentations)
{
    for (const WidgetAlertPresentation &presentation : presentations) {
        if (presentation.hasSound())
            return presentation.alertId;
    }
    return std::nullopt;
}

// Runs pump() from the event loop, after the current call has returned, so one batch's end does
// not nest inside the next one's start. With this object as context, Qt drops the call if the
// object is destroyed first.
void WidgetAlertQueueRuntime::schedulePump()
{
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
}

void WidgetAlertQueueRuntime::pump()
{
    // The only gate to showing: a batch that cannot start now stays queued until endActiveBatch()
    // schedules another try.
    if (_disposed || _active || _queue.empty())
        return;
    Batch batch = std::move(_queue.front());
    _queue.pop_front();
    QList<WidgetAlertPresentation> kept;
    // Widgets may have been removed since their presentations were built, so the cache is asked
    // again.
    for (const WidgetAlertPresentation &presentation : std::as_const(batch.presentations)) {
        if (_alertInstances.contains(presentation.instanceId))
            kept.append(presentation);
    }
    if (kept.isEmpty()) {
        schedulePump();
        return;
    }
    // If the presentation chosen for the sound was dropped just above, the first remaining one
    // with a sound takes over.
    const bool soundKept = batch.soundAlertId
                           && std::any_of(kept.cbegin(), kept.cend(), [&](const WidgetAlertPresentation &p) {
                                  return p.alertId == *batch.soundAlertId;
                              });
    batch.soundAlertId = soundKept ? batch.soundAlertId : firstSound(kept);
    batch.presentations = kept;
    // Set before the messages go out, so a receiver that calls activeFor() already finds the
    // alert. The loops below walk the local copy.
    _active = batch;
    for (const WidgetAlertPresentation &presentation : std::as_const(kept)) {
        emitMessage(WidgetAlertQueueMessageType::alertShow, presentation);
        const QString alertId = presentation.alertId;
        // Each alert has its own timer: with durations of 5 and 8 seconds, one hides at 5, the
        // other at 8, and only then does the batch end.
        _hideTimers[alertId] = _clock.singleShot(presentation.duration, [this, alertId] { hide(alertId); });
    }
    if (batch.soundAlertId) {
        for (const WidgetAlertPresentation &presentation : std::as_const(kept)) {
            if (presentation.alertId != *batch.soundAlertId)
                continue;
            // The task is not awaited, so showing does not wait for the sound. The asset id is
            // read without a test because soundAlertId was chosen by hasSound().
            _audioOutput.play(*presentation.audioAssetId, presentation.volume);
            // The sound ends with its own alert's duration, even if another widget's alert in the
            // batch stays longer.
            _audioStopTimer = _clock.singleShot(presentation.duration, [this] {
                std::unique_ptr<ScheduledTimer> fired = std::move(_audioStopTimer);
                if (!_disposed)
                    _audioOutput.stop();
            });
            break;
        }
    }
    report(QStringLiteral("Alert event %1 showing on %2 widget(s); audio=%3; pending=%4.")
               .arg(batch.eventId, QString::number(kept.size()),
                    batch.soundAlertId ? QStringLiteral("desktop-once") : QStringLiteral("off"),
                    QString::number(pendingCount())));
}

void WidgetAlertQueueRuntime::hide(const QString &alertId)
{
    if (_disposed || !_active)
        return;
    // No timer under this id means the alert was already taken down with its widget or its batch.
    if (const auto timer = _hideTimers.find(alertId); timer != _hideTimers.end()) {
        // The clock allows a callback to destroy its own timer.
        std::unique_ptr<ScheduledTimer> fired = std::move(timer->second);
        // Erased after the timer has moved to the local: alertId is a capture of that timer's
        // callback and is still compared below.
        _hideTimers.erase(timer);
        QList<WidgetAlertPresentation> &presentations = _active->presentations;
        const auto found = std::find_if(presentations.begin(), presentations.end(),
                                        [&](const WidgetAlertPresentation &p) { return p.alertId == alertId; });
        if (found == presentations.end())
            return;
        // Copied, since the message needs the presentation after it has left the list.
        const WidgetAlertPresentation hidden = *found;
        presentations.erase(found);
        emitMessage(WidgetAlertQueueMessageType::alertHide, hidden);
        // _active is tested again because a receiver of the message may have ended the batch, for
        // instance through dispose().
        if (_active && _active->presentations.isEmpty())
            endActiveBatch();
    }
}

void WidgetAlertQueueRuntime::endActiveBatch()
{
    // Cleared first, since pump() refuses to start while a batch is active.
    _active.reset();
    _hideTimers.clear();
    _audioStopTimer.reset();
    _audioOutput.stop();
    schedulePump();
}

void WidgetAlertQueueRuntime::handleInstanceChange(const WidgetInstanceChange &change)
{
    if (_disposed || change.instance.widgetType() != alertsWidgetType)
        return;
    const QString id = change.instance.id();
    // A created or changed widget only refreshes the cache; presentations already queued keep the
    // rule they were built with. A widget that is no longer available is treated like a deleted
    // one.
    if (change.kind != WidgetInstanceChangeKind::deleted && change.instance.isAvailable()) {
        _alertInstances.insert(id, change.instance);
        return;
    }
    _alertInstances.remove(id);
    for (auto batch = _queue.begin(); batch != _queue.end();) {
        // Worked out before the removal below. The colon keeps ids apart: for "w1", an alert id
        // ending in ":w1" matches, one ending in ":xw1" does not.
        const bool soundWasTheirs =
            batch->soundAlertId && batch->soundAlertId->endsWith(QLatin1Char(':') + id);
        batch->presentations.removeIf([&](const WidgetAlertPresentation &p) { return p.instanceId == id; });
        if (batch->presentations.isEmpty()) {
            // erase() returns the next batch, so the step at the loop's end is skipped.
            batch = _queue.erase(batch);
            continue;
        }
        if (soundWasTheirs)
            batch->soundAlertId = firstSound(batch->presentations);
        ++batch;
    }
    if (!_active)
        return;
    // Copies are collected first, because the loop below removes entries from the list searched
    // here.
    QList<WidgetAlertPresentation> removed;
    for (const WidgetAlertPresentation &presentation : std::as_const(_active->presentations)) {
        if (presentation.instanceId == id)
            removed.append(presentation);
    }
    if (removed.isEmpty())
        return;
    bool soundRemoved = false;
    for (const WidgetAlertPresentation &presentation : std::as_const(removed)) {
        // Without its timer the alert cannot be hidden a second time later.
        _hideTimers.erase(presentation.alertId);
        _active->presentations.removeIf([&](const WidgetAlertPresentation &p) { return p.alertId == presentation.alertId; });
        soundRemoved = soundRemoved || (_active->soundAlertId && *_active->soundAlertId == presentation.alertId);
        emitMessage(WidgetAlertQueueMessageType::alertHide, presentation);
    }
    if (_active->presentations.isEmpty()) {
        endActiveBatch();
        return;
    }
    // A sound already playing is stopped and not handed to another widget, unlike in a queued
    // batch, where the next sound is chosen.
    if (soundRemoved) {
        _audioStopTimer.reset();
        _audioOutput.stop();
        _active->soundAlertId.reset();
    }
}

// True means the alert was queued, not that it has been shown; it may wait behind other batches.
QCoro::Task<bool> WidgetAlertQueueRuntime::enqueueTestAlert(QString instanceId, AlertEventKind kind,
                                                            std::optional<AlertRuleSettings> rule)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return false;
    std::optional<WidgetInstance> found;
    // The cache is tried first; the service is asked only for an id not found there, which may be
    // a widget of another type, so the type is tested below.
    if (const auto cached = _alertInstances.constFind(instanceId); cached != _alertInstances.cend())
        found = *cached;
    else
        found = co_await _instances.findById(instanceId);
    if (!alive || _disposed || !found || !found->isAvailable() || found->widgetType() != alertsWidgetType)
        co_return false;
    // Held by the coroutine, so the settings read from it stay valid across the await even if the
    // cache changes.
    const WidgetInstance instance = *found;
    const WidgetSettingsPtr &settingsPtr = instance.settings();
    const auto *settings = settingsAs<AlertWidgetSettings>(settingsPtr);
    if (!settings)
        co_return false;
    AlertRuleSettings chosen = rule.value_or(settings->ruleFor(kind));
    // A rule passed in replaces the saved one, but it must be for the same kind and enabled, and
    // the widget's saved settings must list that kind.
    if (chosen.kind != kind || !settings->configuredKinds().contains(kind) || !chosen.enabled)
        co_return false;
    // The sample's amount must not be turned away by the rule's threshold.
    chosen.minimumAmount = 0;
    const WidgetPreviewEvent sample = _testEvents.createAlert(kind, QStringLiteral("runtime-test-") + instanceId);
    const std::optional<WidgetDefinition> definition = _registry.tryResolve(instance.widgetType());
    if (!definition || !definition->allowsEvent(sample.event))
        co_return false;
    const UnifiedEvent &event = sample.event;
    const ResolvedPlatformUser &viewer = sample.user;
    std::optional<WidgetAlertPresentation> presentation =
        co_await _factory.create(event, instanceId, _mediaAddress, chosen, viewer);
    if (!alive || _disposed || !presentation)
        co_return false;
    // Tested after the await, as other events may have filled the queue in the meantime.
    if (pendingCount() >= maxPendingAlerts) {
        report(QStringLiteral("Alert queue is full; dropped runtime test for %1.").arg(instanceId));
        co_return false;
    }
    Batch batch;
    batch.eventId = event.eventId();
    batch.soundAlertId = presentation->hasSound() ? std::optional<QString>(presentation->alertId) : std::nullopt;
    batch.presentations = {std::move(*presentation)};
    _queue.push_back(std::move(batch));
    report(QStringLiteral("Alert runtime test queued for %1 (%2).").arg(instanceId, toName(kind)));
    pump();
    co_return true;
}

QCoro::Task<void> WidgetAlertQueueRuntime::dispose()
{
    // A second call returns at once, without waiting for the first one's audio disposal.
    if (_disposed)
        co_return;
    // Set before anything else, so events, timers and queued pump() calls that still arrive turn
    // back.
    _disposed = true;
    _hideTimers.clear();
    _audioStopTimer.reset();
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    _queue.clear();
    _intake.clear();
    // Taken out before the messages are sent: a receiver that calls activeFor() finds nothing
    // active. Each alert still on screen gets its hide message.
    if (std::optional<Batch> active = std::exchange(_active, std::nullopt)) {
        for (const WidgetAlertPresentation &presentation : std::as_const(active->presentations))
            Q_EMIT message(WidgetAlertQueueMessage{WidgetAlertQueueMessageType::alertHide, presentation});
    }
    // From here on suspended coroutines see their token as dead and leave without touching
    // members.
    _lifetime.dispose();
    // Last on purpose: no member is used after this await, so the object may be destroyed while it
    // is pending.
    co_await _audioOutput.dispose();
}

// Directly connected receivers run before this returns, so callers must expect _active to have
// changed afterwards.
void WidgetAlertQueueRuntime::emitMessage(WidgetAlertQueueMessageType type, const WidgetAlertPresentation &presentation)
{
    Q_EMIT message(WidgetAlertQueueMessage{type, presentation});
}

void WidgetAlertQueueRuntime::report(const QString &line) const
{
    if (_diagnostic)
        _diagnostic(line);
}

#include "moc_widget_alert_queue_runtime.cpp"
