/*
 * Collects chat messages in a bounded window and has a generator summarise them, by message count,
 * by interval or on demand. Events enter through intake(); messages hidden by moderation or viewer
 * rules wait in a parked map and can return. Automatic triggers and generateNow() share one queue
 * ending in generate(), where _running admits one request at a time. Because the generator is
 * awaited, session and settings can change meanwhile, so _epoch and _sessionId decide whether a
 * result still counts. start() connects the sources, and dispose() disconnects them before waiting
 * for the queue.
 */
#include "features/ai_summary/application/summary_controller.h"

#include "core/events/domain/payloads/chat_message_payload.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace {

QString languageName(const QString &code)
{
    if (code == QLatin1String("ru"))
        return QStringLiteral("Russian");
    if (code == QLatin1String("de"))
        return QStringLiteral("German");
    if (code == QLatin1String("ja"))
        return QStringLiteral("Japanese");
    if (code == QLatin1String("uk"))
        return QStringLiteral("Ukrainian");
    // The codes match exactly; every other one, "en" and the empty code included, gives English.
    return QStringLiteral("English");
}

QString failureText(const std::exception_ptr &error)
{
    const QString text = exceptionText(error).trimmed();
    // An exception with blank text still leaves the error state with something to show.
    return text.isEmpty() ? QStringLiteral("AI Summary generation failed.") : text;
}

QByteArray systemRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The array starts uninitialised, so every byte must be written; bounded(256) yields 0 to 255.
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

} // namespace

// The settings are read from _inputs because the parameter has been moved from by then. This needs
// _inputs to be declared before _settings in the class.
SummaryController::SummaryController(SummaryControllerInputs inputs, Clock &clock, QObject *parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _clock(clock),
      _settings(_inputs.initialSettings),
      _generations([](const std::exception_ptr &error) {
          // A failing generator call is caught in generate() and becomes the error state, so it
          // does not reach this log.
          qWarning().noquote() << "[AISummary] generation failed:" << exceptionText(error);
      })
{
}

SummaryController::~SummaryController() = default;

void SummaryController::start()
{
    if (_started || _disposed)
        return;
    // Must be set before rescheduleTimer(), which creates no timer until then; it also keeps a
    // second start() from connecting the sources twice.
    _started = true;
    _subscriptions.append(_inputs.events(this, [this](const UnifiedEvent &event) { intake(event); }));
    _subscriptions.append(_inputs.moderationChanges(
        this, [this](const MessageModerationChange &change) { onModerationChange(change); }));
    _subscriptions.append(
        _inputs.overrideChanges(this, [this](const UserOverrideChange &change) { onOverrideChange(change); }));
    _subscriptions.append(_inputs.activeSessionIds(
        this, [this](const std::optional<QString> &sessionId) { onActiveSession(sessionId); }));
    rescheduleTimer();
    emitSnapshot();
}

SummarySnapshot SummaryController::snapshot() const
{
    // Counts the window only; parked messages are not included.
    return SummarySnapshot{static_cast<int>(_window.size()), _state, _lastResult, _lastError};
}

bool SummaryController::isEligible(const UnifiedEvent &event) const
{
    if (event.type() != UnifiedEventType::chatMessage)
        return false;
    // Both flags are needed: a message barred from speech is not summarised either.
    if (!event.policy().ttsAllowed || !event.policy().summaryAllowed)
        return false;
    const auto chat = payloadAs<ChatMessagePayload>(event.payload());
    return chat && !chat->plainText().trimmed().isEmpty();
}

bool SummaryController::isViewerAllowed(const PlatformUser &user) const
{
    // A callback that is not set allows everyone. A speech block always applies, a widget block
    // only while the setting excludes such users.
    if (_inputs.speechAllowed && !_inputs.speechAllowed(user))
        return false;
    return !_settings.excludeWidgetDisabledUsers() || !_inputs.widgetAllowed || _inputs.widgetAllowed(user);
}

void SummaryController::intake(const UnifiedEvent &event)
{
    if (_disposed || !_settings.enabled() || !isEligible(event))
        return;
    // Switching comes before the append because it clears the window; the event then becomes the
    // first message of its session.
    if (_sessionId && event.sessionId() != _sessionId)
        changeSession(event.sessionId());
    // With no session yet, the id is adopted without a reset, so messages already collected stay.
    if (!_sessionId)
        _sessionId = event.sessionId();
    // Parked ids count as duplicates too, otherwise a repeated delivery would bring a hidden
    // message back into the window.
    if (_window.contains(event.eventId()) || _parked.contains(event.eventId()))
        return;
    if (isViewerAllowed(event.user())) {
        _window.append(event);
        if (_failuresInARow > 0)
            ++_messagesSinceFailure;
        boundWindow();
    } else {
        _parked.insert(event.eventId(), Parked{event, ParkReason::userPolicy});
    }
    // A new message ends an error of the past (a failed write), not the
    // failures of generations that go on: those stay until one succeeds.
    if (_failuresInARow == 0) {
        _lastError.reset();
        if (_state == SummaryGenerationState::error)
            _state = SummaryGenerationState::idle;
    }
    emitSnapshot();
    messageCountCheck();
}

// Moves a message from the window to the parked map, or adds a reason to one already parked.
// Messages held in neither place are ignored. Returns whether anything changed, so that
// reevaluate() can pass emitChange as false and its caller emits one snapshot for many moves.
bool SummaryController::park(const UnifiedEvent &event, ParkReason reason, bool emitChange)
{
    bool changed = false;
    if (std::optional<UnifiedEvent> inWindow = _window.remove(event.eventId())) {
        Parked entry = _parked.value(event.eventId(), Parked{*inWindow, 0});
        entry.reasons |= reason;
        _parked.insert(event.eventId(), entry);
        changed = true;
    } else if (auto it = _parked.find(event.eventId()); it != _parked.end() && !(it->reasons & reason)) {
        it->reasons |= reason;
        changed = true;
    }
    if (changed && emitChange)
        emitSnapshot();
    return changed;
}

bool SummaryController::release(const QString &eventId, ParkReason reason, bool emitChange)
{
    const auto it = _parked.find(eventId);
    if (it == _parked.end() || !(it->reasons & reason))
        return false;
    // Reasons are bits, and the message returns only when none is left: parked for moderation and
    // user policy, it stays parked after moderation clears it.
    it->reasons &= ~static_cast<unsigned>(reason);
    if (it->reasons != 0) {
        if (emitChange)
            emitSnapshot();
        return true;
    }
    // Copied first, because erasing the entry invalidates the iterator and the event it refers to.
    const UnifiedEvent event = it->event;
    _parked.erase(it);
    // Checked again because settings, viewer rules or the session may have changed while the
    // message was parked.
    if (_settings.enabled() && isEligible(event) && isViewerAllowed(event.user())
        && (!_sessionId || event.sessionId() == _sessionId) && !_window.contains(eventId)) {
        _window.append(event);
        // Appending puts an older message last. The order must be restored, since boundWindow()
        // takes the first event as the oldest and generate() takes the last as the newest.
        _window.sortBySequence();
        boundWindow();
    }
    if (emitChange) {
        emitSnapshot();
        messageCountCheck();
    }
    return true;
}

void SummaryController::onModerationChange(const MessageModerationChange &change)
{
    if (_disposed || !_settings.enabled() || !isEligible(change.event))
        return;
    // Every disposition other than visible parks the message.
    if (change.disposition == MessageModerationDisposition::visible)
        release(change.event.eventId(), ParkReason::moderation);
    else
        park(change.event, ParkReason::moderation);
}

// Applies the current viewer rules to messages already held, for one viewer key or, with no key,
// for everyone. It emits nothing itself; the caller does so when it returns true.
bool SummaryController::reevaluate(const std::optional<QString> &viewerKey)
{
    const auto concerns = [&viewerKey](const PlatformUser &user) { return !viewerKey || user.key() == *viewerKey; };
    bool changed = false;
    // Loops over copies, because park() and release() change the containers.
    const QList<UnifiedEvent> window = _window.events();
    for (const UnifiedEvent &event : window) {
        // park() stands left of the ||, so it still runs when an earlier message has already set
        // changed.
        if (concerns(event.user()) && !isViewerAllowed(event.user()))
            changed = park(event, ParkReason::userPolicy, false) || changed;
    }
    const QList<Parked> parked = _parked.values();
    for (const Parked &entry : parked) {
        if (concerns(entry.event.user()) && (entry.reasons & ParkReason::userPolicy)
            && isViewerAllowed(entry.event.user()))
            changed = release(entry.event.eventId(), ParkReason::userPolicy, false) || changed;
    }
    return changed;
}

void SummaryController::onOverrideChange(const UserOverrideChange &change)
{
    if (_disposed || !_settings.enabled())
        return;
    if (reevaluate(change.key)) {
        emitSnapshot();
        messageCountCheck();
    }
}

void SummaryController::onActiveSession(const std::optional<QString> &sessionId)
{
    if (!_disposed)
        changeSession(sessionId);
}

void SummaryController::changeSession(const std::optional<QString> &sessionId)
{
    // An absent session id keeps the collected messages; only resetWorkspace() clears them without
    // naming a new session.
    if (!sessionId || sessionId == _sessionId)
        return;
    forgetSession(sessionId);
}

void SummaryController::resetWorkspace()
{
    if (!_disposed)
        forgetSession(std::nullopt);
}

void SummaryController::forgetSession(const std::optional<QString> &sessionId)
{
    // Makes a generation in flight stale: generate() compares this number after its await and
    // discards the result.
    ++_epoch;
    _sessionId = sessionId;
    _window.clear();
    _parked.clear();
    _keptSummaries.clear();
    _lastResult.reset();
    _lastError.reset();
    forgetFailures();
    // While a request runs the state stays as it is, and generate() sets it when the request ends.
    if (!_running)
        _state = SummaryGenerationState::idle;
    rescheduleTimer();
    emitSnapshot();
}

void SummaryController::messageCountCheck()
{
    // Nothing is queued during a running request; generate() calls this again when it ends without
    // an error, so messages gathered meanwhile are not forgotten.
    if (_disposed || !_settings.enabled() || _settings.triggerMode() != SummaryTriggerMode::messageCount || _running
        || retryHeld())
        return;
    if (_window.size() >= _settings.messageThreshold())
        queueGeneration(false);
}

qsizetype SummaryController::windowCap() const
{
    // During a run of failures the window shrinks to one batch: with a threshold of 20 and a
    // higher request limit, returned and new messages together are cut to the newest 20.
    if (_failuresInARow > 0 && _settings.triggerMode() == SummaryTriggerMode::messageCount)
        return qMin<qsizetype>(_settings.messageThreshold(), maxMessagesPerRequest);
    return maxMessagesPerRequest;
}

void SummaryController::boundWindow()
{
    // Zero means nothing was dropped, so the parked messages can stay. The empty check protects
    // first() below.
    if (_window.keepNewest(windowCap()) == 0 || _window.isEmpty())
        return;
    // A parked message older than the oldest one kept would be dropped again
    // as soon as it returned: no later summary covers it.
    const qint64 oldestKept = _window.events().first().sequence();
    _parked.removeIf([oldestKept](QHash<QString, Parked>::iterator entry) {
        return entry->event.sequence() < oldestKept;
    });
}

bool SummaryController::retryHeld() const
{
    // An interval tick is its own schedule: every tick tries again.
    if (_failuresInARow == 0 || _settings.triggerMode() != SummaryTriggerMode::messageCount)
        return false;
    // Both conditions must be met: with a threshold of 20, a retry needs the pause to be over and
    // 20 new messages since the failure.
    return _clock.monotonicNow() < _retryNotBefore || _messagesSinceFailure < _settings.messageThreshold();
}

void SummaryController::forgetFailures()
{
    _failuresInARow = 0;
    _messagesSinceFailure = 0;
    _retryNotBefore = Clock::Duration(0);
}

void SummaryController::rescheduleTimer()
{
    // The old timer goes first, so disabling or leaving interval mode stops the ticks.
    _timer.reset();
    if (!_started || _disposed || !_settings.enabled() || _settings.triggerMode() != SummaryTriggerMode::interval)
        return;
    _timer = _clock.periodic(std::chrono::minutes(_settings.intervalMinutes()), [this] { queueGeneration(false); });
}

void SummaryController::queueGeneration(bool forced)
{
    if (_disposed)
        return;
    // The task may start later than it was queued, so generate() checks all conditions again.
    _generations.add([this, forced] { return generate(forced); });
}

QCoro::Task<void> SummaryController::generateNow()
{
    if (_disposed)
        co_return;
    // Forced: the threshold and the retry hold are skipped and the whole window is taken.
    queueGeneration(true);
    // Waits for the whole queue, including generations queued earlier. A generator failure shows
    // up in the snapshot and is not thrown here.
    co_await _generations.idle();
}

SummaryGenerationContext SummaryController::context() const
{
    SummaryGenerationContext context;
    const QString assistant = _settings.assistantName().trimmed();
    context.assistantName = assistant.isEmpty() ? QStringLiteral("Lumora") : assistant;
    QString streamer = _settings.streamerName().trimmed();
    if (streamer.isEmpty())
        streamer = _inputs.fallbackStreamerName.trimmed();
    context.streamerName = streamer.isEmpty() ? QStringLiteral("Streamer") : streamer;
    context.gameTitle = _settings.gameTitle().trimmed();
    // With "auto", an interface code such as " DE " is normalised to "de" and gives German.
    const QString code = _settings.languageCode() == QLatin1String("auto") ? _inputs.localeCode.trimmed().toLower()
                                                                           : _settings.languageCode();
    context.language = languageName(code);
    context.personality = summaryPersonalityWireText(_settings.personality());
    context.customInstruction = _settings.customInstruction().trimmed();
    context.spoilerProtectionEnabled = _settings.spoilerProtectionEnabled();
    return context;
}

QString SummaryController::newRequestId() const
{
    QByteArray bytes = _inputs.randomBytes ? _inputs.randomBytes(16) : systemRandomBytes(16);
    // An injected source may return another length; the indexes and slices below need exactly 16
    // bytes.
    bytes.resize(16);
    // Sets the UUID version 4 and variant bits and keeps the other random bits: 0xAB in byte 6
    // becomes 0x4B, 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<char>((static_cast<quint8>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<quint8>(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

SummaryGenerationRequest SummaryController::buildRequest(const QList<UnifiedEvent> &taken) const
{
    SummaryGenerationRequest request;
    request.requestId = newRequestId();
    request.sessionId = _sessionId;
    request.triggerMode = _settings.triggerMode();
    for (const UnifiedEvent &event : taken) {
        const auto chat = payloadAs<ChatMessagePayload>(event.payload());
        request.messages.append(SummaryMessage{event.eventId(), event.sequence(),
                                               _inputs.displayName ? _inputs.displayName(event.user())
                                                                   : event.user().displayName(),
                                               chat ? chat->plainText().trimmed() : QString()});
    }
    // At most the last two summaries, oldest first, as generate() trims the list.
    request.previousSummaries = _keptSummaries;
    request.context = context();
    return request;
}

QCoro::Task<void> SummaryController::generate(bool forced)
{
    // The controller may be destroyed during the await below, so the token is taken now and tested
    // before any member is used again.
    const LifetimeToken alive = _lifetime.token();
    // Generations queued before dispose() began and not started yet end here.
    if (_disposed)
        co_return;
    // Viewer rules may have changed since the messages arrived, so blocked viewers are removed
    // before anything is taken.
    if (reevaluate(std::nullopt))
        emitSnapshot();
    if (!_settings.enabled() || _running || _window.isEmpty() || (!forced && retryHeld()))
        co_return;
    QList<UnifiedEvent> taken;
    if (!forced && _settings.triggerMode() == SummaryTriggerMode::messageCount) {
        if (_window.size() < _settings.messageThreshold())
            co_return;
        // An automatic run takes one batch: of 25 messages with a threshold of 20, the oldest 20
        // go and 5 stay. Forced and interval runs take everything.
        taken = _window.takeFront(_settings.messageThreshold());
    } else {
        taken = _window.takeFront();
    }
    const std::optional<QString> session = _sessionId;
    const int epoch = _epoch;
    const qint64 lastSequence = taken.last().sequence();
    // Parked messages up to this point are forgotten, so a later release cannot bring back one
    // older than what was summarised.
    _parked.removeIf([lastSequence](QHash<QString, Parked>::iterator entry) {
        return entry->event.sequence() <= lastSequence;
    });
    // Keeps the newest: with a limit of 50, 70 taken messages lose the first 20, which are not
    // restored after a failure either.
    if (taken.size() > maxMessagesPerRequest)
        taken = taken.mid(taken.size() - maxMessagesPerRequest);

    // Set before the await, so that another generation starting meanwhile returns early.
    _running = true;
    _state = SummaryGenerationState::generating;
    _lastError.reset();
    const Clock::Duration attemptStart = _clock.monotonicNow();
    emitSnapshot();

    const SummaryGenerationRequest request = buildRequest(taken);
    std::optional<SummaryGenerationResult> result;
    std::exception_ptr failure;
    try {
        // The request is a local of the coroutine and so lives until the generator has finished.
        result = co_await _inputs.generator->generate(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A result for a session that was left, or from before summaries were switched off, must not
    // be shown or kept as context.
    const bool stillCurrent = _settings.enabled() && _epoch == epoch && _sessionId == session;
    if (result) {
        const QString text = result->text.trimmed();
        // A blank text leaves the last result in place but still counts as success and ends the
        // run of failures.
        if (stillCurrent && !text.isEmpty()) {
            _lastResult = result;
            _keptSummaries.append(text);
            while (_keptSummaries.size() > 2)
                _keptSummaries.removeFirst();
        }
        _state = SummaryGenerationState::idle;
        if (stillCurrent)
            forgetFailures();
    } else if (!stillCurrent) {
        _state = SummaryGenerationState::idle;
    } else {
        // The messages go back for a later attempt, except those of viewers blocked in the
        // meantime. Newer ones may have arrived during the await, hence the sort.
        for (const UnifiedEvent &event : taken) {
            if (!_window.contains(event.eventId()) && isViewerAllowed(event.user()))
                _window.append(event);
        }
        _window.sortBySequence();
        _state = SummaryGenerationState::error;
        _lastError = failureText(failure);
        // The next automatic attempt waits for its schedule and the pause.
        ++_failuresInARow;
        _messagesSinceFailure = 0;
        // Measured from the start of the attempt, so time spent waiting for the generator counts
        // towards the pause.
        _retryNotBefore = attemptStart + retryPause;
        boundWindow();
    }
    // Must come before messageCountCheck(), which does nothing while a request is running.
    _running = false;
    emitSnapshot();
    if (_state != SummaryGenerationState::error)
        messageCountCheck();
}

void SummaryController::setInterfaceLanguageCode(const QString &languageCode)
{
    if (languageCode == _inputs.localeCode)
        return;
    // Read anew for each request, so one already running keeps its language.
    _inputs.localeCode = languageCode;
    emitSnapshot();
}

QCoro::Task<void> SummaryController::updateSettings(SummarySettings settings)
{
    if (_disposed || settings == _settings)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const SummarySettings previous = _settings;
    // Applied before the write, so the new settings stay in force even when saving fails.
    _settings = settings;
    if (previous.enabled() && !settings.enabled()) {
        // Discards the result of a running generation; the last result and the kept summaries
        // survive switching off.
        ++_epoch;
        _window.clear();
        _parked.clear();
        _state = SummaryGenerationState::idle;
        _lastError.reset();
        forgetFailures();
    }
    if (!previous.enabled() && settings.enabled()) {
        _state = SummaryGenerationState::idle;
        _lastError.reset();
        forgetFailures();
    }
    if (settings.enabled() && previous.excludeWidgetDisabledUsers() != settings.excludeWidgetDisabledUsers()
        && reevaluate(std::nullopt))
        emitSnapshot();
    // Other edits leave the timer alone, so they do not restart a running interval.
    if (previous.triggerMode() != settings.triggerMode() || previous.intervalMinutes() != settings.intervalMinutes()
        || previous.enabled() != settings.enabled())
        rescheduleTimer();
    std::exception_ptr failure;
    try {
        if (_inputs.writeSettings)
            co_await _inputs.writeSettings(settings);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _lastError = QStringLiteral("Could not save AI Summary settings: ") + exceptionText(failure);
        _state = SummaryGenerationState::error;
    }
    emitSnapshot();
    // A lowered threshold may already be met by the messages collected.
    messageCountCheck();
}

QCoro::Task<void> SummaryController::dispose()
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Set first, so that no new work is accepted and queued generations end as soon as they start.
    _disposed = true;
    _timer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(_subscriptions))
        disconnect(connection);
    _subscriptions.clear();
    // The generator may be disposed of only after this wait, because a running generation still
    // uses it.
    co_await _generations.idle();
    if (!alive)
        co_return;
    if (_inputs.generator)
        _inputs.generator->dispose();
    // Set last, so a generation finishing during the wait can still emit its snapshots.
    _closed = true;
}

void SummaryController::emitSnapshot()
{
    if (!_closed)
        Q_EMIT snapshotChanged(snapshot());
}
