#pragma once

#include "core/config/app_environment.h"

#include <QString>
#include <QUrl>

#include <memory>

class AuthApi;
class AuthController;
class AuthTokenStorage;
class Clock;
class FileSaves;
class CredentialStore;
class DeepLinkService;
class DesktopUpdateController;
class SystemBrowser;

// The account session of one server environment: the controller with the
// sign-in client and the token storage it works on. The controller is
// destroyed first, as it refers to the other two.
class EnvironmentAuthSession {
public:
    EnvironmentAuthSession(std::unique_ptr<AuthApi> api, std::unique_ptr<AuthTokenStorage> storage,
                           std::unique_ptr<AuthController> controller);
    ~EnvironmentAuthSession();
    EnvironmentAuthSession(const EnvironmentAuthSession &) = delete;
    EnvironmentAuthSession &operator=(const EnvironmentAuthSession &) = delete;

    AuthController &controller() const { return *_controller; }
    AuthApi &api() const { return *_api; }
    AuthTokenStorage &storage() const { return *_storage; }

private:
    std::unique_ptr<AuthApi> _api;
    std::unique_ptr<AuthTokenStorage> _storage;
    std::unique_ptr<AuthController> _controller;
};

// Disposes at once (no more notifications, requests cancelled) and frees on a
// later turn of the event loop, after the views and the account runtime that
// still refer to them have gone.
void disposeLater(std::unique_ptr<EnvironmentAuthSession> session);
void disposeLater(std::unique_ptr<DesktopUpdateController> updates);

// Builds what the developer tools' environment switch replaces: the update
// controller and the account session of another deployment. Both come back
// not yet initialised; the caller awaits their initialize() and owns them.
// A failure to build throws.
class EnvironmentSessionFactory {
public:
    virtual ~EnvironmentSessionFactory() = default;

    virtual std::unique_ptr<DesktopUpdateController> createUpdateController(const AppEnvironmentProfile &profile) = 0;
    virtual std::unique_ptr<EnvironmentAuthSession> createAuthSession(const AppEnvironmentProfile &profile,
                                                                      DeepLinkService &deepLinks) = 0;
};

// The program's factory: the release client and the sign-in client on the
// profile's API address, the token storage in the secure store scoped by the
// environment's storage word (the unscoped keys of older builds move over
// only for the local environment).
class DesktopEnvironmentSessionFactory final : public EnvironmentSessionFactory {
public:
    struct Services {
        Clock &clock;
        SystemBrowser &browser;
        CredentialStore &credentials;
        // Where installers are downloaded and where the update choices live.
        QString downloadDirectory;
        QString preferencesDirectory;
        QUrl websiteUrl;
        // Where the update choices' file keeps a refused save.
        FileSaves *saves = nullptr;
    };

    explicit DesktopEnvironmentSessionFactory(Services services);

    std::unique_ptr<DesktopUpdateController> createUpdateController(const AppEnvironmentProfile &profile) override;
    std::unique_ptr<EnvironmentAuthSession> createAuthSession(const AppEnvironmentProfile &profile,
                                                              DeepLinkService &deepLinks) override;

    // The token storage of an environment (exposed for tests).
    static std::unique_ptr<AuthTokenStorage> tokenStorageFor(CredentialStore &credentials,
                                                            AppServerEnvironment environment);

private:
    Services _services;
};
