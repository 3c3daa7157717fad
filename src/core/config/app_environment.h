#pragma once

#include "core/common/enum_names.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

class CredentialStore;

// A deployment of the product service.
enum class AppServerEnvironment { local, production };
template <>
struct EnumNames<AppServerEnvironment> {
    static constexpr std::array<std::string_view, 2> names{"local", "production"};
};
QString displayLabel(AppServerEnvironment environment);
// The word that scopes the account's secure-storage keys ("production").
QString storageScope(AppServerEnvironment environment);

// Which deployment of the TikTok connector service the TikTok connector uses.
enum class TikTokConnectorEnvironment { local, production };
template <>
struct EnumNames<TikTokConnectorEnvironment> {
    static constexpr std::array<std::string_view, 2> names{"local", "production"};
};

// The addresses of one deployment.
struct AppEnvironmentProfile {
    AppServerEnvironment environment = AppServerEnvironment::production;
    QString apiBaseUrl;
    QString moderatorWebBaseUrl;
    QString widgetWebBaseUrl;
    // Comma-separated origins allowed to load widgets.
    QString widgetWebAllowedOrigins;

    bool isProduction() const { return environment == AppServerEnvironment::production; }
    // Throws WidgetWebConfigurationException.
    QUrl widgetWebBootstrapUri() const;
    // widgetWebAllowedOrigins split at "," (trimmed, blanks dropped).
    QStringList widgetWebAllowedOriginList() const;
    // Throws FormatException or StateError.
    QUrl moderatorWebBaseUri() const;

    // The build's production addresses.
    static AppEnvironmentProfile production();
    // The product service on this machine, for development.
    static AppEnvironmentProfile local();
    static AppEnvironmentProfile of(AppServerEnvironment environment);
};

// True for an address a local product service may have: http or https on
// a loopback host (localhost, 127.0.0.1, ::1), no user, query or fragment,
// the path ending in "/api/v1".
bool isLocalServiceAddress(const QUrl &address);

// The run's server environment: production, unless start-up accepted a
// developer's request for a product service on this machine. It holds for
// the whole run; the composition root hands profile() to every client it
// builds, and the developer tools show it. select() and
// selectTikTokConnector() change nothing, nothing is persisted and no one is
// notified.
//
// Start-up may hand over a developer's request to use a product service on
// this machine (the program reads it from LUMORA_LOCAL_SERVICE_URL).
// initialize() accepts it only when developer mode is already on in the
// secure store and the address is a local service address; the run then uses
// the local environment, whose sign-in is kept apart from production's (its
// own storage scope), and says so in the log. Anything else keeps production
// and logs why the request was ignored: a normal user's sign-in is never
// redirected by the process environment.
class AppEnvironmentController : public QObject {
    Q_OBJECT
public:
    // The secure-store key that holds "true" while developer mode is on.
    static constexpr const char *developerModeKey = "lumora.dev.tools_visible.accent_v2";
    // The process environment variable the program reads the request from.
    static constexpr const char *localServiceVariable = "LUMORA_LOCAL_SERVICE_URL";

    explicit AppEnvironmentController(CredentialStore &credentials, QObject *parent = nullptr);

    // Before initialize(); an empty address is no request.
    void requestLocalService(const QString &apiBaseUrl) { _localServiceRequest = apiBaseUrl.trimmed(); }
    // What initialize() decided about the request, for the log (empty when
    // there was none).
    QString startupNotice() const { return _startupNotice; }

    // The addresses of the chosen deployment.
    const AppEnvironmentProfile &profile() const { return _profile; }
    AppServerEnvironment selectedEnvironment() const { return _profile.environment; }
    TikTokConnectorEnvironment selectedTikTokConnector() const { return _tikTokConnector; }

    QCoro::Task<void> initialize();
    // Virtual so tests can stand in a selection that fails.
    virtual QCoro::Task<void> select(AppServerEnvironment environment);
    QCoro::Task<void> selectTikTokConnector(TikTokConnectorEnvironment environment);

signals:
    void changed();

private:
    CredentialStore &_credentials;
    AppEnvironmentProfile _profile = AppEnvironmentProfile::production();
    TikTokConnectorEnvironment _tikTokConnector = TikTokConnectorEnvironment::production;
    QString _localServiceRequest;
    QString _startupNotice;
};
