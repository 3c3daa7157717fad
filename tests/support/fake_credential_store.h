#pragma once

#include "core/auth/credential_store.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// An in-memory credential store for tests. Like the real store, every
// operation completes in a later turn of the event loop, so callers really
// suspend. Failures can be scripted per operation, and `log()` lists the
// operations done ("read <key>", "write <key>", "remove <key>"), never values.
class FakeCredentialStore final : public CredentialStore {
public:
    enum class Operation { read, write, remove };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Direct access, without the event loop.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { _values.insert(key, value); }
    bool contains(const QString &key) const { return _values.contains(key); }
    QMap<QString, QString> values() const { return _values; }
    void clearValues() { _values.clear(); }

    // Every later call of that operation fails with this message.
    void failAlways(Operation operation, const QString &message = QStringLiteral("Credential store failed."));
    // Only the next call of that operation fails.
    void failNext(Operation operation, const QString &message = QStringLiteral("Credential store failed."));
    // Every operation fails as a store that cannot be reached at all.
    void setUnavailable(bool unavailable) { _unavailable = unavailable; }
    void clearFailures();

    // Called as each operation begins, before it completes on a later turn.
    void setOnOperation(std::function<void(Operation, const QString &key)> hook) { _onOperation = std::move(hook); }

    QStringList log() const { return _log; }
    int count(Operation operation) const;
    void clearLog() { _log.clear(); }

private:
    QCoro::Task<void> begin(Operation operation, const QString &key);

    QMap<QString, QString> _values;
    QMap<Operation, QString> _alwaysFail;
    QMap<Operation, QString> _nextFail;
    bool _unavailable = false;
    QStringList _log;
    std::function<void(Operation, const QString &)> _onOperation;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
