#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "app/presentation/connections/youtube_broadcast_details_dialog.h"
#include "app/presentation/connections/youtube_connection_card.h"
#include "connections_fixture.h"

#include <QPointer>
#include <QTest>

namespace {

// The YouTube card's own chooser, against the real connector: two
// broadcasts it can listen to and no choice yet.
class YouTubeChooserTest : public ConnectionsUiTest {
protected:
    YouTubeChooserTest()
    {
        window.resize(1000, 760);
        card = new YouTubeConnectionCard(context, facade, &window);
        card->setGeometry(0, 0, 360, 214);
        window.show();
        link(StreamPlatform::youtube);
    }

    void offerBroadcasts(const QStringList &ids)
    {
        Json list = Json::array();
        list.push_back(FakeYouTubeApi::liveBroadcast(ids.first(), QStringLiteral("chat-") + ids.first(),
                                                     clock.now().toIso8601()));
        const QString soon = (clock.now() + std::chrono::hours(2)).toIso8601();
        for (const QString &id : ids.mid(1))
            list.push_back(Json{{"id", id.toStdString()},
                                {"title", ("Upcoming " + id).toStdString()},
                                {"liveChatId", ("chat-" + id).toStdString()},
                                {"lifeCycleStatus", "ready"},
                                {"privacyStatus", "unlisted"},
                                {"scheduledStartTime", soon.toStdString()}});
        rig.youtubeApi.setBroadcasts(list);
    }

    // Mirrors what the application controller publishes for YouTube.
    void publishConnection() { facade.setConnection(rig.youtube().connection()); }

    QList<LumoraOverlay *> dialogs() const { return LumoraOverlay::openOverlays(const_cast<QWidget *>(&window)); }

    QWidget window;
    YouTubeConnectionCard *card = nullptr;
};

TEST_F(YouTubeChooserTest, OffersTheChooserOncePerSetOfBroadcasts)
{
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
    awaitTask(rig.youtubeRuntime->connect());
    ASSERT_TRUE(rig.youtube().needsBroadcastSelection());
    publishConnection();

    const ConnectionPanelContent &content = card->panel()->content();
    EXPECT_EQ(content.action.label, QStringLiteral("ui.chooseBroadcastCount"));
    EXPECT_TRUE(content.notices.isEmpty()) << "the chooser stands in for the several-broadcasts message";
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    EXPECT_TRUE(card->isDialogOpen());
    auto *route = qobject_cast<LumoraDialogRoute *>(dialogs().first());
    auto *body = route->findChild<YouTubeBroadcastDetailsContent *>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->tiles().size(), 3) << "nothing is current yet: every broadcast is selectable";

    // Closed without a choice: not offered again for the same set.
    route->close();
    ASSERT_TRUE(waitUntil([&] { return !card->isDialogOpen(); }));
    facade.notify();
    settle();
    EXPECT_TRUE(dialogs().isEmpty());

    // A new set is offered once more.
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b4")});
    awaitTask(rig.youtubeRuntime->refreshBroadcastChoices());
    publishConnection();
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    EXPECT_EQ(card->offeredSignature(), std::optional<QString>(QStringLiteral("b1|b4")));

    // The pending offer and a press of the main button open one dialog.
    card->panel()->content().action.onPressed();
    settle();
    EXPECT_EQ(dialogs().size(), 1);
}

TEST_F(YouTubeChooserTest, SelectingABroadcastThatTakesClosesTheChooser)
{
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b2")});
    rig.youtubeApi.setBroadcastState(Json{{"id", "b2"}, {"lifeCycleStatus", "ready"}, {"liveChatId", "chat-b2"}});
    awaitTask(rig.youtubeRuntime->connect());
    publishConnection();
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    // The route deletes itself once closed, perhaps before the selection's
    // task ends: it is held by a guarded pointer and its closing recorded.
    const QPointer<LumoraDialogRoute> route = qobject_cast<LumoraDialogRoute *>(dialogs().first());
    ASSERT_NE(route, nullptr);
    bool closed = false;
    QObject::connect(route.data(), &LumoraOverlay::closed, &window, [&closed] { closed = true; });
    auto *body = route->findChild<YouTubeBroadcastDetailsContent *>();

    awaitTask(body->select(QStringLiteral("b2")));

    EXPECT_EQ(rig.youtube().selectedBroadcastId(), std::optional<QString>(QStringLiteral("b2")));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(waitUntil([&] { return !card->isDialogOpen() && route.isNull(); }));
}

TEST_F(YouTubeChooserTest, OneBroadcastNeverAsksForAChoice)
{
    offerBroadcasts({QStringLiteral("b1")});
    awaitTask(rig.youtubeRuntime->connect());
    publishConnection();
    settle();
    EXPECT_FALSE(youtubeNeedsBroadcastSelection(facade));
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_NE(card->panel()->content().action.label, QStringLiteral("ui.chooseBroadcastCount"));
}

TEST_F(YouTubeChooserTest, BroadcastTileShowsLifecyclePrivacyAndItsTime)
{
    YouTubeLiveBroadcast scheduled;
    scheduled.id = QStringLiteral("b9");
    scheduled.title = QStringLiteral("Friday stream");
    scheduled.lifeCycleStatus = QStringLiteral("complete");
    scheduled.privacyStatus = QStringLiteral("public");
    scheduled.actualStartTime = clock.now();
    scheduled.scheduledStartTime = clock.now() + std::chrono::hours(1);
    EXPECT_EQ(youtubeLifecycleLabel(context, scheduled.lifeCycleStatus).text, QStringLiteral("complete"));
    EXPECT_EQ(youtubeLifecycleLabel(context, scheduled.lifeCycleStatus).tone, LumoraChipTone::neutral);
    EXPECT_EQ(youtubeLifecycleLabel(context, QStringLiteral("testStarting")).tone, LumoraChipTone::success);
    EXPECT_TRUE(youtubeBroadcastTimeLine(context, scheduled)->startsWith(QStringLiteral("ui.scheduled_1cd1bd: ")));

    YouTubeBroadcastOptionTile tile(context, scheduled, false, false, [] {});
    QStringList pills;
    for (LumoraChip *chip : tile.findChildren<LumoraChip *>())
        pills << chip->label();
    EXPECT_TRUE(pills.contains(QStringLiteral("Public")));
    EXPECT_TRUE(pills.contains(QStringLiteral("complete")));

    YouTubeLiveBroadcast created;
    created.publishedAt = clock.now();
    EXPECT_TRUE(youtubeBroadcastTimeLine(context, created)->startsWith(QStringLiteral("ui.created_accf40: ")));
}

} // namespace
