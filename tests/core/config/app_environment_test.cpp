#include "core/config/app_environment.h"

#include "core/config/build_settings.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <gtest/gtest.h>

TEST(AppEnvironment, EveryReaderGetsTheBuildsProductionProfile)
{
    FakeCredentialStore credentials;
    AppEnvironmentController controller(credentials);
    const auto readAll = [] {
        return QStringList{AppEnvironment::apiBaseUrl(), AppEnvironment::widgetWebBootstrapUri().toString(),
                           AppEnvironment::moderatorWebBaseUri().toString(),
                           AppEnvironment::widgetWebAllowedOrigins()};
    };
    const QStringList before = readAll();
    EXPECT_EQ(before[0], BuildSettings::apiBaseUrl());
    EXPECT_EQ(before[1], BuildSettings::widgetWebBaseUrl());
    EXPECT_EQ(before[2], BuildSettings::moderatorWebBaseUrl());
    EXPECT_TRUE(before[1].startsWith(before[3] + "/")) << "the allowed origin is the widget site's origin";
    EXPECT_EQ(AppEnvironment::widgetWebAllowedOriginList(), QStringList{before[3]});
    EXPECT_EQ(storageScope(AppEnvironment::activeServerEnvironment()), "production");

    awaitTask(controller.initialize());
    awaitTask(controller.select(AppServerEnvironment::local));
    awaitTask(controller.selectTikTokConnector(TikTokConnectorEnvironment::local));
    EXPECT_EQ(readAll(), before);
    EXPECT_EQ(controller.selectedEnvironment(), AppServerEnvironment::production);
    EXPECT_EQ(controller.selectedTikTokConnector(), TikTokConnectorEnvironment::production);
    EXPECT_EQ(AppEnvironment::activeTikTokConnectorEnvironment(), TikTokConnectorEnvironment::production);
}

TEST(AppEnvironment, LocalProfileDerivesItsAddressesFromTheApi)
{
    const AppEnvironmentProfile local = AppEnvironmentProfile::local();
    EXPECT_FALSE(local.isProduction());
    // The address is a build setting; whatever it is, the widget and
    // moderator sites hang below it.
    const QString api = BuildSettings::localApiBaseUrl();
    EXPECT_EQ(local.apiBaseUrl, api);
    EXPECT_EQ(local.widgetWebBootstrapUri().toString(), api + "/widget");
    EXPECT_EQ(local.moderatorWebBaseUri().toString(), api + "/moderator");
    EXPECT_NE(storageScope(AppServerEnvironment::local), storageScope(AppServerEnvironment::production));
}
