/*
 * Abstract interface to the account: user() may hold no value, so callers test it before use, and
 * logout() is a coroutine the caller can await.
 */
#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The signed-in account as the profile card shows it.
class SettingsAccountPort : public QObject {
    Q_OBJECT

public:
    struct User {
        QString bestName = {};
        QString email = {};
        QString avatarUrl = {};
    };

    using QObject::QObject;
    ~SettingsAccountPort() override = default;

    virtual std::optional<User> user() const = 0;
    virtual QCoro::Task<void> logout() = 0;

Q_SIGNALS:
    void changed();
};
