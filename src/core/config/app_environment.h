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
    // Throws FormatException or StateError.
    QUrl moderatorWebBaseUri() const;

    // The build's production addresses.
    static AppEnvironmentProfile production();
    // The product service on this machine, for development.
    static AppEnvironmentProfile local();
    static AppEnvironmentProfile of(AppServerEnvironment environment);
};

// The active selection. This build is fixed to production: every reader
// gets the production profile for the whole run, and nothing changes it.
class AppEnvironment {
public:
    static AppServerEnvironment activeServerEnvironment() { return AppServerEnvironment::production; }
    static TikTokConnectorEnvironment activeTikTokConnectorEnvironment()
    {
        return TikTokConnectorEnvironment::production;
    }
    static AppEnvironmentProfile activeProfile() { return AppEnvironmentProfile::production(); }
    // The base address of every product-API client.
    static QString apiBaseUrl() { return activeProfile().apiBaseUrl; }
    static QUrl widgetWebBootstrapUri() { return activeProfile().widgetWebBootstrapUri(); }
    static QString widgetWebAllowedOrigins() { return activeProfile().widgetWebAllowedOrigins; }
    // widgetWebAllowedOrigins() split at "," (trimmed, blanks dropped).
    static QStringList widgetWebAllowedOriginList();
    static QUrl moderatorWebBaseUri() { return activeProfile().moderatorWebBaseUri(); }
};

// The developer tools' view of the server environment. The selection stays
// production: select() and selectTikTokConnector() change nothing, nothing
// is persisted and no one is notified.
class AppEnvironmentController : public QObject {
    Q_OBJECT
public:
    // The credential store handle is kept for the developer switch and not
    // used otherwise.
    explicit AppEnvironmentController(CredentialStore &credentials, QObject *parent = nullptr);

    AppServerEnvironment selectedEnvironment() const { return _environment; }
    TikTokConnectorEnvironment selectedTikTokConnector() const { return _tikTokConnector; }

    QCoro::Task<void> initialize();
    // Virtual so tests can stand in a selection that fails.
    virtual QCoro::Task<void> select(AppServerEnvironment environment);
    QCoro::Task<void> selectTikTokConnector(TikTokConnectorEnvironment environment);

signals:
    void changed();

private:
    CredentialStore &_credentials;
    AppServerEnvironment _environment = AppServerEnvironment::production;
    TikTokConnectorEnvironment _tikTokConnector = TikTokConnectorEnvironment::production;
};
