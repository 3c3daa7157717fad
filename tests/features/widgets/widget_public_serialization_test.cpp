/*
 * Checks what a widget page is given to see: an event cut down to its public JSON, and a theme
 * read, validated and turned into CSS. The event tests build an event and a viewer with the two
 * helpers, both carrying values that have to stay behind, and look at what the serializer lets
 * through. The theme tests go from stored JSON to WidgetThemeConfig, and from such a config to the
 * runtime's customCss. Whole objects are compared as dumped text, so an added key or a changed key
 * order fails as well.
 */
#include "features/widgets/domain/widget_public_event_serializer.h"
#include "features/widgets/domain/widget_runtime_theme_serializer.h"
#include "features/widgets/domain/widget_theme_config.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Fills the private slots with values that are easy to find again: the ids p-1, session-1 and
// twitch-user-9, the key internal in the metadata and the key secret in the raw data. A leak then
// shows up in a plain text search of the output.
UnifiedEvent publicTestEvent(UnifiedEventType type, EventPayloadPtr payload)
{
    Json raw = Json::object();
    raw["secret"] = "raw";
    Json metadata = Json::object();
    metadata["internal"] = true;
    // The two times lie far apart, one second and 1'700'000'000 seconds after the epoch, so a
    // mix-up of occurredAt and receivedAt cannot pass unnoticed.
    return UnifiedEvent(QStringLiteral("event-1"), 1, type, StreamPlatform::twitch, QStringLiteral("p-1"), std::nullopt,
                        QStringLiteral("session-1"), UtcTime::fromMicros(1'000'000), UtcTime::fromMicros(1'700'000'000'000'000),
                        42, PlatformUser(StreamPlatform::twitch, QStringLiteral("twitch-user-9"), QStringLiteral("Ann")),
                        std::move(payload), EventPolicyDecision{}, SharedJson(metadata), SharedJson(raw));
}

ResolvedPlatformUser publicTestViewer(const QString &name, std::optional<QString> avatar)
{
    return ResolvedPlatformUser(StreamPlatform::twitch, QStringLiteral("twitch-user-9"), QStringLiteral("Ann"), name,
                                std::move(avatar), {PlatformUserRole::moderator},
                                {PlatformUserBadge(QStringLiteral("mod"), QStringLiteral("Moderator"),
                                                   QStringLiteral("ftp://badge"))});
}

} // namespace

TEST(WidgetPublicEventSerializer, SendsOnlyThePublicFaceOfAChatMessage)
{
    // One fragment for each rule: an address inside plain text, a link, an emote scaled above the
    // upper bound, and an image with a script address scaled below the lower one.
    const ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(QStringLiteral("see https://evil.example/x now ")),
        std::make_shared<ChatLinkFragment>(QStringLiteral("evil"), QStringLiteral("https://evil.example")),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("e1"), QStringLiteral("Kappa"), QStringLiteral("https://cdn/e.png"),
                                            true, 5.0),
        std::make_shared<ChatImageFragment>(QStringLiteral("i1"), QStringLiteral("pic"), QStringLiteral("javascript:alert(1)"),
                                            false, 0.1)};
    const UnifiedEvent event = publicTestEvent(
        UnifiedEventType::chatMessage,
        std::make_shared<ChatMessagePayload>(QStringLiteral("see https://evil.example/x now"), fragments));
    // A name of blanks becomes Viewer, not the Ann that the resolved user also carries; the avatar
    // address loses its surrounding blanks.
    const Json json = WidgetPublicEventSerializer().serialize(event, publicTestViewer(QStringLiteral("   "), QStringLiteral("  https://cdn/a.png  ")));

    // The badge stays, with imageUrl null: a refused address costs the image, not the badge.
    EXPECT_EQ(dumpJson(json["user"]),
              R"({"displayName":"Viewer","avatarUrl":"https://cdn/a.png","roles":["moderator"],"badges":[{"id":"mod","label":"Moderator","imageUrl":null}]})");
    EXPECT_EQ(json["eventType"], "chatMessage");
    EXPECT_EQ(json["platform"], "twitch");
    EXPECT_EQ(json["sequence"], 42);
    EXPECT_EQ(json["receivedAt"], "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(json["payload"]["plainText"], "see [ссылка] now");
    const Json &parts = json["payload"]["fragments"];
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(dumpJson(parts[1]), R"({"kind":"text","text":"[ссылка]"})");
    // Scales are held between 0.5 and 3.0: the emote's 5.0 comes down to 3.0 and the image's 0.1
    // goes up to 0.5.
    EXPECT_EQ(parts[2]["scale"], 3.0);
    EXPECT_EQ(parts[3]["scale"], 0.5);
    EXPECT_TRUE(parts[3]["imageUrl"].is_null());
    // Searching the whole dump finds a leak under whatever key it sits, not just in the fields
    // checked by name.
    const std::string whole = dumpJson(json);
    for (const char *leak : {"twitch-user-9", "secret", "internal", "p-1", "session-1", "evil.example"})
        EXPECT_EQ(whole.find(leak), std::string::npos) << leak;
}

TEST(WidgetPublicEventSerializer, GiftsKeepTheirPublicFieldsAndOtherPayloadsAreUnsupported)
{
    // An http image address is accepted for the gift, while the viewer's ftp avatar becomes null.
    // The id g1 and the value 5 do not reach the payload.
    const Json gift = WidgetPublicEventSerializer().serialize(
        publicTestEvent(UnifiedEventType::gift, std::make_shared<GiftPayload>(QStringLiteral("g1"), QStringLiteral("Rose"), 3,
                                                                               15, 5, QStringLiteral("http://cdn/rose.png"),
                                                                               true, false)),
        publicTestViewer(QStringLiteral(" Ann "), QStringLiteral("ftp://x")));
    EXPECT_EQ(dumpJson(gift["payload"]),
              R"({"kind":"gift","giftName":"Rose","count":3,"coins":15,"imageUrl":"http://cdn/rose.png","isCombo":true,"comboEnded":false})");
    EXPECT_EQ(gift["user"]["displayName"], "Ann");
    EXPECT_TRUE(gift["user"]["avatarUrl"].is_null());
    // A payload without a public form still yields an event, with nothing but its kind, so the
    // text raid stays out of the payload.
    const Json other = WidgetPublicEventSerializer().serialize(
        publicTestEvent(UnifiedEventType::raid, std::make_shared<GenericEventPayload>(QStringLiteral("raid"))),
        publicTestViewer(QStringLiteral("Ann"), std::nullopt));
    EXPECT_EQ(dumpJson(other["payload"]), R"({"kind":"unsupported"})");
}

TEST(WidgetThemeConfig, ReadsAndWritesItsJsonAndRefusesWhatBreaksItsRules)
{
    const Json stored = parseJson(QByteArrayLiteral(
        R"({"themeId":"lumora.night","themeApiVersion":1,"cssVariables":{"--lm-b":"2","--lm-a":"1"},"customCss":" .x{} ","installedThemeId":"pkg"})"));
    // Key order and blanks survive the round trip: --lm-b stays ahead of --lm-a and customCss
    // keeps its outer spaces, which are cut off later, when the runtime theme is serialized.
    const WidgetThemeConfig theme = WidgetThemeConfig::fromJson(stored);
    EXPECT_EQ(dumpJson(theme.toJson()),
              R"({"themeId":"lumora.night","themeApiVersion":1,"cssVariables":{"--lm-b":"2","--lm-a":"1"},"customCss":" .x{} ","installedThemeId":"pkg"})");

    // Each row breaks one rule and keeps the rest valid, so its message shows which check refused
    // it.
    const struct {
        const char *json;
        const char *message;
    } refusals[] = {
        {R"({"themeId":"t","themeApiVersion":"1","cssVariables":{}})", "Theme ID and theme API compatibility are required."},
        {R"({"themeId":"t","themeApiVersion":1,"cssVariables":[]})", "Theme cssVariables must be an object."},
        {R"({"themeId":"t","themeApiVersion":1,"cssVariables":{"--lm-a":1}})", "Theme variable values must be strings."},
        {R"({"themeId":"t","themeApiVersion":1,"cssVariables":{"color":"red"}})", "Theme variable \"color\" must use --lm-."},
        {R"({"themeId":"t","themeApiVersion":1,"cssVariables":{},"installedThemeId":"  "})", "installedThemeId cannot be empty."},
    };
    for (const auto &row : refusals) {
        try {
            WidgetThemeConfig::fromJson(parseJson(QByteArray(row.json)));
            ADD_FAILURE() << row.json;
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.message)) << row.json;
        }
    }
    // Zero has the right type and so gets past the check for a number; the refusal comes as
    // ArgumentError and needs its own expectation.
    EXPECT_THROW(WidgetThemeConfig::fromJson(parseJson(QByteArray(R"({"themeId":"t","themeApiVersion":0,"cssVariables":{}})"))),
                 ArgumentError);
}

TEST(WidgetRuntimeThemeSerializer, PutsTheThemesOwnCssFirstAndTheMusicQueueBlockOnlyOnItsDefaultTheme)
{
    const WidgetThemeConfig plain;
    EXPECT_EQ(jsonStringValue(WidgetRuntimeThemeSerializer::serialize(plain, QStringLiteral("chat"))["customCss"]),
              WidgetRuntimeThemeSerializer::baseCss());
    // The theme's CSS is trimmed, then joined to the base CSS by one line break.
    const WidgetThemeConfig own(QStringLiteral("lumora.default"), 1, {}, QStringLiteral("  .mine{color:red}  "));
    EXPECT_EQ(jsonStringValue(WidgetRuntimeThemeSerializer::serialize(own, QStringLiteral("chat"))["customCss"]),
              QStringLiteral(".mine{color:red}\n") + WidgetRuntimeThemeSerializer::baseCss());
    const QString music = jsonStringValue(WidgetRuntimeThemeSerializer::serialize(plain, QStringLiteral("spotifyQueue"))["customCss"]);
    EXPECT_TRUE(music.endsWith(WidgetRuntimeThemeSerializer::musicQueueCss()));
    // The theme id is still lumora.default, but an installedThemeId is set, so the id alone does
    // not bring in the music queue block.
    const WidgetThemeConfig installed(QStringLiteral("lumora.default"), 1, {}, std::nullopt, std::nullopt,
                                      QStringLiteral("package-1"));
    EXPECT_FALSE(jsonStringValue(WidgetRuntimeThemeSerializer::serialize(installed, QStringLiteral("spotifyQueue"))["customCss"])
                     .contains(QStringLiteral(".lm-spotify__now")));
}
