/*
 * Checks how a controller settles on production or on a local service, and how a profile turns
 * that into API, widget and moderator addresses. The order of calls matters: developer mode is put
 * in the credential store, requestLocalService() hands over an address, and initialize() then
 * decides. After that profile(), selectedEnvironment() and startupNotice() show the outcome, and
 * select() no longer changes the addresses. Controllers may share a credential store, but the
 * choice stays with each of them.
 */
#include "core/config/app_environment.h"

#include "core/config/build_settings.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <gtest/gtest.h>

#include <optional>

TEST(AppEnvironment, WithoutARequestTheRunIsOnTheBuildsProductionProfile)
{
    FakeCredentialStore credentials;
    AppEnvironmentController controller(credentials);
    // Asks the controller for its profile on every call, so the second reading would show a switch
    // that a kept copy would hide.
    const auto readAll = [&controller] {
        const AppEnvironmentProfile &profile = controller.profile();
        return QStringList{profile.apiBaseUrl, profile.widgetWebBootstrapUri().toString(),
                           profile.moderatorWebBaseUri().toString(), profile.widgetWebAllowedOrigins};
    };
    // Read before initialize(): a controller is on production from its construction, not only once
    // it has been initialized.
    const QStringList before = readAll();
    EXPECT_EQ(before[0], BuildSettings::apiBaseUrl());
    EXPECT_EQ(before[1], BuildSettings::widgetWebBaseUrl());
    EXPECT_EQ(before[2], BuildSettings::moderatorWebBaseUrl());
    EXPECT_TRUE(before[1].startsWith(before[3] + "/")) << "the allowed origin is the widget site's origin";
    EXPECT_EQ(controller.profile().widgetWebAllowedOriginList(), QStringList{before[3]});
    EXPECT_EQ(storageScope(controller.selectedEnvironment()), "production");

    awaitTask(controller.initialize());
    // No local service was requested, so choosing local here has no effect on either the server or
    // the TikTok connector.
    awaitTask(controller.select(AppServerEnvironment::local));
    awaitTask(controller.selectTikTokConnector(TikTokConnectorEnvironment::local));
    EXPECT_EQ(readAll(), before);
    EXPECT_EQ(controller.selectedEnvironment(), AppServerEnvironment::production);
    EXPECT_EQ(controller.selectedTikTokConnector(), TikTokConnectorEnvironment::production);
}

// The choice belongs to its controller: one that took a local service leaves
// every other controller of the process (a later run's, a test's) on
// production, and initialize() decides afresh.
TEST(AppEnvironment, OneControllersLocalServiceIsNoOtherControllersChoice)
{
    FakeCredentialStore credentials;
    // The fake store stands ready before initialize(), which needs developer mode to accept a
    // request.
    credentials.setValue(AppEnvironmentController::developerModeKey, QStringLiteral("true"));
    AppEnvironmentController local(credentials);
    local.requestLocalService(QStringLiteral("http://127.0.0.1:4100/api/v1"));
    awaitTask(local.initialize());
    ASSERT_EQ(local.selectedEnvironment(), AppServerEnvironment::local);

    // Uses the same store with developer mode on, but makes no request of its own. Developer mode
    // alone must not lead to a local service.
    AppEnvironmentController other(credentials);
    awaitTask(other.initialize());
    EXPECT_EQ(other.selectedEnvironment(), AppServerEnvironment::production);
    EXPECT_EQ(other.profile().apiBaseUrl, BuildSettings::apiBaseUrl());
    // Read again after the other controller was initialized, to show that the influence is absent
    // in both directions.
    EXPECT_EQ(local.profile().apiBaseUrl, "http://127.0.0.1:4100/api/v1");

    // An empty address withdraws the earlier request. The next initialize() then returns to
    // production without a notice, as if nothing had been asked for.
    local.requestLocalService(QString());
    awaitTask(local.initialize());
    EXPECT_EQ(local.selectedEnvironment(), AppServerEnvironment::production);
    EXPECT_EQ(local.profile().apiBaseUrl, BuildSettings::apiBaseUrl());
    EXPECT_TRUE(local.startupNotice().isEmpty()) << local.startupNotice().toStdString();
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
    // Different scopes keep what is stored for the two environments apart.
    EXPECT_NE(storageScope(AppServerEnvironment::local), storageScope(AppServerEnvironment::production));
}

// A developer's request for the product service on this machine holds only
// with developer mode on and a loopback address; otherwise the run stays on
// production and the log says why.
struct LocalServiceRequestCase {
    const char *name;
    const char *address;
    // Nothing here means that the key is never written, which differs from a stored value that
    // isn't "true".
    std::optional<const char *> developerMode;
    // The value is still written, but the store is then made unavailable, so developer mode can't
    // be confirmed.
    bool unreachableStore;
    bool accepted;

    friend void PrintTo(const LocalServiceRequestCase &c, std::ostream *out) { *out << c.name; }
};

class AppEnvironmentLocalServiceRequest : public testing::TestWithParam<LocalServiceRequestCase> {};

TEST_P(AppEnvironmentLocalServiceRequest, HoldsOnlyForADeveloperOnThisMachine)
{
    const LocalServiceRequestCase &c = GetParam();
    FakeCredentialStore credentials;
    if (c.developerMode)
        credentials.setValue(AppEnvironmentController::developerModeKey, QString::fromLatin1(*c.developerMode));
    // This has to come after the value is set and before initialize(), so that the controller is
    // the one to meet the unavailable store.
    credentials.setUnavailable(c.unreachableStore);
    AppEnvironmentController controller(credentials);
    controller.requestLocalService(QString::fromLatin1(c.address));
    awaitTask(controller.initialize());

    if (c.accepted) {
        QString expected = QString::fromLatin1(c.address).trimmed();
        if (expected.endsWith('/'))
            expected.chop(1);
        EXPECT_EQ(controller.selectedEnvironment(), AppServerEnvironment::local);
        EXPECT_EQ(controller.profile().environment, AppServerEnvironment::local);
        EXPECT_EQ(controller.profile().apiBaseUrl, expected);
        EXPECT_EQ(controller.profile().moderatorWebBaseUri().toString(), expected + "/moderator");
        EXPECT_EQ(storageScope(controller.selectedEnvironment()), "local")
            << "the local sign-in never reads or sends production's tokens";
        EXPECT_TRUE(controller.startupNotice().contains(expected)) << controller.startupNotice().toStdString();
        // The developer switch still changes nothing afterwards.
        awaitTask(controller.select(AppServerEnvironment::production));
        EXPECT_EQ(controller.profile().apiBaseUrl, expected);
    } else {
        EXPECT_EQ(controller.selectedEnvironment(), AppServerEnvironment::production);
        EXPECT_EQ(controller.profile().apiBaseUrl, BuildSettings::apiBaseUrl());
        EXPECT_EQ(storageScope(controller.selectedEnvironment()), "production");
        // Having asked for nothing is the normal case and stays silent. A refused address must
        // leave a notice, or a developer would not learn why the run is on production.
        if (QString::fromLatin1(c.address).isEmpty())
            EXPECT_TRUE(controller.startupNotice().isEmpty());
        else
            EXPECT_TRUE(controller.startupNotice().contains("ignored")) << controller.startupNotice().toStdString();
    }
}

// Refused rows that carry an address differ from an acceptable request in one respect, so each
// pins down one condition. "1" is not "true"; 127.0.0.1.example.com merely begins like a loopback
// address; and user info, a query, another path or another scheme is refused even where the host
// is the loopback one. A new condition needs a row of its own, with the rest of the row left
// acceptable.
INSTANTIATE_TEST_SUITE_P(
    Requests, AppEnvironmentLocalServiceRequest,
    testing::Values(
        LocalServiceRequestCase{"LoopbackIp", "http://127.0.0.1:4100/api/v1", "true", false, true},
        LocalServiceRequestCase{"LocalhostTrailingSlash", " http://localhost:3000/api/v1/ ", "true", false, true},
        LocalServiceRequestCase{"Ipv6Loopback", "https://[::1]:8443/api/v1", "true", false, true},
        LocalServiceRequestCase{"NoRequest", "", "true", false, false},
        LocalServiceRequestCase{"DeveloperModeOff", "http://127.0.0.1:4100/api/v1", std::nullopt, false, false},
        LocalServiceRequestCase{"DeveloperModeNotExactlyTrue", "http://127.0.0.1:4100/api/v1", "1", false, false},
        LocalServiceRequestCase{"UnreachableStore", "http://127.0.0.1:4100/api/v1", "true", true, false},
        LocalServiceRequestCase{"RemoteHost", "http://api.example.com/api/v1", "true", false, false},
        LocalServiceRequestCase{"LookalikeHost", "http://127.0.0.1.example.com/api/v1", "true", false, false},
        LocalServiceRequestCase{"UserInfo", "http://evil@127.0.0.1:4100/api/v1", "true", false, false},
        LocalServiceRequestCase{"Query", "http://127.0.0.1:4100/api/v1?next=x", "true", false, false},
        LocalServiceRequestCase{"WrongPath", "http://127.0.0.1:4100/api/v2", "true", false, false},
        LocalServiceRequestCase{"OtherScheme", "file:///api/v1", "true", false, false}),
    [](const testing::TestParamInfo<LocalServiceRequestCase> &tested) { return std::string(tested.param.name); });
