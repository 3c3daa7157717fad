/*
 * Holds at most one pinned message, in memory only, and takes it away when its time is up, when
 * the session changes or on request. set() replaces the pin and starts its timer; removals go
 * through clear(), which emits changed() without a value. After dispose(), set() throws and the
 * other calls do nothing.
 */
#include "core/live/application/pinned_message_controller.h"

#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"

PinnedMessageController::PinnedMessageController(Clock &clock, IdGenerator &ids, ActiveSessionId activeSessionId,
                                                 QObject *parent)
    : QObject(parent), _clock(clock), _ids(ids), _activeSessionId(std::move(activeSessionId))
{
}

PinnedMessageController::~PinnedMessageController() = default;

PinnedMessageState PinnedMessageController::set(const QString &text, Clock::Duration duration)
{
    if (_disposed)
        throw StateError(QStringLiteral("PinnedMessageController is disposed."));
    // Length is judged after trimming, so surrounding blanks do not count. size() counts UTF-16
    // units: an emoji outside the basic plane counts as two.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("Pinned message text is required."));
    if (trimmed.size() > maxTextLength)
        throw FormatException(QStringLiteral("Pinned message is too long."));
    // Both bounds are allowed values. The checks come before any change, so a rejected call leaves
    // the current pin and its timer running.
    if (duration < minDuration || duration > maxDuration)
        throw FormatException(QStringLiteral("Pinned message duration is out of range."));
    PinnedMessageState state(_ids.next(QStringLiteral("pin")), trimmed, _clock.now() + duration,
                             _activeSessionId ? _activeSessionId() : std::nullopt);
    _current = state;
    scheduleExpiry(state);
    emitChange();
    return state;
}

void PinnedMessageController::scheduleExpiry(const PinnedMessageState &state)
{
    // The timer of the pin being replaced is dropped before a new one is started.
    _expiry.reset();
    const auto left = state.expiresAt() - _clock.now();
    if (left <= Clock::Duration{0}) {
        clear();
        return;
    }
    // A late timer must never remove a newer pin: it checks the id.
    _expiry = _clock.singleShot(left, [this, id = state.id()] {
        if (_current && _current->id() == id)
            clear();
    });
}

void PinnedMessageController::clear()
{
    if (_disposed || !_current)
        return;
    _expiry.reset();
    _current.reset();
    emitChange();
}

void PinnedMessageController::handleSessionChange(const std::optional<QString> &sessionId)
{
    if (_disposed || !_current)
        return;
    // A pin set in session "a" stays while "a" is reported and goes with "b" or with none. One set
    // without a session goes as soon as a session opens.
    if (_current->sessionId() != sessionId)
        clear();
}

void PinnedMessageController::emitChange()
{
    if (!_disposed)
        Q_EMIT changed(_current);
}

QCoro::Task<> PinnedMessageController::dispose()
{
    if (_disposed)
        co_return;
    // Set before closed() is emitted, so a listener that calls back finds the controller disposed
    // and a second dispose() returns early. The pin is not announced as removed.
    _disposed = true;
    _expiry.reset();
    Q_EMIT closed();
    co_return;
}

#include "moc_pinned_message_controller.cpp"
