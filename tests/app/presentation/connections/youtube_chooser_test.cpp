/*
 * Drives the YouTube card and its broadcast chooser through a real connector that talks to a fake
 * YouTube API. A test puts broadcasts into the fake, lets the connector fetch them with connect()
 * or refreshBroadcastChoices(), and then calls publishConnection() so that the facade, and through
 * it the card, learns the result. The chooser opens on its own some time later, so the tests wait
 * for it instead of expecting it at once. One fixture shows raw text keys, the other real
 * translations whose language can change.
 */
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "app/presentation/connections/youtube_broadcast_details_dialog.h"
#include "app/presentation/connections/youtube_connection_card.h"
#include "connections_fixture.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/lumora_localization.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The YouTube card's own chooser, against the real connector: two
// broadcasts it can listen to and no choice yet.
class YouTubeChooserTest : public ConnectionsUiTest {
protected:
    // Without a translator the texts show as their keys, which is why the tests compare with
    // strings such as "ui.chooseBroadcastCount". The card is a child of window, which deletes it,
    // and the account is linked last, when the card already exists to follow the change.
    explicit YouTubeChooserTest(const Translator *texts = nullptr) : ConnectionsUiTest(texts)
    {
        window.resize(1000, 760);
        card = new YouTubeConnectionCard(context, facade, &window);
        card->setGeometry(0, 0, 360, 214);
        window.show();
        link(StreamPlatform::youtube);
    }

    // The first id becomes a live broadcast that starts now, and the others become upcoming ones
    // two hours ahead: b1, b2, b3 gives one live and two scheduled. The list must not be empty,
    // since first() is read without a check. Nothing reaches the card until the connector has
    // fetched the list and publishConnection() has run.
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

    // openOverlays() takes a pointer to a non-const widget, while a const method sees window as
    // const; the cast bridges the two.
    QList<LumoraOverlay *> dialogs() const { return LumoraOverlay::openOverlays(const_cast<QWidget *>(&window)); }

    QWidget window;
    YouTubeConnectionCard *card = nullptr;
};

// A base class for the same reason as its place in the list: YouTubeChooserTest receives the
// address of localization in its constructor, so localization has to be built before it. The
// directory comes first because localization is given its path.
struct ChooserTexts {
    ChooserTexts() { localization.initialize(); }
    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("en")};
};

// The chooser with the program's own texts, whose language changes live.
class YouTubeChooserLanguageTest : protected ChooserTexts, public YouTubeChooserTest {
protected:
    YouTubeChooserLanguageTest() : YouTubeChooserTest(&localization) {}
};

TEST_F(YouTubeChooserTest, OffersTheChooserOncePerSetOfBroadcasts)
{
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
    awaitTask(rig.youtubeRuntime->connect());
    ASSERT_TRUE(rig.youtube().needsBroadcastSelection());
    publishConnection();

    // A reference into the panel, read straight away while the content is the one just published.
    // Further down the test calls content() again instead of reusing it.
    const ConnectionPanelContent &content = card->panel()->content();
    EXPECT_EQ(content.action.label, QStringLiteral("ui.chooseBroadcastCount"));
    EXPECT_TRUE(content.notices.isEmpty()) << "the chooser stands in for the several-broadcasts message";
    // The card opens the dialog by itself after the state arrives, so its appearance is awaited.
    // The test presses nothing up to here.
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    EXPECT_TRUE(card->isDialogOpen());
    auto *route = qobject_cast<LumoraDialogRoute *>(dialogs().first());
    auto *body = route->findChild<YouTubeBroadcastDetailsContent *>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->tiles().size(), 3) << "nothing is current yet: every broadcast is selectable";

    // Closed without a choice: not offered again for the same set.
    route->close();
    ASSERT_TRUE(waitUntil([&] { return !card->isDialogOpen(); }));
    // Announces a change although the broadcasts are the same, which gives the card a reason to
    // look at the state again and a chance to reopen the dialog wrongly.
    facade.notify();
    settle();
    EXPECT_TRUE(dialogs().isEmpty());

    // A new set is offered once more.
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b4")});
    awaitTask(rig.youtubeRuntime->refreshBroadcastChoices());
    publishConnection();
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    // The signature is the ids joined by a bar, which is how the card can tell a set it has
    // offered from a new one.
    EXPECT_EQ(card->offeredSignature(), std::optional<QString>(QStringLiteral("b1|b4")));

    // The pending offer and a press of the main button open one dialog.
    card->panel()->content().action.onPressed();
    settle();
    EXPECT_EQ(dialogs().size(), 1);
}

TEST_F(YouTubeChooserTest, SelectingABroadcastThatTakesClosesTheChooser)
{
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b2")});
    // Prepares the fake's state for b2, ready and with a chat, so that the selection further down
    // can succeed. It is set before connect() so that it is in place whenever the connector asks.
    rig.youtubeApi.setBroadcastState(Json{{"id", "b2"}, {"lifeCycleStatus", "ready"}, {"liveChatId", "chat-b2"}});
    awaitTask(rig.youtubeRuntime->connect());
    publishConnection();
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    // The route deletes itself once closed, perhaps before the selection's
    // task ends: it is held by a guarded pointer and its closing recorded.
    const QPointer<LumoraDialogRoute> route = qobject_cast<LumoraDialogRoute *>(dialogs().first());
    ASSERT_NE(route, nullptr);
    bool closed = false;
    // The flag is needed because the route may be gone when the selection returns, and then it
    // could not be asked whether it closed. The wait at the end sees the route deleted while the
    // flag is still in scope.
    QObject::connect(route.data(), &LumoraOverlay::closed, &window, [&closed] { closed = true; });
    auto *body = route->findChild<YouTubeBroadcastDetailsContent *>();

    // Runs the selection to its end. The body belongs to the route and may be deleted on the way,
    // so it is not touched after this line.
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
    // Checks the rule at its source, then its two visible effects: no dialog, and a main button
    // that does not offer a choice.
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
    // Both an actual and a scheduled start are set, and the time line is still expected to begin
    // with the scheduled label for this status.
    scheduled.actualStartTime = clock.now();
    scheduled.scheduledStartTime = clock.now() + std::chrono::hours(1);
    // "complete" comes back unchanged as the label with the neutral tone, whereas "testStarting"
    // gets the success tone.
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

    // Has neither a status nor a start time, so the publishing time is what remains and the line
    // falls back to the created label.
    YouTubeLiveBroadcast created;
    created.publishedAt = clock.now();
    EXPECT_TRUE(youtubeBroadcastTimeLine(context, created)->startsWith(QStringLiteral("ui.created_accf40: ")));
}

// After the streamer switched the program to Russian, the chooser that
// opens by itself gives each broadcast's date and time in Russian, whatever
// the system's language.
TEST_F(YouTubeChooserLanguageTest, TheBroadcastTimeReadsInTheChosenLanguage)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    offerBroadcasts({QStringLiteral("b1"), QStringLiteral("b2")});
    awaitTask(rig.youtubeRuntime->connect());
    publishConnection();
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    auto *body = dialogs().first()->findChild<YouTubeBroadcastDetailsContent *>();
    ASSERT_NE(body, nullptr);
    // Both broadcasts must be listed, or the loop below would leave one of the two time labels
    // unchecked.
    ASSERT_EQ(body->tiles().size(), 2);
    // b2 is scheduled two hours from now, b1 started now.
    const QDate scheduled = QDateTime::fromMSecsSinceEpoch((clock.now() + std::chrono::hours(2)).millis()).date();
    const QDate started = QDateTime::fromMSecsSinceEpoch(clock.now().millis()).date();
    for (YouTubeBroadcastOptionTile *tile : body->tiles()) {
        SCOPED_TRACE(tile->broadcastId().toStdString());
        auto *time = tile->findChild<LumoraText *>(QStringLiteral("time"));
        ASSERT_NE(time, nullptr);
        const bool isScheduled = tile->broadcastId() == QStringLiteral("b2");
        const QDate date = isScheduled ? scheduled : started;
        const QString label = localization.text(isScheduled ? QStringLiteral("ui.scheduled_1cd1bd")
                                                            : QStringLiteral("ui.started_faa9e7"));
        EXPECT_TRUE(time->text().startsWith(label + QStringLiteral(": "))) << time->text().toStdString();
        // Takes the month names from Qt's own locale data. Russian uses Cyrillic and English Latin
        // letters, so the check that the English name is absent cannot trip over the Russian one.
        const QString russianMonth = QLocale(QLocale::Russian).monthName(date.month(), QLocale::ShortFormat);
        const QString englishMonth = QLocale(QLocale::English).monthName(date.month(), QLocale::ShortFormat);
        EXPECT_TRUE(time->text().contains(russianMonth)) << time->text().toStdString();
        EXPECT_FALSE(time->text().contains(englishMonth)) << time->text().toStdString();
        EXPECT_FALSE(time->text().contains(QStringLiteral("AM")) || time->text().contains(QStringLiteral("PM")))
            << "Russian tells the time on 24 hours: " << time->text().toStdString();
    }
}

} // namespace
