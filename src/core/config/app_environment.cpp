#include "core/config/app_environment.h"

#include "core/config/build_settings.h"
#include "core/config/moderator_web_configuration.h"
#include "core/config/widget_web_configuration.h"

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

QStringList AppEnvironment::widgetWebAllowedOriginList()
{
    QStringList origins;
    for (const QString &origin : widgetWebAllowedOrigins().split(QLatin1Char(','))) {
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
    _environment = AppServerEnvironment::production;
    _tikTokConnector = TikTokConnectorEnvironment::production;
    co_return;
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
