/*
 * Checks which services an AppModuleEngine accepts and when it refuses to run. The cases register
 * services by name on an engine tied to a plain widget, then call run and read the error. The
 * refusal cases are table driven: a row gives the launch arguments, the services registered and
 * the error expected. Registration comes before run, which finds out what is missing.
 */
#include "app/module/app_module_engine.h"

#include "app/windowing/compact_overlay_launch_protocol.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Each call makes a new token, so no two launches are meant to share one.
QString overlayLaunch() { return CompactOverlayLaunchProtocol::encode(4000, CompactOverlayLaunchProtocol::newToken()); }

TEST(AppModuleEngineTest, KnowsTheTenServicesOfTheMainWindowAndNoOther)
{
    QWidget window;
    AppModuleEngine engine(&window, {});
    EXPECT_EQ(AppModuleEngine::mainWindowServices().size(), 10);
    for (const QString &service : AppModuleEngine::mainWindowServices())
        EXPECT_TRUE(engine.registerService(service)) << service.toStdString();
    EXPECT_FALSE(engine.registerService(QStringLiteral("screen_capture")));
    // The refused name must leave no trace in the engine's list, and the order must match too.
    EXPECT_EQ(engine.services(), AppModuleEngine::mainWindowServices());
}

// One refusal case; the name becomes the last part of the test's name, so it may hold only
// letters, digits and underscores.
struct MissingService {
    const char *name;
    QStringList arguments;
    QStringList registered;
    QString error;
};

class AppModuleEngineRefusalTest : public ::testing::TestWithParam<MissingService> {};

// An engine that lacks a service its application needs starts nothing and
// leaves its window alone.
TEST_P(AppModuleEngineRefusalTest, StartsNothingWithoutTheServicesItsApplicationNeeds)
{
    QWidget window;
    AppModuleEngine engine(&window, GetParam().arguments);
    for (const QString &service : GetParam().registered)
        ASSERT_TRUE(engine.registerService(service));
    EXPECT_FALSE(engine.run());
    EXPECT_EQ(engine.error(), GetParam().error);
    EXPECT_FALSE(window.isVisible());
    // No child widget means that the engine built no part of the application's interface before it
    // refused.
    EXPECT_TRUE(window.children().isEmpty());
}

QStringList allServicesBut(const QString &left)
{
    QStringList services = AppModuleEngine::mainWindowServices();
    services.removeAll(left);
    return services;
}

// With only window_management registered several services are missing, yet the error names just
// one, deep_links. The overlay row passes "1" and an encoded launch as arguments.
INSTANTIATE_TEST_SUITE_P(
    Engines, AppModuleEngineRefusalTest,
    ::testing::Values(
        MissingService{"MainWithoutHotkeys", {QStringLiteral("lumora://auth")}, allServicesBut(QStringLiteral("hotkeys")),
                       QStringLiteral("The program did not register the \"hotkeys\" service")},
        MissingService{"MainWithOnlyWindowManagement", {}, {QStringLiteral("window_management")},
                       QStringLiteral("The program did not register the \"deep_links\" service")},
        MissingService{"OverlayWithoutWindowManagement",
                       {QStringLiteral("1"), overlayLaunch()},
                       allServicesBut(QStringLiteral("window_management")),
                       QStringLiteral("The program did not register the \"window_management\" service")}),
    [](const ::testing::TestParamInfo<MissingService> &testInfo) { return std::string(testInfo.param.name); });

TEST(AppModuleEngineTest, AnEngineWhoseWindowIsGoneStartsNothing)
{
    auto window = std::make_unique<QWidget>();
    AppModuleEngine engine(window.get(), {});
    for (const QString &service : AppModuleEngine::mainWindowServices())
        engine.registerService(service);
    // Destroys the widget while the engine still exists, with all services registered, so the lost
    // window is the only reason left to refuse.
    window.reset();
    EXPECT_FALSE(engine.run());
    EXPECT_EQ(engine.error(), QStringLiteral("The application has no window"));
}

} // namespace
