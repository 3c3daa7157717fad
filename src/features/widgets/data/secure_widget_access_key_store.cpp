/*
 * Maps a widget instance id to a prefixed entry name and hands reads, writes and removals to the
 * credential store, keeping no copy itself.
 */
#include "features/widgets/data/secure_widget_access_key_store.h"

#include "core/auth/credential_store.h"

SecureWidgetAccessKeyStore::SecureWidgetAccessKeyStore(CredentialStore &secureStore) : _secureStore(secureStore) {}

QString SecureWidgetAccessKeyStore::storageKey(const QString &instanceId)
{
    // Id "abc" gives "lumora.widgets.access_key.abc"; under a changed prefix, keys already stored
    // would not be found.
    return QStringLiteral("lumora.widgets.access_key.") + instanceId;
}

QCoro::Task<std::optional<QString>> SecureWidgetAccessKeyStore::read(QString instanceId)
{
    return _secureStore.read(storageKey(instanceId));
}

QCoro::Task<void> SecureWidgetAccessKeyStore::write(QString instanceId, QString accessKey)
{
    return _secureStore.write(storageKey(instanceId), std::move(accessKey));
}

QCoro::Task<void> SecureWidgetAccessKeyStore::remove(QString instanceId)
{
    return _secureStore.remove(storageKey(instanceId));
}
