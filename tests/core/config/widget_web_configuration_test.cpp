/*
 * Checks how the address of the widget page is worked out from the API address, the widget setting
 * and the production flag. A widget address with a path is used as it stands, while a bare origin
 * gets the API's path and "/widget". With no widget setting, development falls back to the API
 * address and production refuses.
 */
#include "core/config/widget_web_configuration.h"

#include "support/qt_printers.h"
#include <gtest/gtest.h>

#include <optional>

namespace {

struct WidgetCase {
    const char *name;
    friend void PrintTo(const WidgetCase &row, std::ostream *out) { *out << row.name; }
    const char *api;
    const char *widget;
    bool production;
    std::optional<const char *> expected; // nothing: refused
};

class WidgetWebConfigurationTest : public ::testing::TestWithParam<WidgetCase> {};

} // namespace

TEST_P(WidgetWebConfigurationTest, Resolves)
{
    const WidgetCase &c = GetParam();
    if (c.expected) {
        EXPECT_EQ(WidgetWebConfiguration::resolve(c.api, c.widget, c.production).toString(), *c.expected);
    } else {
        // The exception type matters here: another one fails the test as well.
        EXPECT_THROW(WidgetWebConfiguration::resolve(c.api, c.widget, c.production), WidgetWebConfigurationException);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetWebConfigurationTest,
    ::testing::Values(
        WidgetCase{"PageAddressKeptAsIs", "https://api.x/api/v1", " https://w.x/widget/boot ", true,
                   "https://w.x/widget/boot"},
        WidgetCase{"OriginTakesApiPrefix", "https://api.x/api/v1/", "https://w.x/", true,
                   "https://w.x/api/v1/widget"},
        WidgetCase{"OriginWithoutApiPath", "https://api.x", "https://w.x", true, "https://w.x/widget"},
        WidgetCase{"ProductionRefusesHttp", "https://api.x", "http://localhost:8080/w", true, std::nullopt},
        WidgetCase{"DevelopmentAllowsLoopbackHttp", "", "http://127.0.0.1:8080/w", false,
                   "http://127.0.0.1:8080/w"},
        WidgetCase{"DevelopmentRefusesOtherHttp", "", "http://example.com/w", false, std::nullopt},
        WidgetCase{"UserInfoRefused", "", "https://u:p@w.x/w", false, std::nullopt},
        WidgetCase{"QueryRefused", "", "https://w.x/w?a=1", false, std::nullopt},
        WidgetCase{"FragmentRefused", "", "https://w.x/w#f", false, std::nullopt},
        WidgetCase{"NoHostRefused", "", "widgets", false, std::nullopt},
        WidgetCase{"ProductionNeedsWidgetUrl", "https://api.x/api/v1", "  ", true, std::nullopt},
        WidgetCase{"DevelopmentFallsBackToApi", "http://localhost:3000/api/v1/", "", false,
                   "http://localhost:3000/api/v1/widget"},
        WidgetCase{"DevelopmentApiMustBeAllowed", "http://10.0.0.2:3000/api/v1", "", false, std::nullopt},
        WidgetCase{"DevelopmentApiWithQueryRefused", "https://api.x/api/v1?x=1", "", false, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });
