// An event's summary on screen: in the streamer's language, worded from the
// payload, while an English reader sees exactly what is stored.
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

namespace {

struct Reader {
    explicit Reader(const char *language) : localization(directory.path(), QString::fromLatin1(language))
    {
        localization.initialize();
    }
    QTemporaryDir directory;
    LumoraLocalization localization;
};

PlatformUser viewer(const char *name)
{
    return PlatformUser(StreamPlatform::twitch, QStringLiteral("42"), QString::fromUtf8(name));
}

std::shared_ptr<const GiftPayload> gift(const char *name, qint64 count, std::optional<qint64> coins)
{
    return std::make_shared<GiftPayload>(std::nullopt, QString::fromUtf8(name), count, coins);
}

struct Row {
    const char *name;
    EventPayloadPtr payload;
    // What a Russian reader sees; empty where only "no English" is checked.
    const char *russian;
};

std::vector<Row> rows()
{
    return {
        {"follow", FollowPayload::instance(), "подписка на канал"},
        {"subscription", std::make_shared<SubscriptionPayload>(std::nullopt), "платная подписка"},
        {"numbered tier", std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1")), "платная подписка · уровень 1"},
        {"platform's tier", std::make_shared<SubscriptionPayload>(QStringLiteral("Kick")), "платная подписка · Kick"},
        {"likes", std::make_shared<LikeBatchPayload>(25), "лайков: 25"},
        {"gift", gift("Rose", 3, std::nullopt), "Rose \u00D73"},
        {"gift with coins", gift("Rose", 3, 15), "Rose \u00D73 \u00B7 монет: 15"},
        {"gift with a coin", gift("Rose", 1, 1), "Rose \u00D71 \u00B7 1 монета"},
        {"gifted subscriptions", gift("Gift subscription \u00B7 Tier 1000", 5, std::nullopt),
         "Подарочная подписка \u00B7 уровень 1000 \u00D75"},
        {"ban", std::make_shared<ModerationPayload>(QStringLiteral("Banned"), viewer("Ada"), std::nullopt, true,
                                                    QStringLiteral("spam")),
         "Бан: Ada навсегда \u00B7 spam"},
        {"timeout", std::make_shared<ModerationPayload>(QStringLiteral("Timed out"), viewer("Ada"), 600, false),
         "Тайм-аут: Ada \u00B7 600 с"},
        {"unban without a target", std::make_shared<ModerationPayload>(QStringLiteral("Unbanned")), "Разбан"},
        {"raid", std::make_shared<GenericEventPayload>(QStringLiteral("Raid \u00B7 12 viewers")), "Рейд \u00B7 зрителей: 12"},
        {"resubscription with the viewer's words",
         std::make_shared<GenericEventPayload>(QStringLiteral("Resubscribed \u00B7 hello there")),
         "Продление подписки \u00B7 hello there"},
        {"stream online", std::make_shared<GenericEventPayload>(QStringLiteral("YouTube stream online")), ""},
    };
}

TEST(EventSummaryText, EnglishReadsAsStoredAndRussianReadsInRussian)
{
    Reader english("en");
    Reader russian("ru");
    Reader japanese("ja");
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(eventSummaryText(english.localization, row.payload), row.payload->summary());
        const QString shown = eventSummaryText(russian.localization, row.payload);
        if (*row.russian)
            EXPECT_EQ(shown, QString::fromUtf8(row.russian));
        else
            EXPECT_NE(shown, row.payload->summary());
        for (const QString &text : {shown, eventSummaryText(japanese.localization, row.payload)}) {
            EXPECT_FALSE(text.contains(QStringLiteral("ui."))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1Char('{'))) << text.toStdString();
        }
    }
}

// The feed names a moderation's target as the streamer named the viewer;
// a viewer's own message is never reworded.
TEST(EventSummaryText, TakesTheFeedsNameForTheTargetAndLeavesChatAlone)
{
    Reader russian("ru");
    const ModerationPayload ban(QStringLiteral("Banned"), viewer("ada_42"), std::nullopt, true);
    EXPECT_EQ(eventSummaryText(russian.localization, ban, QStringLiteral("Ada (ada_42)")),
              QStringLiteral("Бан: Ada (ada_42) навсегда"));
    const ChatMessagePayload chat(QStringLiteral("Raid \u00B7 12 viewers? started following"));
    EXPECT_EQ(eventSummaryText(russian.localization, chat), chat.summary());
}

// The timeline cards' amounts and subscriber line: singular for one coin,
// no tier for a blank one.
TEST(EventSummaryText, CoinsAndTheSubscriberLineOfTheTimelineCards)
{
    Reader english("en");
    Reader russian("ru");
    const LumoraLocalization &en = english.localization;
    EXPECT_EQ(eventCoinsText(en, 1), QStringLiteral("1 coin"));
    EXPECT_EQ(eventCoinsText(en, 5), QStringLiteral("5 coins"));
    EXPECT_EQ(eventCoinsText(en, 0), QStringLiteral("0 coins"));
    EXPECT_EQ(eventCoinsText(russian.localization, 15), QStringLiteral("монет: 15"));
    EXPECT_EQ(subscriberLineText(en, QStringLiteral("  ")), QStringLiteral("Became a subscriber"));
    EXPECT_EQ(subscriberLineText(en, std::nullopt), QStringLiteral("Became a subscriber"));
    EXPECT_EQ(subscriberLineText(en, QStringLiteral(" Tier 2 ")), QStringLiteral("Became a subscriber \u00B7 Tier 2"));
    EXPECT_EQ(subscriberLineText(russian.localization, QStringLiteral(" Tier 2 ")),
              QStringLiteral("Оформлена подписка \u00B7 уровень 2"));
}

} // namespace
