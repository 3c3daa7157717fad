#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/policy/domain/user_override.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class UserOverrideRepository;

// The streamer's viewer overrides, served from memory. Loaded once by
// initialize(); every later change takes effect in memory at once, is
// written through a serial write queue (a failed write goes to the error
// handler and never rolls memory back) and is announced synchronously on
// overrideChanged.
class IdentityResolver : public QObject {
    Q_OBJECT

public:
    IdentityResolver(AsyncWriteQueue::ErrorHandler onWriteError, UserOverrideRepository &repository,
                     QObject *parent = nullptr);
    ~IdentityResolver() override;

    // Loads the stored overrides (replacing the map). A failure of the
    // repository reaches the caller.
    QCoro::Task<void> initialize();

    // The viewer with the streamer's custom name applied (trimmed, when not
    // blank); names are repaired, everything else is the viewer's own.
    ResolvedPlatformUser resolve(const PlatformUser &user) const;
    std::optional<UserOverride> overrideFor(const PlatformUser &user) const;
    std::optional<UserOverride> overrideForResolved(const ResolvedPlatformUser &user) const;
    std::optional<UserOverride> overrideForKey(const QString &key) const;
    // In load order, then first insertion (replacing keeps the place).
    QList<UserOverride> overrides() const;

    void upsertOverride(const UserOverride &override);
    // Also announced when nothing was stored under the key.
    void removeOverride(const QString &key);

    // Completes once every write queued so far has finished (failed ones too).
    QCoro::Task<void> flush();
    // Waits for the queued writes, then announces nothing more.
    QCoro::Task<void> dispose();

signals:
    void overrideChanged(const UserOverrideChange &change);

private:
    void store(const UserOverride &override);

    UserOverrideRepository &_repository;
    QHash<QString, UserOverride> _overrides;
    QStringList _order;
    AsyncWriteQueue _writes;
    bool _closed = false;
    LifetimeGuard _lifetime;
};
