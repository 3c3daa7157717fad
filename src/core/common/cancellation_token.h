#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

// The failure of an operation that was cancelled. Callers treat it as a
// quiet end, never as an error shown to the streamer.
class CancelledException : public LumoraException {
public:
    explicit CancelledException(QString message = QStringLiteral("The operation was cancelled."))
        : LumoraException(std::move(message))
    {
    }
};

class CancellationToken;

// Keeps a callback registered on a token; destroying it unregisters the
// callback, so a callback never outlives the object it touches.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    ~CancellationRegistration() { reset(); }
    CancellationRegistration(CancellationRegistration &&other) noexcept;
    CancellationRegistration &operator=(CancellationRegistration &&other) noexcept;
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;

    void reset();

private:
    friend class CancellationToken;
    struct Entry;
    explicit CancellationRegistration(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) {}
    std::shared_ptr<Entry> _entry;
};

// A one-shot cancellation signal shared by the one who cancels and the work
// that is cancelled. Copies share the same state. cancel() runs the
// registered callbacks synchronously, once, in registration order.
//
// throwIfCancelled() throws the token's own cancelled error: a
// CancelledException by default, or what the token's error factory makes
// (a subsystem can throw its own subclass with its own text).
class CancellationToken {
public:
    using ErrorFactory = std::function<std::exception_ptr()>;

    CancellationToken();
    explicit CancellationToken(ErrorFactory cancelledError);

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const;
    std::exception_ptr cancelledError() const;

    // Runs `callback` when the token is cancelled, at once when it already is.
    [[nodiscard]] CancellationRegistration onCancelled(std::function<void()> callback) const;

    // Completes on a later turn of the event loop after the token is cancelled.
    QCoro::Task<void> whenCancelled() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
