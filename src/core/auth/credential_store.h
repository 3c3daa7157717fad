#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>

// A failure of the secure credential store. `unavailable` is set when no
// store can be reached at all (no Secret Service on a headless machine), as
// opposed to a store that refused or failed one operation.
// The message never contains a stored value.
class CredentialStoreException : public LumoraException {
public:
    CredentialStoreException(QString message, bool unavailable = false)
        : LumoraException(std::move(message)), _unavailable(unavailable)
    {
    }
    bool isUnavailable() const { return _unavailable; }

private:
    bool _unavailable = false;
};

// The platform's secure credential store (Secret Service, the Windows
// credential store). Keys start with "lumora."; values are secrets and are
// never logged, shown or written to a plain file.
// Operations fail with CredentialStoreException.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored value, or nothing when the key holds none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};
