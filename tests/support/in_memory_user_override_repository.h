#pragma once

#include "core/policy/domain/user_override_repository.h"

#include <QObject>
#include <QStringList>

// A UserOverrideRepository in memory for tests of the overrides' users. It
// can hold its writes until release(), fail them, and fail all().
class InMemoryUserOverrideRepository : public QObject, public UserOverrideRepository {
    Q_OBJECT

public:
    QCoro::Task<QList<UserOverride>> all() override;
    QCoro::Task<void> upsert(UserOverride override) override;
    QCoro::Task<void> remove(QString key) override;

    // Stored overrides in write order (a rewrite moves to the end).
    QList<UserOverride> stored;
    // "upsert <key>" and "remove <key>" per finished write, in order.
    QStringList writes;
    bool holdWrites = false;
    bool failWrites = false;
    bool failAll = false;

    // Lets the held writes go on.
    void release() { emit released(); }

signals:
    void released();

private:
    QCoro::Task<void> waitIfHeld();
};
