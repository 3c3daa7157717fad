#include "core/config/moderator_web_configuration.h"

#include "core/common/lumora_exception.h"

#include "support/qt_printers.h"
#include <gtest/gtest.h>

namespace {

struct ModeratorCase {
    const char *name;
    friend void PrintTo(const ModeratorCase &row, std::ostream *out) { *out << row.name; }
    const char *api;
    const char *moderator;
    bool production;
    const char *expected; // the address, or the error's text form
};

class ModeratorWebConfigurationTest : public ::testing::TestWithParam<ModeratorCase> {};

QString outcome(const ModeratorCase &c)
{
    try {
        return ModeratorWebConfiguration::resolve(c.api, c.moderator, c.production).toString();
    } catch (const LumoraException &error) {
        return error.toString();
    }
}

} // namespace

TEST_P(ModeratorWebConfigurationTest, Resolves)
{
    EXPECT_EQ(outcome(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeratorWebConfigurationTest,
    ::testing::Values(
        ModeratorCase{"OriginKept", "", " https://mod.x/ ", true, "https://mod.x"},
        ModeratorCase{"OneTrailingSlashRemoved", "", "https://mod.x/base/", true, "https://mod.x/base"},
        ModeratorCase{"NotAbsolute", "", "mod.x/base", true,
                      "FormatException: Moderator Web URL must be an absolute URL."},
        ModeratorCase{"Query", "", "https://mod.x/?a=1", true,
                      "FormatException: Moderator Web URL must not contain query parameters or fragments."},
        ModeratorCase{"Fragment", "", "https://mod.x/#a", false,
                      "FormatException: Moderator Web URL must not contain query parameters or fragments."},
        ModeratorCase{"ProductionHttp", "", "http://localhost:5173", true,
                      "FormatException: Moderator Web must use HTTPS in production."},
        ModeratorCase{"DevelopmentLoopbackHttp", "", "http://[::1]:5173/", false, "http://[::1]:5173"},
        ModeratorCase{"DevelopmentRemoteHttp", "", "http://mod.x", false,
                      "FormatException: Development Moderator Web must use HTTPS or loopback HTTP."},
        ModeratorCase{"ProductionRequiresIt", "https://api.x/api/v1", "", true,
                      "Bad state: LUMORA_MODERATOR_WEB_BASE_URL is required in production."},
        ModeratorCase{"DevelopmentFallsBackToApi", "http://127.0.0.1:3000/api/v1/", "", false,
                      "http://127.0.0.1:3000/api/v1/moderator"},
        ModeratorCase{"DevelopmentApiNotAbsolute", "localhost:3000", "", false,
                      "FormatException: LUMORA_API_BASE_URL must be an absolute URL."},
        ModeratorCase{"DevelopmentApiRemoteHttp", "http://api.x/api/v1", "", false,
                      "FormatException: Development API must use HTTPS or loopback HTTP."},
        ModeratorCase{"DevelopmentApiQueryDropped", "https://api.x/api/v1?a=1#f", "", false,
                      "https://api.x/api/v1/moderator"}),
    [](const auto &row) { return std::string(row.param.name); });
