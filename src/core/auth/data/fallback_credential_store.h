#pragma once

#include "core/auth/credential_store.h"
#include "core/common/lifetime_guard.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The credential store of the program: the platform store while it can be
// reached. When it cannot (a headless machine has no Secret Service), the
// secrets are kept in memory for the rest of the run and `notice()` is
// reported once, so the streamer learns that the sign-in will not be
// remembered. Secrets never go to a file, a log or the screen.
class FallbackCredentialStore final : public CredentialStore {
public:
    using NoticeHandler = std::function<void(const QString &notice)>;

    explicit FallbackCredentialStore(std::unique_ptr<CredentialStore> platformStore, NoticeHandler onNotice = {});

    static QString notice();
    bool isKeepingInMemory() const { return _inMemory; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    void switchToMemory();

    std::unique_ptr<CredentialStore> _platformStore;
    NoticeHandler _onNotice;
    bool _inMemory = false;
    QHash<QString, QString> _memory;
    LifetimeGuard _lifetime;
};
