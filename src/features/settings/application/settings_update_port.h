#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The update controller as the updates card shows it. changed() follows
// every change of the status, the checking flag or the preferences.
class SettingsUpdatePort : public QObject {
    Q_OBJECT

public:
    enum class Status { idle, checking, upToDate, optional, required, unavailable };

    using QObject::QObject;
    ~SettingsUpdatePort() override = default;

    virtual Status status() const = 0;
    virtual QString installedVersion() const = 0;
    // From the release manifest; none without one.
    virtual std::optional<QString> latestVersion() const = 0;
    virtual std::optional<QString> minimumSupportedVersion() const = 0;
    virtual bool isChecking() const = 0;
    virtual bool canUpdate() const = 0;
    // Direct and development builds download the installer in the application.
    virtual bool downloadsInstaller() const = 0;
    virtual bool receiveBetaUpdates() const = 0;

    virtual QCoro::Task<void> checkRealBackend() = 0;
    virtual QCoro::Task<void> setReceiveBetaUpdates(bool value) = 0;
    virtual QCoro::Task<void> openUpdateDestination() = 0;

Q_SIGNALS:
    void changed();
};
