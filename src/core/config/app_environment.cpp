#include "core/config/app_environment.h"

#include "core/config/build_settings.h"
#include "core/config/moderator_web_configuration.h"
#include "core/config/widget_web_configuration.h"
#include "core/auth/credential_store.h"
#include "core/auth/domain/browser_address_policy.h"
#include "core/common/lumora_exception.h"

#include <QDebug>

#include <optional>

QString displayLabel(AppServerEnvironment environment)
{
    switch (environment) {
    case AppServerEnvironment::local: return QStringLiteral("Local");
    case AppServerEnvironment::production: return QStringLiteral("Production");
    }
    return {};
}

QString storageScope(AppServerEnvironment environment)
{
    switch (environment) {
    case AppServerEnvironment::local: return QStringLiteral("local");
    case AppServerEnvironment::production: return QStringLiteral("production");
    }
    return {};
}

QUrl AppEnvironmentProfile::widgetWebBootstrapUri() const
{
    return WidgetWebConfiguration::resolve(apiBaseUrl, widgetWebBaseUrl, isProduction());
}

QUrl AppEnvironmentProfile::moderatorWebBaseUri() const
{
    return ModeratorWebConfiguration::resolve(apiBaseUrl, moderatorWebBaseUrl, isProduction());
}

AppEnvironmentProfile AppEnvironmentProfile::production()
{
    const QString widget = BuildSettings::widgetWebBaseUrl();
    return AppEnvironmentProfile{
        AppServerEnvironment::production,
        BuildSettings::apiBaseUrl(),
        BuildSettings::moderatorWebBaseUrl(),
        widget,
        QUrl(widget).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(),
    };
}

AppEnvironmentProfile AppEnvironmentProfile::local()
{
    return AppEnvironmentProfile{AppServerEnvironment::local, BuildSettings::localApiBaseUrl(),
                                 QString(), QString(), QString()};
}

AppEnvironmentProfile AppEnvironmentProfile::of(AppServerEnvironment environment)
{
    return environment == AppServerEnvironment::production ? production() : local();
}

bool isLocalServiceAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https"))
        return false;
    if (!isLoopbackHost(address.host()) || !address.userInfo().isEmpty() || address.hasQuery() ||
        address.hasFragment())
        return false;
    QString path = address.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.endsWith(QLatin1String("/api/v1"));
}

QStringList AppEnvironmentProfile::widgetWebAllowedOriginList() const
{
    QStringList origins;
    for (const QString &origin : widgetWebAllowedOrigins.split(QLatin1Char(','))) {
        if (!origin.trimmed().isEmpty())
            origins.append(origin.trimmed());
    }
    return origins;
}

AppEnvironmentController::AppEnvironmentController(CredentialStore &credentials, QObject *parent)
    : QObject(parent), _credentials(credentials)
{
}

QCoro::Task<void> AppEnvironmentController::initialize()
{
    _profile = AppEnvironmentProfile::production();
    _tikTokConnector = TikTokConnectorEnvironment::production;
    _startupNotice.clear();
    if (_localServiceRequest.isEmpty())
        co_return;
    const QString request = _localServiceRequest;
    const QUrl address(request, QUrl::StrictMode);
    if (!isLocalServiceAddress(address)) {
        _startupNotice = QStringLiteral("%1 ignored: not a product service on this machine (http or https on a "
                                        "loopback host, path ending in /api/v1).")
                             .arg(QLatin1String(localServiceVariable));
    } else {
        std::optional<QString> developerMode;
        try {
            developerMode = co_await _credentials.read(QString::fromLatin1(developerModeKey));
        } catch (const std::exception &) {
        }
        if (developerMode != QStringLiteral("true")) {
            _startupNotice = QStringLiteral("%1 ignored: developer mode is off.").arg(QLatin1String(localServiceVariable));
        } else {
            QString base = address.toString();
            if (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            AppEnvironmentProfile local = AppEnvironmentProfile::local();
            local.apiBaseUrl = base;
            _profile = local;
            _startupNotice = QStringLiteral("Using the local product service at %1 (%2).")
                                 .arg(base, QLatin1String(localServiceVariable));
        }
    }
    qWarning().noquote() << "Lumora Desk:" << _startupNotice;
}

QCoro::Task<void> AppEnvironmentController::select(AppServerEnvironment)
{
    co_return;
}

QCoro::Task<void> AppEnvironmentController::selectTikTokConnector(TikTokConnectorEnvironment)
{
    co_return;
}

#include "moc_app_environment.cpp"
