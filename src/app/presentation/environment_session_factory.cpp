/*
 * Builds the update controller and the account session of one server environment from a profile
 * and the shared services, and takes both down again. createAuthSession makes the client and the
 * storage before the controller, because the controller works on references to them, and hands all
 * three to one owner. Teardown has two stages: disposeLater stops the object at once and leaves
 * freeing it to the event loop. The clock, browser and credential store are held by reference, so
 * they must outlive the factory.
 */
#include "app/presentation/environment_session_factory.h"

#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_release_api.h"
#include "app/distribution/desktop_update_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"

EnvironmentAuthSession::EnvironmentAuthSession(std::unique_ptr<AuthApi> api, std::unique_ptr<AuthTokenStorage> storage,
                                               std::unique_ptr<AuthController> controller)
    : _api(std::move(api)), _storage(std::move(storage)), _controller(std::move(controller))
{
}

// Defined here, where the three held types are complete, since the header only declares them. The
// explicit reset keeps the order independent of how the fields are declared.
EnvironmentAuthSession::~EnvironmentAuthSession()
{
    // The controller refers to the client and the storage: it goes first.
    _controller.reset();
}

namespace {

// Holds a disposed session until its deferred deletion.
class EnvironmentSessionReaper final : public QObject {
public:
    explicit EnvironmentSessionReaper(std::unique_ptr<EnvironmentAuthSession> session) : _session(std::move(session))
    {
    }

private:
    std::unique_ptr<EnvironmentAuthSession> _session;
};

} // namespace

void disposeLater(std::unique_ptr<EnvironmentAuthSession> session)
{
    if (!session)
        return;
    // Disposing runs now, while the client and the storage still exist. The session is no QObject
    // and has no deleteLater of its own, so a parentless wrapper carries it to the event loop and
    // frees it in its destructor.
    session->controller().dispose();
    (new EnvironmentSessionReaper(std::move(session)))->deleteLater();
}

void disposeLater(std::unique_ptr<DesktopUpdateController> updates)
{
    if (!updates)
        return;
    updates->dispose();
    // Ownership is given up first; otherwise the unique_ptr would delete the controller as this
    // function returns, while views may still refer to it.
    updates.release()->deleteLater();
}

DesktopEnvironmentSessionFactory::DesktopEnvironmentSessionFactory(Services services) : _services(std::move(services))
{
}

std::unique_ptr<DesktopUpdateController>
DesktopEnvironmentSessionFactory::createUpdateController(const AppEnvironmentProfile &profile)
{
    auto api = std::make_unique<DesktopReleaseApi>(profile.apiBaseUrl, _services.clock, _services.downloadDirectory);
    return std::make_unique<DesktopUpdateController>(std::move(api), AppBuildInfo::resolve(),
                                                     DesktopUpdatePreferencesStore(_services.preferencesDirectory, _services.saves),
                                                     _services.browser, _services.websiteUrl);
}

std::unique_ptr<EnvironmentAuthSession>
DesktopEnvironmentSessionFactory::createAuthSession(const AppEnvironmentProfile &profile, DeepLinkService &deepLinks)
{
    auto api = std::make_unique<AuthApi>(profile.apiBaseUrl);
    std::unique_ptr<AuthTokenStorage> storage = tokenStorageFor(_services.credentials, profile.environment);
    // The references point at the heap objects, not at the unique_ptrs, so they stay valid when
    // the pointers are moved into the session below.
    auto controller = std::make_unique<AuthController>(*api, deepLinks, *storage, _services.browser, _services.clock);
    return std::make_unique<EnvironmentAuthSession>(std::move(api), std::move(storage), std::move(controller));
}

std::unique_ptr<AuthTokenStorage> DesktopEnvironmentSessionFactory::tokenStorageFor(CredentialStore &credentials,
                                                                                    AppServerEnvironment environment)
{
    // Development builds once kept the account under unscoped keys; only the
    // local environment adopts them, so they never leak into production.
    return std::make_unique<AuthTokenStorage>(credentials, storageScope(environment).trimmed(),
                                              environment == AppServerEnvironment::local);
}
