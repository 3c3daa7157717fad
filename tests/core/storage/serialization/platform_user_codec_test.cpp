/*
 * Pins how platform users, their roles and their badges are stored and read. A user is all or
 * nothing with regard to platform, id and display name, while the avatar, roles and badges fall
 * back without losing the user. Badges also have their own text form, where entries without an id
 * are skipped but a label of another type is an error.
 */
#include "core/common/lumora_exception.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"

#include <gtest/gtest.h>

TEST(PlatformUserCodec, RoundTrip)
{
    const PlatformUser user(StreamPlatform::kick, QStringLiteral("u1"), QStringLiteral("Ann"),
                            QStringLiteral("https://a"), {PlatformUserRole::moderator, PlatformUserRole::subscriber},
                            {PlatformUserBadge(QStringLiteral("sub"), QStringLiteral("Sub"), QStringLiteral("https://b"),
                                               Json{{"version", "3"}})});
    const auto decoded = decodePlatformUser(encodePlatformUser(user));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->key(), QStringLiteral("kick:u1"));
    EXPECT_EQ(decoded->displayName(), QStringLiteral("Ann"));
    EXPECT_EQ(decoded->avatarUrl(), QStringLiteral("https://a"));
    EXPECT_EQ(decoded->roles(), user.roles());
    ASSERT_EQ(decoded->badges().size(), 1);
    EXPECT_EQ(decoded->badges()[0].label(), QStringLiteral("Sub"));
    EXPECT_EQ(decoded->badges()[0].metadata(), (Json{{"version", "3"}}));
}

TEST(PlatformUserCodec, InvalidUsersReadAsNone)
{
    // One case for each way to be refused: not an object, an unknown platform, an empty id, a
    // numeric id and a missing display name.
    for (const char *json : {R"("kick")", R"({"platform":"facebook","platformUserId":"1","displayName":"A"})",
                             R"({"platform":"kick","platformUserId":"","displayName":"A"})",
                             R"({"platform":"kick","platformUserId":1,"displayName":"A"})",
                             R"({"platform":"kick","platformUserId":"1"})"}) {
        EXPECT_FALSE(decodePlatformUser(Json::parse(json)).has_value()) << json;
    }
}

TEST(PlatformUserCodec, RolesAndAvatarFallBack)
{
    // An empty display name is accepted, unlike a missing one. The unknown role "owner" and the
    // number 3 are skipped, and the repeated "vip" is kept once.
    const auto user = decodePlatformUser(Json::parse(
        R"({"platform":"twitch","platformUserId":" 1 ","displayName":"","avatarUrl":5,"roles":["owner",3,"vip","vip"]})"));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->platformUserId(), QStringLiteral(" 1 ")) << "not trimmed";
    EXPECT_FALSE(user->avatarUrl().has_value());
    EXPECT_EQ(user->roles(), QList<PlatformUserRole>{PlatformUserRole::vip});
    EXPECT_TRUE(user->badges().isEmpty());

    // When no known role is left, or the value is not a list, the result is a single viewer role
    // and not an empty list.
    EXPECT_EQ(decodePlatformUserRoles(Json::parse(R"(["owner"])")), QList<PlatformUserRole>{PlatformUserRole::viewer});
    EXPECT_EQ(decodePlatformUserRoles(Json::parse(R"("vip")")), QList<PlatformUserRole>{PlatformUserRole::viewer});
    EXPECT_EQ(dumpJson(encodePlatformUserRoles({PlatformUserRole::broadcaster, PlatformUserRole::vip})),
              R"(["broadcaster","vip"])");
}

TEST(PlatformUserBadgeCodec, EncodesInOrderAndDropsBadgesWithoutId)
{
    EXPECT_EQ(encodePlatformUserBadges({PlatformUserBadge(QStringLiteral("b"), std::nullopt, QStringLiteral("https://i"))})
                  .toStdString(),
              R"([{"id":"b","label":null,"imageUrl":"https://i","metadata":{}}])");

    // Five entries go in and two come out: an empty id, a missing id and a bare number are
    // dropped. Metadata that is not an object does not drop its badge; it becomes an empty object.
    const auto badges = decodePlatformUserBadges(
        QStringLiteral(R"([{"id":""},{"label":"x"},7,{"id":"ok","metadata":[1]},{"id":"m","metadata":{"v":1}}])"));
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0].id(), QStringLiteral("ok"));
    EXPECT_EQ(badges[0].metadata(), Json::object());
    EXPECT_EQ(badges[1].metadata(), (Json{{"v", 1}}));
    EXPECT_TRUE(decodePlatformUserBadges(QStringLiteral(R"({"id":"x"})")).isEmpty());
}

TEST(PlatformUserBadgeCodec, LabelOfAnotherTypeIsATypeError)
{
    // The wrong label makes the whole call throw; the badge is not just skipped.
    EXPECT_THROW(decodePlatformUserBadges(QStringLiteral(R"([{"id":"a","label":3}])")), TypeError);
    EXPECT_THROW(decodePlatformUserBadges(QStringLiteral("[")), FormatException);
}
