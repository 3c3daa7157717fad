/*
 * Checks how sign-in data is decoded and recognised: the token reply read from JSON, the name
 * shown for a user, and the address that counts as the sign-in callback. The token tests start
 * from one well-formed reply and change a single field of a fresh copy, so a refusal or a limited
 * value comes from that field alone.
 */
#include "core/auth/domain/auth_callback_route.h"
#include "core/auth/domain/auth_tokens.h"
#include "core/common/lumora_exception.h"

#include "support/qt_printers.h"
#include <gtest/gtest.h>

#include <limits>

namespace {

Json validTokens()
{
    return Json{{"accessToken", "a"},
                {"refreshToken", "r"},
                {"expiresIn", 3600},
                {"user", {{"id", "u1"}, {"email", "e@x"}, {"displayName", nullptr}}}};
}

} // namespace

TEST(AuthTokens, ReadsEveryFieldAndRefusesMissingOrMistypedKeys)
{
    const AuthTokens tokens = AuthTokens::fromJson(validTokens());
    EXPECT_EQ(tokens.accessToken, "a");
    EXPECT_EQ(tokens.refreshToken, "r");
    EXPECT_EQ(tokens.expiresIn, 3600);
    // A null displayName and an absent avatarUrl are both accepted; the optional fields come out
    // as nullopt.
    EXPECT_EQ(tokens.user, (AuthUser{"u1", "e@x", std::nullopt, std::nullopt}));

    // Tells whether parsing the changed reply threw TypeError; an exception of another type
    // escapes and fails the test.
    const auto refused = [](const std::function<void(Json &)> &change) {
        Json json = validTokens();
        change(json);
        try {
            AuthTokens::fromJson(json);
        } catch (const TypeError &error) {
            // The message must not quote the rejected content; the refreshToken case below plants
            // "secret" to show it.
            EXPECT_FALSE(error.message().contains("secret")) << error.message().toStdString();
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([](Json &j) { j.erase("expiresIn"); }));
    EXPECT_TRUE(refused([](Json &j) { j["expiresIn"] = "3600"; }));
    // A fraction is refused, not rounded, just as the string "3600" is not converted.
    EXPECT_TRUE(refused([](Json &j) { j["expiresIn"] = 36.5; }));
    EXPECT_TRUE(refused([](Json &j) { j["accessToken"] = 1; }));
    EXPECT_TRUE(refused([](Json &j) { j.erase("user"); }));
    EXPECT_TRUE(refused([](Json &j) { j["user"].erase("id"); }));
    EXPECT_TRUE(refused([](Json &j) { j["user"]["avatarUrl"] = 7; }));
    EXPECT_TRUE(refused([](Json &j) { j["refreshToken"] = Json::array({"secret"}); }));
}

TEST(AuthTokens, HoldsTheLifetimeWithinTheLongestOne)
{
    // An integer out of range is clamped to 0..maxExpiresInSeconds, where a wrong type would
    // throw.
    const auto lifetimeOf = [](Json expiresIn) {
        Json json = validTokens();
        json["expiresIn"] = std::move(expiresIn);
        return AuthTokens::fromJson(json).expiresIn;
    };
    EXPECT_EQ(lifetimeOf(AuthTokens::maxExpiresInSeconds), AuthTokens::maxExpiresInSeconds);
    EXPECT_EQ(lifetimeOf(AuthTokens::maxExpiresInSeconds + 1), AuthTokens::maxExpiresInSeconds);
    EXPECT_EQ(lifetimeOf(std::int64_t(10'000'000'000'000)), AuthTokens::maxExpiresInSeconds);
    // Cast to int64 this value would become -1 and clamp to 0; it has to reach the upper bound
    // instead.
    EXPECT_EQ(lifetimeOf(std::numeric_limits<std::uint64_t>::max()), AuthTokens::maxExpiresInSeconds);
    EXPECT_EQ(lifetimeOf(-1), 0);
    EXPECT_EQ(lifetimeOf(std::numeric_limits<std::int64_t>::min()), 0);
}

TEST(AuthUser, BestNamePrefersTheTrimmedDisplayNameThenTheEmail)
{
    EXPECT_EQ((AuthUser{"1", " e@x ", "  Ada ", {}}).bestName(), "Ada");
    // Trimming comes before the choice: a display name of blanks counts as none, so the trimmed
    // email is taken.
    EXPECT_EQ((AuthUser{"1", " e@x ", "   ", {}}).bestName(), "e@x");
    EXPECT_EQ((AuthUser{"1", "  ", std::nullopt, {}}).bestName(), "Streamer");
    EXPECT_EQ((AuthUser{"1", std::nullopt, std::nullopt, {}}).bestName(), "Streamer");
}

TEST(AuthCallbackRoute, MatchesSchemeAndHostInAnyCaseAndThePathExactly)
{
    EXPECT_TRUE(AuthCallbackRoute::matches(QUrl("lumora://auth/callback?code=1")));
    EXPECT_TRUE(AuthCallbackRoute::matches(QUrl("LUMORA://AUTH/callback")));
    // Even a trailing slash makes it a different path.
    EXPECT_FALSE(AuthCallbackRoute::matches(QUrl("lumora://auth/callback/")));
    EXPECT_FALSE(AuthCallbackRoute::matches(QUrl("lumora://auth/Callback")));
    EXPECT_FALSE(AuthCallbackRoute::matches(QUrl("lumora://other/callback")));
    EXPECT_FALSE(AuthCallbackRoute::matches(QUrl("https://auth/callback")));
}
