/*
 * Pins down how widget settings are decoded from stored JSON, changed and written back. The tables
 * start from a kind's default JSON, alter a key or two, and compare the exact failure message, so
 * a row shows which check rejects the input. Other tests cover normalization, the copy methods and
 * the rules for adding, removing and restyling alert kinds. The settings methods under test return
 * changed copies, so results are compared with the original objects, often by way of their JSON.
 */
#include "core/common/lumora_exception.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message of the decoder's failure, "" when it decodes.
QString decodeFailure(const std::function<void()> &decode)
{
    // Turns the outcome of a decoder into a string, so that success and failure can share one
    // table column.
    try {
        decode();
    } catch (const LumoraException &error) {
        return error.message();
    } catch (const std::exception &) {
        // Exceptions outside the application's own hierarchy, such as those of the JSON library,
        // are folded into one marker because their wording is not part of the contract.
        return QStringLiteral("<type error>");
    }
    return {};
}

Json settingsRule(AlertEventKind kind = AlertEventKind::twitchFollow)
{
    return AlertRuleSettings::defaultFor(kind).toJson();
}

// Takes the object by value and returns it, so calls can be nested and the caller's JSON stays as
// it was. A key that does not exist yet is added.
Json withKey(Json json, const char *key, Json value)
{
    json[key] = std::move(value);
    return json;
}

// Works on its own copy like the helper above. Erasing a key that is absent changes nothing, so a
// misspelt key would leave a valid object behind.
Json withoutKey(Json json, const char *key)
{
    json.erase(key);
    return json;
}

} // namespace

TEST(AlertRuleSettingsTest, DecodingTable)
{
    struct Case {
        const char *what;
        Json json;
        const char *failure; // "" when it decodes
    };
    // Limits are probed from both sides: 14 and 96 pass as font sizes while 13 and 97 fail, and a
    // template may have 500 characters but not 501. Number types matter as well: volume accepts
    // the integer 1, whereas a duration of 6.0 is refused because it is not stored as an integer.
    // Wrong types and missing keys share one general message, and values out of range have their
    // own.
    const QList<Case> cases{
        {"defaults", settingsRule(), ""},
        {"whole volume", withKey(settingsRule(), "volume", 1), ""},
        {"bounds low", withKey(withKey(withKey(settingsRule(), "volume", 0), "durationSeconds", 1), "fontSize", 14), ""},
        {"bounds high",
         withKey(withKey(withKey(settingsRule(), "durationSeconds", 60), "minimumAmount", 1'000'000'000), "fontSize", 96),
         ""},
        {"missing key", withoutKey(settingsRule(), "shadowColor"), "Incomplete or invalid alert rule."},
        {"real duration", withKey(settingsRule(), "durationSeconds", 6.0), "Incomplete or invalid alert rule."},
        {"text volume", withKey(settingsRule(), "volume", "1"), "Incomplete or invalid alert rule."},
        {"unknown kind", withKey(settingsRule(), "kind", "twitchRaid"), "Unknown alert event kind \"twitchRaid\"."},
        {"loud", withKey(settingsRule(), "volume", 1.01), "Alert volume must be between 0 and 1."},
        {"short", withKey(settingsRule(), "durationSeconds", 0), "Alert duration must be between 1 and 60 seconds."},
        {"long", withKey(settingsRule(), "durationSeconds", 61), "Alert duration must be between 1 and 60 seconds."},
        {"negative amount", withKey(settingsRule(), "minimumAmount", -1), "Alert minimum amount is invalid."},
        {"huge amount", withKey(settingsRule(), "minimumAmount", 1'000'000'001), "Alert minimum amount is invalid."},
        {"small font", withKey(settingsRule(), "fontSize", 13), "Alert font size must be between 14 and 96."},
        {"big font", withKey(settingsRule(), "fontSize", 97), "Alert font size must be between 14 and 96."},
        {"template 500", withKey(settingsRule(), "textTemplate", std::string(500, 'x')), ""},
        {"template 501", withKey(settingsRule(), "textTemplate", std::string(501, 'x')), "Alert text template is too long."},
        {"template number", withKey(settingsRule(), "textTemplate", 5), "Alert text template must be a string."},
        {"font 128", withKey(settingsRule(), "fontFamily", std::string(128, 'f')), ""},
        {"font 129", withKey(settingsRule(), "fontFamily", std::string(129, 'f')), "Invalid alert font family."},
        {"font line feed", withKey(settingsRule(), "fontFamily", "Arial\nserif"), "Invalid alert font family."},
        {"blank font", withKey(settingsRule(), "fontFamily", "  "), "Alert style value must be a non-empty string."},
        {"short colour", withKey(settingsRule(), "textColor", "#abc"), "Alert color must be #RRGGBB or #RRGGBBAA."},
        {"asset number", withKey(settingsRule(), "imageAssetId", 7), "Asset ID must be a string."},
    };
    for (const Case &entry : cases) {
        // Adds the row's label to a failure report, since the assertion itself is the same line
        // for the whole table.
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(decodeFailure([&] { AlertRuleSettings::fromJson(entry.json); }), QString::fromUtf8(entry.failure));
    }
}

TEST(AlertRuleSettingsTest, DecodingNormalizesColoursFontsAndAssetIds)
{
    Json json = settingsRule();
    // Colours are brought to upper case, so equal colours also compare equal as text.
    json["accentColor"] = "#a78bfa";
    json["fontFamily"] = "  Georgia,serif ";
    // A blank asset id means no asset, whereas a blank font is an error in the table above.
    json["imageAssetId"] = "   ";
    json["audioAssetId"] = " sound-1 ";
    // The template keeps its outer spaces, unlike the font and the asset ids, because they are
    // part of the displayed text.
    json["textTemplate"] = " {name} ";
    json["volume"] = 1;
    json["extra"] = "ignored";
    const AlertRuleSettings rule = AlertRuleSettings::fromJson(json);
    EXPECT_EQ(rule.accentColor, QStringLiteral("#A78BFA"));
    EXPECT_EQ(rule.fontFamily, QStringLiteral("Georgia,serif"));
    EXPECT_FALSE(rule.imageAssetId.has_value());
    EXPECT_EQ(rule.audioAssetId, QStringLiteral("sound-1"));
    EXPECT_EQ(rule.textTemplate, QStringLiteral(" {name} "));
    EXPECT_EQ(rule.volume, 1.0);
    // An unknown key is tolerated on reading but not written back, so the count stays at the
    // rule's own thirteen.
    EXPECT_EQ(rule.toJson().size(), 13u);
}

TEST(AlertRuleSettingsTest, CopyWithKeepsOrClearsAssetsAndPresentationCopiesOnlyTheStyle)
{
    AlertRuleSettings rule = AlertRuleSettings::defaultFor(AlertEventKind::kickKicks);
    rule.imageAssetId = QStringLiteral("img");
    rule.textTemplate = QStringLiteral("{name}!");
    rule.minimumAmount = 50;
    // Fields left out of the argument keep their value, so changing the volume must not touch the
    // image.
    EXPECT_EQ(rule.copyWith({.volume = 0.5}).imageAssetId, QStringLiteral("img"));
    // An asset given explicitly as empty is cleared, while one left out is kept. The argument
    // therefore has to tell "not given" from "none".
    EXPECT_FALSE(rule.copyWith({.imageAssetId = std::optional<QString>()}).imageAssetId.has_value());
    EXPECT_EQ(rule.copyWith({.fontSize = 40}).fontSize, 40);

    AlertRuleSettings style = AlertRuleSettings::defaultFor(AlertEventKind::twitchCheer);
    // The style source is disabled and has another kind and template, so a copy that took too much
    // would show in the checks below.
    style.enabled = false;
    style.audioAssetId = QStringLiteral("snd");
    style.textColor = QStringLiteral("#112233");
    style.textTemplate = QStringLiteral("other");
    // Colours and both assets come from the style; kind, enabled state, text and minimum amount
    // stay with the rule. The minimum of 50 is what decides when an alert fires, not how it looks.
    const AlertRuleSettings styled = rule.withPresentationFrom(style);
    EXPECT_EQ(styled.kind, AlertEventKind::kickKicks);
    EXPECT_TRUE(styled.enabled);
    EXPECT_EQ(styled.textTemplate, QStringLiteral("{name}!"));
    EXPECT_EQ(styled.minimumAmount, 50);
    EXPECT_FALSE(styled.imageAssetId.has_value()); // the style's "none" is taken too
    EXPECT_EQ(styled.audioAssetId, QStringLiteral("snd"));
    EXPECT_EQ(styled.textColor, QStringLiteral("#112233"));
}

TEST(AlertWidgetSettingsTest, DecodingTable)
{
    const Json valid = AlertWidgetSettings().toJson();
    Json beforeKick = valid;
    // Rebuilds the rule list without the kinds whose names start with "kick", the shape of
    // settings stored before those kinds existed.
    beforeKick["rules"] = Json::array();
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        if (!toName(kind).startsWith(QStringLiteral("kick")))
            beforeKick["rules"].push_back(settingsRule(kind));
    }
    Json missingGift = valid;
    // Relies on the gift rule being first in the default list; with another order, a different
    // rule would be removed.
    missingGift["rules"].erase(missingGift["rules"].begin());
    Json duplicate = valid;
    duplicate["rules"].push_back(settingsRule(AlertEventKind::tiktokGift));
    struct Case {
        const char *what;
        Json json;
        const char *failure;
    };
    // Missing Kick rules are accepted and a missing gift rule is not, so only some kinds may be
    // absent. The last-styled key has to be present even though a widget may have no such kind,
    // which lets the decoder tell "none" from damaged data.
    const QList<Case> cases{
        {"defaults", valid, ""},
        {"before Kick", beforeKick, ""},
        {"no tiktokGift rule", missingGift, "Existing alert rules are required."},
        {"duplicate rule", duplicate, "Duplicate alert rule kind."},
        {"rules not a list", withKey(valid, "rules", Json::object()), "Alert rules must be a list."},
        {"rule not an object", withKey(valid, "rules", Json::array({1})), "Invalid alert rule."},
        {"kinds not text", withKey(valid, "configuredKinds", Json::array({1})),
         "Configured alert kinds must be a list of strings."},
        {"unknown kind", withKey(valid, "configuredKinds", Json::array({"raid"})), "Unknown alert kind \"raid\"."},
        {"no last-styled key", withoutKey(valid, "lastStyledKind"), "Invalid last-styled alert kind."},
        {"last-styled number", withKey(valid, "lastStyledKind", 3), "Invalid last-styled alert kind."},
        {"last-styled unknown", withKey(valid, "lastStyledKind", "raid"), "Unknown last-styled alert kind."},
        {"last-styled named", withKey(valid, "lastStyledKind", "kickKicks"), ""},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(decodeFailure([&] { AlertWidgetSettings::fromJson(entry.json); }), QString::fromUtf8(entry.failure));
    }
    const AlertWidgetSettings old = AlertWidgetSettings::fromJson(beforeKick);
    // The decoder fills in the absent Kick rules, which brings the list back to 16 with the Kicks
    // rule at its end.
    ASSERT_EQ(old.rules().size(), 16);
    EXPECT_EQ(old.rules().last().kind, AlertEventKind::kickKicks);
    // Repeated configured kinds are merged and not rejected, unlike repeated rules. The first
    // occurrence keeps its place, so cheer, gift, cheer becomes cheer, gift.
    const AlertWidgetSettings repeated = AlertWidgetSettings::fromJson(
        withKey(valid, "configuredKinds", Json::array({"twitchCheer", "tiktokGift", "twitchCheer"})));
    EXPECT_EQ(repeated.configuredKinds(), (QList<AlertEventKind>{AlertEventKind::twitchCheer, AlertEventKind::tiktokGift}));
    // Decoding what was written must give the same JSON again, or settings would drift with each
    // load and save.
    EXPECT_EQ(AlertWidgetSettings::fromJson(repeated.toJson()).toJson(), repeated.toJson());
    // The constructor enforces unique kinds too, so the rule also holds for settings built in code
    // and not only for decoded ones.
    EXPECT_THROW(AlertWidgetSettings({AlertRuleSettings::defaultFor(AlertEventKind::tiktokGift),
                                      AlertRuleSettings::defaultFor(AlertEventKind::tiktokGift)},
                                     {}),
                 ArgumentError);
}

TEST(AlertWidgetSettingsTest, AddingRemovingAndRestylingKinds)
{
    AlertRuleSettings styledFollow = AlertRuleSettings::defaultFor(AlertEventKind::twitchFollow);
    styledFollow.textColor = QStringLiteral("#112233FF");
    styledFollow.durationSeconds = 9;
    // Prepared for a kind that is not configured yet. Being disabled, with its own text and
    // minimum, it shows later which parts adding the kind leaves alone.
    AlertRuleSettings disabledKicks = AlertRuleSettings::defaultFor(AlertEventKind::kickKicks);
    disabledKicks.enabled = false;
    disabledKicks.textTemplate = QStringLiteral("{amount}!");
    disabledKicks.minimumAmount = 100;

    // The order of the chain matters: the follow rule is replaced last, so it becomes the last
    // styled, and it is also the last kind configured.
    const AlertWidgetSettings settings = AlertWidgetSettings()
                                             .replaceRule(disabledKicks)
                                             .addKind(AlertEventKind::tiktokGift)
                                             .addKind(AlertEventKind::twitchFollow)
                                             .replaceRule(styledFollow);
    EXPECT_EQ(settings.lastStyledKind(), AlertEventKind::twitchFollow);
    // Adding a kind that is already configured changes nothing, neither its position nor its
    // style.
    EXPECT_EQ(settings.addKind(AlertEventKind::tiktokGift).toJson(), settings.toJson());

    // Removing the last-styled kind clears it and keeps its rule as it was.
    const AlertWidgetSettings removed = settings.removeKind(AlertEventKind::twitchFollow);
    EXPECT_FALSE(removed.lastStyledKind().has_value());
    EXPECT_EQ(removed.ruleFor(AlertEventKind::twitchFollow).textColor, QStringLiteral("#112233FF"));
    // Inactive here means no longer configured; the rule itself is still stored, so its look
    // returns if the kind is added again.
    EXPECT_FALSE(removed.isActive(AlertEventKind::twitchFollow));

    // With no style given the new kind takes the last configured kind's look.
    const AlertWidgetSettings added = settings.addKind(AlertEventKind::kickKicks);
    const AlertRuleSettings kicks = added.ruleFor(AlertEventKind::kickKicks);
    // Adding a kind switches its rule on, even though it was stored as disabled.
    EXPECT_TRUE(kicks.enabled);
    EXPECT_TRUE(added.isActive(AlertEventKind::kickKicks));
    // The last configured kind is the follow alert, so its colour and its 9 seconds carry over,
    // while the text "{amount}!" and the minimum of 100 remain those of the Kicks rule.
    EXPECT_EQ(kicks.textColor, QStringLiteral("#112233FF"));
    EXPECT_EQ(kicks.durationSeconds, 9);
    EXPECT_EQ(kicks.textTemplate, QStringLiteral("{amount}!"));
    EXPECT_EQ(kicks.minimumAmount, 100);
    EXPECT_EQ(added.configuredKinds().last(), AlertEventKind::kickKicks);

    // Replacing the rule of a kind that is not configured still makes it the last styled.
    const AlertWidgetSettings restyled = added.replaceRule(AlertRuleSettings::defaultFor(AlertEventKind::youtubeSuperChat));
    EXPECT_EQ(restyled.lastStyledKind(), AlertEventKind::youtubeSuperChat);
    // The rule is swapped in place, so the list keeps one rule per kind and does not grow.
    EXPECT_EQ(restyled.rules().size(), 16);
    // The default look for new kinds follows the configured list, not the last-styled kind, so the
    // two differ here: Kicks against Super Chat.
    EXPECT_EQ(restyled.lastConfiguredPresentation()->kind, AlertEventKind::kickKicks);
    // Without configured kinds there is no look to pass on, and callers have to handle the empty
    // result.
    EXPECT_FALSE(AlertWidgetSettings().lastConfiguredPresentation().has_value());

    EXPECT_TRUE(alertEventKindSupportsMinimumAmount(AlertEventKind::kickKicks));
    EXPECT_FALSE(alertEventKindSupportsMinimumAmount(AlertEventKind::kickFollow));
    EXPECT_EQ(alertEventKindMinimumAmountLabel(AlertEventKind::youtubeSuperSticker), QStringLiteral("Minimum native amount"));
}

TEST(ChatWidgetSettingsTest, DecodingTable)
{
    const Json valid = ChatWidgetSettings().toJson();
    struct Case {
        const char *what;
        Json json;
        const char *failure;
    };
    // Zero is a legal lifetime and a legal fade, but not a legal message count, which starts at 1.
    // Integers are strict: 30.0 is refused. A missing layout ends in a general type error, because
    // that key is read without a check of its own, while missing booleans and platforms get a
    // named message. Unknown keys are let through.
    const QList<Case> cases{
        {"defaults", valid, ""},
        {"lifetime 0", withKey(valid, "messageLifetimeSeconds", 0), ""},
        {"lifetime 300", withKey(valid, "messageLifetimeSeconds", 300), ""},
        {"lifetime 301", withKey(valid, "messageLifetimeSeconds", 301),
         "Chat message lifetime must be between 0 and 300 seconds."},
        {"lifetime real", withKey(valid, "messageLifetimeSeconds", 30.0),
         "Chat setting \"messageLifetimeSeconds\" must be an integer."},
        {"no messages", withKey(valid, "maxVisibleMessages", 0),
         "Chat maximum visible messages must be between 1 and 50."},
        {"50 messages", withKey(valid, "maxVisibleMessages", 50), ""},
        {"fade 61", withKey(valid, "topFadePercent", 61), "Chat top fade must be between 0 and 60 percent."},
        {"platforms missing", withoutKey(valid, "platforms"), "Chat settings platforms must be a list."},
        {"platform number", withKey(valid, "platforms", Json::array({1})), "Chat platform must be a string."},
        {"platform unknown", withKey(valid, "platforms", Json::array({"twitch", "facebook"})),
         "Unknown chat platform \"facebook\"."},
        {"no platform", withKey(valid, "platforms", Json::array()),
         "At least one Chat Widget platform must be enabled."},
        {"layout unknown", withKey(valid, "messageLayout", "grid"), "Unknown Chat message layout \"grid\"."},
        {"layout missing", withoutKey(valid, "messageLayout"), "<type error>"},
        {"marker unknown", withKey(valid, "platformMarkerStyle", "flag"),
         "Unknown Chat platform marker style \"flag\"."},
        {"pin countdown missing", withoutKey(valid, "showPinCountdown"),
         "Chat setting \"showPinCountdown\" must be a boolean."},
        {"badges text", withKey(valid, "showBadges", "yes"), "Chat setting \"showBadges\" must be a boolean."},
        {"extra key", withKey(valid, "future", 1), ""},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(decodeFailure([&] { ChatWidgetSettings::fromJson(entry.json); }), QString::fromUtf8(entry.failure));
    }
}

TEST(ChatWidgetSettingsTest, WritesTheTwentyFiveKeysWithSortedPlatformsAndCopiesFields)
{
    const Json valid = ChatWidgetSettings().toJson();
    // Guards the checks below and catches a setting that is added or dropped without a matching
    // change to the stored format.
    ASSERT_EQ(valid.size(), 25u);
    // With alphabetical keys "maxVisibleMessages" would come first, so this also shows that the
    // JSON object keeps the order in which keys were written.
    EXPECT_EQ(valid.begin().key(), "platforms");
    EXPECT_EQ(valid["messageLayout"], "inline");
    EXPECT_EQ(valid["platformMarkerStyle"], "dot");
    EXPECT_EQ(valid["showEventLabels"], false);
    EXPECT_EQ(valid["topFadePercent"], 18);

    const ChatWidgetSettings decoded =
        ChatWidgetSettings::fromJson(withKey(valid, "platforms", Json::array({"kick", "kick", "youtube"})));
    EXPECT_EQ(decoded.platforms(), (QList<StreamPlatform>{StreamPlatform::kick, StreamPlatform::youtube}));
    EXPECT_EQ(decoded.toJson()["platforms"], Json::array({"kick", "youtube"}));

    // Three fields are named and the others must survive, which the founder badge and the
    // platforms confirm below.
    const ChatWidgetSettings changed = decoded.copyWith(
        {.showVipBadge = false, .messageLayout = ChatMessageLayout::stacked, .maxVisibleMessages = 12});
    EXPECT_FALSE(changed.values().showVipBadge);
    EXPECT_TRUE(changed.values().showFounderBadge);
    EXPECT_EQ(changed.values().messageLayout, ChatMessageLayout::stacked);
    EXPECT_EQ(changed.maxVisibleMessages(), 12);
    EXPECT_EQ(changed.platforms(), decoded.platforms());
    EXPECT_EQ(ChatWidgetSettings::fromJson(changed.toJson()).toJson(), changed.toJson());
}

TEST(OtherWidgetSettingsTest, DecodingTables)
{
    // Holds a function where the other tables hold JSON, because the rows decode four different
    // settings types.
    struct Case {
        const char *what;
        std::function<void()> decode;
        const char *failure;
    };
    // The returned function captures its own copy of the JSON, since the parameter is gone by the
    // time the table runs.
    const auto queue = [](Json json) { return [json] { SpotifyQueueWidgetSettings::fromJson(json); }; };
    const auto likers = [](Json json) { return [json] { TopLikersWidgetSettings::fromJson(json); }; };
    const auto donators = [](Json json) { return [json] { TopDonatorsWidgetSettings::fromJson(json); }; };
    const auto ticker = [](Json json) { return [json] { TickerWidgetSettings::fromJson(json); }; };
    // The queue reports a missing key and a count out of range with one and the same message. Both
    // rankings use the range message even for the text "5", which is not converted to a number.
    // Empty ticker text is valid, but the key itself must be there.
    const QList<Case> cases{
        {"queue", queue({{"visibleCount", 8}, {"showRequester", true}}), ""},
        {"queue 21", queue({{"visibleCount", 21}, {"showRequester", true}}), "Invalid Music Queue settings."},
        {"queue no requester", queue({{"visibleCount", 8}}), "Invalid Music Queue settings."},
        {"likers 20", likers({{"visibleCount", 20}}), ""},
        {"likers 0", likers({{"visibleCount", 0}}), "visibleCount must be between 1 and 20."},
        {"donators text", donators({{"visibleCount", "5"}}), "visibleCount must be between 1 and 20."},
        {"donators missing", donators(Json::object()), "visibleCount must be between 1 and 20."},
        {"ticker empty", ticker({{"text", ""}}), ""},
        {"ticker missing", ticker(Json::object()), "Ticker text must be a string."},
        {"ticker number", ticker({{"text", 3}}), "Ticker text must be a string."},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(decodeFailure(entry.decode), QString::fromUtf8(entry.failure));
    }
    // Ticker text is not trimmed, so spaces typed around it reach the widget.
    EXPECT_EQ(TickerWidgetSettings::fromJson({{"text", "  spaced  "}}).text(), QStringLiteral("  spaced  "));
    // The single argument replaces the visible count; the requester flag keeps its default.
    EXPECT_EQ(SpotifyQueueWidgetSettings().copyWith(3).toJson(), (Json{{"visibleCount", 3}, {"showRequester", true}}));
    EXPECT_EQ(TopDonatorsWidgetSettings().copyWith(7).visibleCount(), 7);

    // Opaque settings hand out copies: the stored object never changes.
    const OpaqueWidgetSettings opaque(Json{{"question", "?"}, {"n", 1}});
    // Changed through a local object, so the comparison afterwards would fail if the settings had
    // handed out shared data.
    Json copy = opaque.toJson();
    copy["question"] = "changed";
    EXPECT_EQ(opaque.toJson(), (Json{{"question", "?"}, {"n", 1}}));
}
