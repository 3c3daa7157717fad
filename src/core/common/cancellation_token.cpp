/*
 * Delivers one cancellation to callbacks and waiting coroutines. Token copies share a State that
 * lists its callbacks weakly, while each CancellationRegistration owns its Entry, so dropping the
 * registration is enough to unregister. cancel() fires the entries still active, and
 * whenCancelled() builds on the same registration but resumes through the event loop. State has no
 * lock, so a token and its copies belong to one thread.
 */
#include "core/common/cancellation_token.h"

#include <QCoreApplication>

#include <coroutine>
#include <vector>

struct CancellationRegistration::Entry {
    std::function<void()> callback;
    bool active = true;
};

struct CancellationToken::State {
    bool cancelled = false;
    ErrorFactory errorFactory;
    std::vector<std::weak_ptr<CancellationRegistration::Entry>> entries;
};

CancellationRegistration::CancellationRegistration(CancellationRegistration &&other) noexcept
    : _entry(std::move(other._entry))
{
}

CancellationRegistration &CancellationRegistration::operator=(CancellationRegistration &&other) noexcept
{
    if (this != &other) {
        reset();
        _entry = std::move(other._entry);
    }
    return *this;
}

void CancellationRegistration::reset()
{
    if (_entry) {
        _entry->active = false;
        _entry->callback = nullptr;
        _entry.reset();
    }
}

CancellationToken::CancellationToken() : CancellationToken(ErrorFactory{}) {}

CancellationToken::CancellationToken(ErrorFactory cancelledError) : _state(std::make_shared<State>())
{
    _state->errorFactory = std::move(cancelledError);
}

void CancellationToken::cancel() const
{
    if (_state->cancelled)
        return;
    // Set before the callbacks run, so a nested cancel() returns at once and a callback registered
    // by another one runs immediately instead of landing in the emptied list.
    _state->cancelled = true;
    // Callbacks may register or unregister others: run a snapshot.
    const auto entries = std::move(_state->entries);
    _state->entries.clear();
    for (const auto &weak : entries) {
        // Checked at each turn, since an earlier callback may have reset a later registration.
        if (const auto entry = weak.lock(); entry && entry->active && entry->callback) {
            entry->active = false;
            // Moved to a local so that the callback can reset its own registration without
            // destroying the function being run.
            const auto callback = std::move(entry->callback);
            callback();
        }
    }
}

bool CancellationToken::isCancelled() const { return _state->cancelled; }

std::exception_ptr CancellationToken::cancelledError() const
{
    if (_state->errorFactory)
        return _state->errorFactory();
    return std::make_exception_ptr(CancelledException());
}

void CancellationToken::throwIfCancelled() const
{
    if (_state->cancelled)
        std::rethrow_exception(cancelledError());
}

CancellationRegistration CancellationToken::onCancelled(std::function<void()> callback) const
{
    if (_state->cancelled) {
        callback();
        return {};
    }
    auto entry = std::make_shared<CancellationRegistration::Entry>();
    entry->callback = std::move(callback);
    // Entries whose registration is gone are pruned here, so a long-lived token's list does not
    // grow with every short operation.
    std::erase_if(_state->entries, [](const auto &weak) { return weak.expired(); });
    _state->entries.push_back(entry);
    return CancellationRegistration(std::move(entry));
}

namespace {

// Resumes its coroutine through the application object once the token is
// cancelled, so the waiter never runs inside cancel().
class CancelledAwaiter {
public:
    explicit CancelledAwaiter(const CancellationToken &token) : _token(token) {}
    bool await_ready() const noexcept { return false; }
    // On an already cancelled token the lambda runs inside onCancelled(), yet the resume is still
    // queued, so the coroutine continues only on a later turn.
    void await_suspend(std::coroutine_handle<> handle)
    {
        *_registration = _token.onCancelled([handle] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        });
    }
    void await_resume() noexcept { _registration->reset(); }

private:
    CancellationToken _token;
    // Shared, since QCoro copies the awaiter it is given.
    std::shared_ptr<CancellationRegistration> _registration = std::make_shared<CancellationRegistration>();
};

} // namespace

QCoro::Task<void> CancellationToken::whenCancelled() const
{
    CancelledAwaiter awaiter(*this);
    co_await awaiter;
}
