// An event's summary on screen: in the streamer's language, worded from the
// event's type and payload, while an English reader sees what is stored.
#include "ui/localization/event_summary_text.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "ui/localization/lumora_localization.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// One reader of the program in a given language, with a temporary folder of its own so that
// readers do not share files.
struct Reader {
    // Uses the folder's path while the members are being built, so the folder must stay declared
    // first. It is then also removed last, after the localization is gone.
    explicit Reader(const char *language) : localization(directory.path(), QString::fromLatin1(language))
    {
        // Has to run before a text is looked up, so it is done here and not left to each test.
        localization.initialize();
    }
    QTemporaryDir directory;
    LumoraLocalization localization;
};

// U+2068 … U+2069: a name set apart for direction.
QString isolated(const char *name) { return QStringLiteral("\u2068") + QString::fromUtf8(name) + QStringLiteral("\u2069"); }

// The id and the platform are fixed, even for events of other platforms; the tests here vary
// nothing about a user but the name.
PlatformUser viewer(const char *name)
{
    return PlatformUser(StreamPlatform::twitch, QStringLiteral("42"), QString::fromUtf8(name));
}

// Fills in what the summaries under test do not vary, with fixed times and a fixed actor. The
// metadata is apart from the payload's own data: the ad break is recognised by the former, the
// raid's viewers come with the latter.
UnifiedEvent summaryEvent(UnifiedEventType type, EventPayloadPtr payload, Json metadata = Json::object(),
                          StreamPlatform platform = StreamPlatform::twitch)
{
    return UnifiedEvent(QStringLiteral("event-1"), 1, type, platform, std::nullopt, std::nullopt, std::nullopt,
                        UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1, viewer("Viewer"), std::move(payload),
                        EventPolicyDecision(), SharedJson(std::move(metadata)));
}

// Stands for an event whose connector already worded it in English. The data holds the fields
// beside that wording, which help to tell the connector's words from a title or a viewer's text.
EventPayloadPtr generic(const char *summary, Json data = Json::object())
{
    return std::make_shared<GenericEventPayload>(QString::fromUtf8(summary), SharedJson(std::move(data)));
}

// Without coins the amount is left out altogether: "Rose ×3" against "Rose ×3 · монет: 15".
std::shared_ptr<const GiftPayload> gift(const char *name, qint64 count, std::optional<qint64> coins)
{
    return std::make_shared<GiftPayload>(std::nullopt, QString::fromUtf8(name), count, coins);
}

// The Russian text may be empty but not null, since its first character is read to choose the
// check.
struct Row {
    const char *name;
    UnifiedEvent event;
    // What a Russian reader sees; empty where only "no English" is checked.
    const char *russian;
};

// Builds the events afresh on each call. The braced list is copied into the vector, so a row has
// to stay copyable.
std::vector<Row> rows()
{
    using Type = UnifiedEventType;
    // Rows close to each other show where the wording turns. "Tier 1" becomes "уровень 1", but
    // "Kick" has no number and is kept. One coin gives "1 монета", fifteen give "монет: 15". A
    // channel update is translated when its title is absent or empty.
    return {
        {"follow", summaryEvent(Type::follow, FollowPayload::instance()), "подписка на канал"},
        {"subscription", summaryEvent(Type::subscription, std::make_shared<SubscriptionPayload>(std::nullopt)),
         "платная подписка"},
        {"numbered tier", summaryEvent(Type::subscription, std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1"))),
         "платная подписка · уровень 1"},
        {"platform's tier", summaryEvent(Type::subscription, std::make_shared<SubscriptionPayload>(QStringLiteral("Kick"))),
         "платная подписка · Kick"},
        {"likes", summaryEvent(Type::likeBatch, std::make_shared<LikeBatchPayload>(25)), "лайков: 25"},
        {"gift", summaryEvent(Type::gift, gift("Rose", 3, std::nullopt)), "Rose \u00D73"},
        {"gift with coins", summaryEvent(Type::gift, gift("Rose", 3, 15)), "Rose \u00D73 \u00B7 монет: 15"},
        {"gift with a coin", summaryEvent(Type::gift, gift("Rose", 1, 1)), "Rose \u00D71 \u00B7 1 монета"},
        {"gifted subscriptions", summaryEvent(Type::giftSubscription, gift("Gift subscription \u00B7 Tier 1000", 5, std::nullopt)),
         "Подарочная подписка \u00B7 уровень 1000 \u00D75"},
        {"unban without a target",
         summaryEvent(Type::moderatorAction, std::make_shared<ModerationPayload>(QStringLiteral("Unbanned"))), "Разбан"},
        {"raid", summaryEvent(Type::raid, generic("Raid \u00B7 12 viewers", Json{{"viewers", 12}})),
         "Рейд \u00B7 зрителей: 12"},
        {"resubscription with the viewer's words",
         summaryEvent(Type::subscription, generic("Resubscribed \u00B7 hello there")),
         "Продление подписки \u00B7 hello there"},
        {"subscription ended", summaryEvent(Type::subscriptionEnd, generic("Subscription ended \u00B7 Tier 1", Json{{"tier", "1"}})),
         "Подписка закончилась \u00B7 уровень 1"},
        {"YouTube online", summaryEvent(Type::streamOnline, generic("YouTube stream online")), ""},
        {"YouTube offline", summaryEvent(Type::streamOffline, generic("YouTube stream offline")), ""},
        {"Twitch online", summaryEvent(Type::streamOnline, generic("Twitch stream is online")), ""},
        {"Twitch offline", summaryEvent(Type::streamOffline, generic("Twitch stream went offline")), ""},
        {"Kick online", summaryEvent(Type::streamOnline, generic("Kick stream is online")), ""},
        {"stream offline", summaryEvent(Type::streamOffline, generic("Kick stream went offline"), Json::object(),
                                        StreamPlatform::kick),
         ""},
        {"channel updated without a title", summaryEvent(Type::channelUpdate, generic("Channel updated", Json::object())),
         "Канал обновлён"},
        {"Kick channel updated without a title",
         summaryEvent(Type::channelUpdate, generic("Kick channel updated", Json{{"metadata", Json{{"title", ""}}}}),
                      Json::object(), StreamPlatform::kick),
         "Канал Kick обновлён"},
        {"ad break", summaryEvent(Type::platformEvent, generic("Ad break started"),
                                  Json{{"twitchEventSubType", "channel.ad_break.begin"}}),
         "Началась реклама"},
    };
}

TEST(EventSummaryText, EnglishReadsAsStoredAndRussianReadsInRussian)
{
    // The readers are made once, outside the loop, because each one loads its language.
    Reader english("en");
    Reader russian("ru");
    Reader japanese("ja");
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        // English must match the stored summary to the letter, so rewording a text in the English
        // table can fail here. None of these rows names a viewer, whose name would be set apart.
        EXPECT_EQ(eventSummaryText(english.localization, row.event), row.event.payload()->summary());
        const QString shown = eventSummaryText(russian.localization, row.event);
        // An empty expectation asks just that the text differs from the stored English, and leaves
        // the exact Russian wording open.
        if (*row.russian)
            EXPECT_EQ(shown, QString::fromUtf8(row.russian));
        else
            EXPECT_NE(shown, row.event.payload()->summary());
        // A leftover "ui." means that a key was shown in place of its text, and a "{" that a
        // placeholder was not filled. Japanese is held to these two checks alone, so its wording
        // can change freely.
        for (const QString &text : {shown, eventSummaryText(japanese.localization, row.event)}) {
            EXPECT_FALSE(text.contains(QStringLiteral("ui."))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1Char('{'))) << text.toStdString();
        }
    }
}

// Only the words a connector writes for an event of its own making are
// translated, chosen by the event's type and the payload's fields: a
// reward's title, a stream's title, a gift's name and a viewer's message
// stay as they came even when they read like a connector's words.
TEST(EventSummaryText, TitlesNamesAndAViewersWordsStayAsTheyCame)
{
    using Type = UnifiedEventType;
    Reader russian("ru");
    // Unlike the rows above, these carry no expected text, because most of them must come out just
    // as stored.
    struct Kept {
        const char *name;
        UnifiedEvent event;
    };
    // Each row pairs words that look like a connector's with a type or field that says otherwise.
    // "Channel updated" is translated when there is no title, but stays here because the title or
    // the category has that very text. "Twitch stream is online" stays under the offline type, and
    // a raid stays when its text does not give a number of viewers.
    const Kept rows[] = {
        {"a reward titled Raid", summaryEvent(Type::channelReward, generic("Raid \u00B7 hello",
                                                                            Json{{"reward", Json{{"title", "Raid"}}},
                                                                                 {"user_input", "hello"}}))},
        {"a reward titled like a raid with viewers",
         summaryEvent(Type::channelReward, generic("Raid \u00B7 40 viewers", Json{{"reward", Json{{"title", "Raid"}}}}))},
        {"a reward titled Channel updated",
         summaryEvent(Type::channelReward, generic("Channel updated", Json{{"reward", Json{{"title", "Channel updated"}}}}))},
        {"a stream titled Channel updated",
         summaryEvent(Type::channelUpdate, generic("Channel updated", Json{{"title", "Channel updated"}}))},
        {"a category named Channel updated",
         summaryEvent(Type::channelUpdate, generic("Channel updated", Json{{"title", ""}, {"category_name", "Channel updated"}}))},
        {"a Kick stream titled Kick channel updated",
         summaryEvent(Type::channelUpdate,
                      generic("Kick channel updated", Json{{"metadata", Json{{"title", "Kick channel updated"}}}}),
                      Json::object(), StreamPlatform::kick)},
        {"a resubscription saying Tier 2", summaryEvent(Type::subscription, generic("Resubscribed \u00B7 Tier 2"))},
        {"a resubscription saying 40 viewers", summaryEvent(Type::subscription, generic("Resubscribed \u00B7 40 viewers"))},
        {"a gift named Raid", summaryEvent(Type::gift, gift("Raid \u00B7 5 KICKs", 1, std::nullopt), Json::object(),
                                           StreamPlatform::kick)},
        {"a gift named Gift subscription", summaryEvent(Type::gift, gift("Gift subscription", 1, std::nullopt))},
        {"a platform's message Ad break started", summaryEvent(Type::platformEvent, generic("Ad break started"),
                                                                Json::object(), StreamPlatform::youtube)},
        {"a reward titled Twitch stream is online",
         summaryEvent(Type::channelReward, generic("Twitch stream is online"))},
        {"an online text under the offline type", summaryEvent(Type::streamOffline, generic("Twitch stream is online"))},
        {"a raid with someone else's words", summaryEvent(Type::raid, generic("Raid \u00B7 come say hi"))},
    };
    // What stays the viewer's is compared word for word; the connector's
    // own head ("Resubscribed") may still be translated.
    const std::map<std::string, const char *> expected{
        {"a resubscription saying Tier 2", "Продление подписки \u00B7 Tier 2"},
        {"a resubscription saying 40 viewers", "Продление подписки \u00B7 40 viewers"},
        {"a gift named Raid", "Raid \u00B7 5 KICKs \u00D71"},
        {"a gift named Gift subscription", "Gift subscription \u00D71"},
    };
    for (const Kept &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows are matched by name, so the names here and in the map must stay the same. A renamed
        // resubscription row would be compared with its English summary and fail.
        const auto found = expected.find(row.name);
        // A row without an entry in the map must be shown exactly as it is stored, even to a
        // Russian reader.
        const QString wanted = found != expected.end() ? QString::fromUtf8(found->second) : row.event.payload()->summary();
        EXPECT_EQ(eventSummaryText(russian.localization, row.event), wanted);
    }
}

// The feed names a moderation's target as the streamer named the viewer,
// the platform's name beside it; a viewer's own message is never reworded.
TEST(EventSummaryText, TakesTheFeedsNameForTheTargetAndLeavesChatAlone)
{
    Reader russian("ru");
    Reader english("en");
    // A ban without a duration and with the permanent flag set, which yields "permanently" or
    // "навсегда" in place of a number of seconds.
    const UnifiedEvent ban = summaryEvent(
        UnifiedEventType::userBan,
        std::make_shared<ModerationPayload>(QStringLiteral("Banned"), viewer("ada_42"), std::nullopt, true));
    // The feed's name "Ada" differs from the platform's "ada_42", so both are shown and each is
    // set apart on its own. The bracket lies outside the isolates.
    EXPECT_EQ(eventSummaryText(russian.localization, ban, QStringLiteral("Ada")),
              QStringLiteral("Бан: ") + isolated("Ada") + QStringLiteral(" (") + isolated("ada_42")
                  + QStringLiteral(") навсегда"));
    // When the feed's name equals the platform's, the name is written once, with no brackets after
    // it.
    EXPECT_EQ(eventSummaryText(english.localization, ban, QStringLiteral("ada_42")),
              QStringLiteral("Banned ") + isolated("ada_42") + QStringLiteral(" permanently"));
    // Without a feed name the platform's name is used, and the result is the same as with an equal
    // one.
    EXPECT_EQ(eventSummaryText(english.localization, ban), QStringLiteral("Banned ") + isolated("ada_42")
                                                               + QStringLiteral(" permanently"));
    // The message holds wording found in connector summaries, "Raid · 12 viewers" among it. Only
    // the event's type marks it as a viewer's own, so translating by text alone would spoil it.
    const UnifiedEvent chat = summaryEvent(
        UnifiedEventType::chatMessage,
        std::make_shared<ChatMessagePayload>(QStringLiteral("Raid \u00B7 12 viewers? started following")));
    EXPECT_EQ(eventSummaryText(russian.localization, chat), chat.payload()->summary());
}

// A viewer's name in a summary is set apart for direction and kept on one
// line, in every language; the stored summary keeps the name as it came.
TEST(EventSummaryText, AViewersNameIsSetApartAndOnOneLine)
{
    // The shown name is what remains after cleaning, without the outer isolate marks; isolated()
    // adds those when the two are compared.
    struct NameRow {
        const char *name;
        const char *viewerName;
        const char *shownName;
    };
    // A line break becomes one space, and so does the pair "\r\n". A stray U+2069 is dropped, as
    // it would close the outer isolate too early. An opened U+2067 gets an end of its own, or it
    // would use up the outer one. An override such as U+202E can stay, because it ends with the
    // isolate around it.
    const NameRow rows[] = {
        {"right-to-left override", "Eve\u202Emaps", "Eve\u202Emaps"},
        {"right-to-left name", "\u05D0\u05D1\u05D2", "\u05D0\u05D1\u05D2"},
        {"line feed", "Eve\nmaps", "Eve maps"},
        {"carriage return and line feed", "Eve\r\nmaps", "Eve maps"},
        {"line separator", "Eve\u2028maps", "Eve maps"},
        {"paragraph separator", "Eve\u2029maps", "Eve maps"},
        {"a stray isolate end", "\u2069\u202Eevil", "\u202Eevil"},
        {"an isolate left open", "\u2067abc", "\u2067abc\u2069"},
    };
    Reader english("en");
    Reader russian("ru");
    for (const NameRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Held apart from the event so that its stored summary can be read at the end. The reason
        // contains a line break too, since it is free text and has to be cleaned just like the
        // name.
        const auto payload = std::make_shared<ModerationPayload>(QStringLiteral("Timed out"), viewer(row.viewerName), 600,
                                                                 false, QStringLiteral("spam\nagain"));
        const UnifiedEvent timeout = summaryEvent(UnifiedEventType::userTimeout, payload);
        // Name and reason each stand in an isolate of their own, while the words, the dots and the
        // 600 seconds between them stay outside.
        EXPECT_EQ(eventSummaryText(english.localization, timeout),
                  QStringLiteral("Timed out ") + isolated(row.shownName) + QStringLiteral(" \u00B7 600 seconds \u00B7 ")
                      + isolated("spam again"));
        // Just the name and the ending are compared, so the Russian words in front of them may be
        // reworded without touching this test.
        const QString shown = eventSummaryText(russian.localization, timeout);
        EXPECT_TRUE(shown.contains(isolated(row.shownName))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("600 с \u00B7 ") + isolated("spam again"))) << shown.toStdString();
        // Cleaning happens when the text is shown: the stored summary still has its line breaks
        // and gains no isolate marks.
        EXPECT_EQ(payload->summary(), QStringLiteral("Timed out ") + QString::fromUtf8(row.viewerName).trimmed()
                                          + QStringLiteral(" \u00B7 600 seconds \u00B7 spam\nagain"))
            << "what is stored, spoken and sent keeps the name as it came";
    }
}

// The timeline cards' amounts and subscriber line: singular for one coin,
// no tier for a blank one.
TEST(EventSummaryText, CoinsAndTheSubscriberLineOfTheTimelineCards)
{
    Reader english("en");
    Reader russian("ru");
    const LumoraLocalization &en = english.localization;
    // One alone takes the singular; zero and five both take the plural.
    EXPECT_EQ(eventCoinsText(en, 1), QStringLiteral("1 coin"));
    EXPECT_EQ(eventCoinsText(en, 5), QStringLiteral("5 coins"));
    EXPECT_EQ(eventCoinsText(en, 0), QStringLiteral("0 coins"));
    // Russian nouns change with the number, so the count follows a label, "монет: 15", which reads
    // well for any plural amount.
    EXPECT_EQ(eventCoinsText(russian.localization, 15), QStringLiteral("монет: 15"));
    // A tier of nothing but spaces counts as no tier, so no dot is left hanging at the end of the
    // line.
    EXPECT_EQ(subscriberLineText(en, QStringLiteral("  ")), QStringLiteral("Became a subscriber"));
    EXPECT_EQ(subscriberLineText(en, std::nullopt), QStringLiteral("Became a subscriber"));
    EXPECT_EQ(subscriberLineText(en, QStringLiteral(" Tier 2 ")), QStringLiteral("Became a subscriber \u00B7 Tier 2"));
    // " Tier 2 " is trimmed first and then read as a numbered tier, giving "уровень 2". Here the
    // words are known to be a tier, whereas the same "Tier 2" after "Resubscribed" above is the
    // viewer's and is kept.
    EXPECT_EQ(subscriberLineText(russian.localization, QStringLiteral(" Tier 2 ")),
              QStringLiteral("Оформлена подписка \u00B7 уровень 2"));
}

} // namespace
