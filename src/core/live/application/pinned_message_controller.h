#pragma once

#include "core/common/clock.h"
#include "core/live/domain/pinned_message_state.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class IdGenerator;

// Holds the single pinned message, lets it expire on time and drops it when
// the live session changes, so a pin never outlives its broadcast.
class PinnedMessageController final : public QObject {
    Q_OBJECT

public:
    using ActiveSessionId = std::function<std::optional<QString>()>;

    static constexpr qsizetype maxTextLength = 1000;
    static constexpr std::chrono::seconds minDuration{10};
    static constexpr std::chrono::seconds maxDuration{86'400};

    PinnedMessageController(Clock &clock, IdGenerator &ids, ActiveSessionId activeSessionId,
                            QObject *parent = nullptr);
    ~PinnedMessageController() override;

    // Pins a new message in place of any earlier one. Throws FormatException
    // for an empty or too long text or a duration out of range, StateError
    // after dispose; nothing changes then.
    PinnedMessageState set(const QString &text, Clock::Duration duration);
    void clear();
    const std::optional<PinnedMessageState> &current() const { return _current; }

    // The active session changed (none when it ended): a pin of another
    // session, or one set without a session, is removed.
    void handleSessionChange(const std::optional<QString> &sessionId);

    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    // The pin after each change; none when it is removed. Synchronous.
    void changed(const std::optional<PinnedMessageState> &pin);
    void closed();

private:
    void scheduleExpiry(const PinnedMessageState &state);
    void emitChange();

    Clock &_clock;
    IdGenerator &_ids;
    ActiveSessionId _activeSessionId;
    std::optional<PinnedMessageState> _current;
    std::unique_ptr<ScheduledTimer> _expiry;
    bool _disposed = false;
};
