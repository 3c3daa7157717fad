#pragma once

#include "core/auth/credential_store.h"

#include <QString>

// The platform's credential store through QtKeychain: the Secret Service on
// Linux desktops, the Windows credential store on Windows. QtKeychain's
// plain-file fallback stays off. A store that cannot be reached (no session
// bus, no Secret Service) fails with an unavailable CredentialStoreException.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Lumora Desk"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString _service;
};
