/*
 * Checks how the moderator site's address is resolved from its own setting or, in development,
 * from the API address, and how an invitation link is built on the result. resolve() trims and
 * checks the address and drops the slash at its end, and invitationUri() then adds the join page
 * and the code. Settings that can't be used end in an exception whose text is part of what is
 * checked. Production demands HTTPS and a setting of its own, while development also takes HTTP on
 * a loopback host.
 */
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

// Turns a result and an error into the same kind of text, so one table covers both. An exception
// that isn't a LumoraException passes through and fails the test.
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
        ModeratorCase{"EmptyQueryAllowed", "", "https://mod.x/app/?", true, "https://mod.x/app"},
        ModeratorCase{"EmptyQueryAndFragmentAllowed", "", "https://mod.x?#", true, "https://mod.x"},
        ModeratorCase{"QueryWithoutValue", "", "https://mod.x/?a", true,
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

// Browsers don't send the fragment to the server, so a code placed there stays out of the page
// request.
TEST(ModeratorInvitationTest, TheCodeTravelsEncodedInTheFragment)
{
    // The token is trimmed and then form-encoded: " a b&c=d/e " becomes a+b%26c%3Dd%2Fe. Left as
    // they are, & and = would split the code into further fields.
    const struct {
        const char *base;
        const char *token;
        const char *address;
    } rows[] = {
        {"https://mod.x", "abc", "https://mod.x/join#code=abc"},
        {"https://mod.x/app/", "abc", "https://mod.x/app/join#code=abc"},
        {"https://mod.x/app", " a b&c=d/e ", "https://mod.x/app/join#code=a+b%26c%3Dd%2Fe"},
        {"http://localhost:5173", "x", "http://localhost:5173/join#code=x"},
    };
    for (const auto &row : rows) {
        const QUrl address =
            ModeratorWebConfiguration::invitationUri(QUrl(QString::fromUtf8(row.base)), QString::fromUtf8(row.token));
        // The fully encoded form is compared because the default text form of a QUrl may decode
        // some escapes and hide a wrong encoding.
        EXPECT_EQ(address.toString(QUrl::FullyEncoded), QString::fromUtf8(row.address)) << row.base;
    }
    // Feeds a resolved address back in: /app/ loses its slash, and "join" must still go below /app
    // instead of replacing it.
    const QUrl resolved = ModeratorWebConfiguration::resolve(QString(), QStringLiteral("https://mod.x/app/"), true);
    EXPECT_EQ(ModeratorWebConfiguration::invitationUri(resolved, QStringLiteral("t")).path(), u"/app/join");
    try {
        ModeratorWebConfiguration::invitationUri(QUrl(QStringLiteral("https://mod.x")), QStringLiteral("   "));
        // Reached only if no exception came; without it a blank token that was accepted would let
        // the test pass.
        ADD_FAILURE() << "a blank token must fail";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), u"Moderator invitation token is empty.");
    }
}
