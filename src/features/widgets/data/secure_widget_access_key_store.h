#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class CredentialStore;

// The access keys of widget instances, kept only in the secure credential
// store under "lumora.widgets.access_key." + the instance id. A key never
// reaches the database, a log or a settings file.
class SecureWidgetAccessKeyStore {
public:
    explicit SecureWidgetAccessKeyStore(CredentialStore &secureStore);

    static QString storageKey(const QString &instanceId);

    QCoro::Task<std::optional<QString>> read(QString instanceId);
    QCoro::Task<void> write(QString instanceId, QString accessKey);
    QCoro::Task<void> remove(QString instanceId);

private:
    CredentialStore &_secureStore;
};
