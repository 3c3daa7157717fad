#pragma once

#include <memory>

class LifetimeGuard;

// A weak view of an owner's lifetime, kept by a coroutine of that owner. It
// says false once the owner was disposed or destroyed; it never keeps the
// owner alive and is safe to read after the owner is gone.
class LifetimeToken {
public:
    LifetimeToken() = default;
    bool isAlive() const { return _alive && *_alive; }
    explicit operator bool() const { return isAlive(); }

private:
    friend class LifetimeGuard;
    explicit LifetimeToken(std::shared_ptr<const bool> alive) : _alive(std::move(alive)) {}
    std::shared_ptr<const bool> _alive;
};

// The lifetime rule: a coroutine that resumes after its owner was disposed
// never touches the owner. The owner holds a LifetimeGuard member; each of
// its coroutines takes a token *before* the first co_await (copied into the
// coroutine frame, not read through `this`) and checks it after every
// co_await before it touches a member:
//
//   QCoro::Task<void> AvatarLoader::load(QUrl url)
//   {
//       const LifetimeToken alive = _lifetime.token();
//       std::unique_ptr<QNetworkReply, DeleteLater> reply(_network.get(QNetworkRequest(url)));
//       co_await reply.get();
//       if (!alive)
//           co_return;          // disposed or deleted meanwhile: touch nothing of `this`
//       _avatars.insert(url, reply->readAll());
//   }
//
// dispose() marks the owner dead at once (before its deleteLater()), so late
// replies are dropped even while the object still exists. For a QObject whose
// coroutine only needs "not deleted", a QPointer<Self> taken before the
// co_await does the same job. Whatever the coroutine owns itself (the reply
// above) is held in the frame, never in the owner.
class LifetimeGuard {
public:
    LifetimeGuard() = default;
    ~LifetimeGuard() { *_alive = false; }
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    LifetimeToken token() const { return LifetimeToken(_alive); }
    // Every token reports dead from now on.
    void dispose() { *_alive = false; }
    bool isDisposed() const { return !*_alive; }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
