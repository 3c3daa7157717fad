/*
 * Drives a widget preview session from opening to disposal and checks the frames it sends to the
 * page, its state and its log lines. A test stores an instance, opens a session on it and reports
 * the renderer as ready; only then do fixtures, drafts and test data produce frames. The fixture
 * collects frames and log lines in shared lists, which tests clear to look at one step alone. Time
 * comes from a virtual clock, so alerts hide only when a test advances it. The last tests reach
 * the same sessions through the management controller and the studio port.
 */
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_preview_session.h"
#include "features/widgets/application/widget_preview_session_adapter.h"
#include "features/widgets/application/widget_studio_engine_extensions.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"

#include "support/failure_text.h"
#include "widget_settings_json.h"
#include "widget_test_support.h"

#include <QSignalSpy>

namespace {


// The callbacks installed by open() write into members of this fixture, so a session must not
// outlive it. Tests keep sessions in local variables, which are destroyed before the fixture is.
class WidgetPreviewSessionTest : public WidgetStoreFixture {
protected:
    // A session over the stored instance, as the facade makes one.
    std::unique_ptr<WidgetPreviewSession> open(const QString &id,
                                               std::optional<QString> page = QStringLiteral("<html></html>"))
    {
        const std::optional<WidgetInstance> instance = awaitTask(instances->findById(id));
        EXPECT_TRUE(instance.has_value());
        // The lookup uses tryResolve, so an instance of an unregistered type still gets a session
        // and can report itself as unsupported. Passing no page stands for a page that could not
        // be supplied.
        auto session = std::make_unique<WidgetPreviewSession>(
            registry.tryResolve(instance->widgetType()), *instance, *instances, nullptr,
            [this](const QString &line) { log.append(line); }, std::move(page), clock);
        // Connected before initialize() so that a frame sent during start-up would be recorded
        // too. The session is also the context object, so the connection ends with it.
        QObject::connect(session.get(), &WidgetPreviewSession::message, session.get(),
                         [this](const Json &message) { frames.append(message); });
        awaitTask(session->initialize());
        return session;
    }

    // Stores an alerts instance in which each given kind is configured and stays on screen for six
    // seconds. The timing steps of the alert test are built on that six.
    void insertAlerts(const QString &id, const QList<AlertEventKind> &kinds)
    {
        Json settings = AlertWidgetSettings().toJson();
        Json configured = Json::array();
        for (const AlertEventKind kind : kinds) {
            Json rule = AlertRuleSettings::defaultFor(kind).toJson();
            rule["durationSeconds"] = 6;
            settings["rules"][int(kind)] = rule;
            configured.push_back(toName(kind));
        }
        settings["configuredKinds"] = configured;
        insertInstance(id, QStringLiteral("alerts"), dumpJsonBytes(settings));
    }

    // Reduces the recorded frames to their type names in sending order, so one comparison covers
    // both which frames were sent and their sequence.
    QStringList types() const
    {
        QStringList names;
        for (const Json &frame : frames)
            names.append(QString::fromStdString(frame["type"].get<std::string>()));
        return names;
    }

    // Holds frames of every session opened in a test, oldest first, until the test clears it.
    QList<Json> frames;
    QStringList log;
};

} // namespace

TEST_F(WidgetPreviewSessionTest, InitializeDecidesUnsupportedErrorOrLoading)
{
    // Three ways to start: valid settings, settings the chat decoder rejects, and a widget type
    // that the registry does not know.
    insertInstance(QStringLiteral("chat"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    insertInstance(QStringLiteral("broken"), QStringLiteral("chat"), R"({"nope":1})");
    insertInstance(QStringLiteral("alien"), QStringLiteral("weather"), R"({})");
    struct Case {
        const char *id;
        bool withPage;
        WidgetPreviewState state;
        bool followsChanges;
    };
    // The same valid instance loads with a page and ends in error without one. Settings that
    // cannot be decoded and an unknown type both give unsupported instead.
    const QList<Case> cases{
        {"chat", true, WidgetPreviewState::loading, true},
        {"chat", false, WidgetPreviewState::error, false},
        // The facade fetches no page for these.
        {"broken", false, WidgetPreviewState::unsupported, false},
        {"alien", false, WidgetPreviewState::unsupported, false},
    };
    for (const Case &c : cases) {
        // The log is shared by all cases; without clearing it, the "created" line of the first
        // case would be found again in the later ones.
        log.clear();
        auto session = open(QString::fromUtf8(c.id), c.withPage ? std::optional<QString>(QStringLiteral("<html/>"))
                                                                : std::nullopt);
        EXPECT_EQ(session->state(), c.state) << c.id;
        EXPECT_EQ(log.contains(QStringLiteral("Widget preview session created.")), c.followsChanges) << c.id;
        EXPECT_EQ(session->previewSessionId().size(), 24);
        // An unsupported session never becomes ready.
        session->rendererReady();
        if (c.state == WidgetPreviewState::unsupported) {
            EXPECT_EQ(session->state(), WidgetPreviewState::unsupported);
        }
    }
}

TEST_F(WidgetPreviewSessionTest, ReadyPageGetsAPreviewWelcomeAndFixturesOnlyAfterThat)
{
    insertInstance(QStringLiteral("chat"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    auto session = open(QStringLiteral("chat"));
    // Created after open(), so it counts only the changes from here on and not those of
    // initialize().
    QSignalSpy changes(session.get(), &WidgetPreviewSession::changed);

    // Sent while the page is still loading, this fixture is dropped and not queued: once the page
    // is ready, the welcome is the only frame.
    session->sendFixture(UnifiedEventType::chatMessage);
    EXPECT_TRUE(frames.isEmpty());

    session->rendererReady();
    EXPECT_EQ(session->state(), WidgetPreviewState::ready);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(types(), QStringList{QStringLiteral("welcome")});
    EXPECT_EQ(frames[0]["mode"], "preview");
    EXPECT_EQ(frames[0]["previewSessionId"], session->previewSessionId().toStdString());
    EXPECT_EQ(frames[0]["instanceId"], "chat");

    session->sendFixture(UnifiedEventType::gift);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1]["type"], "event");
    EXPECT_EQ(frames[1]["event"]["eventType"], "gift");
    // Number 1 although it is the second call to sendFixture, so the dropped chat message did not
    // use up a number.
    EXPECT_EQ(frames[1]["event"]["eventId"], "preview-" + session->previewSessionId().toStdString() + "-1");
    EXPECT_TRUE(log.contains(QStringLiteral("Widget preview emitted synthetic gift event.")));
    // Chat has no likeBatch button, and asking for it anyway is an error, unlike a fixture sent
    // too early, which is ignored silently.
    EXPECT_EQ(failureTextOf([&] { session->sendFixture(UnifiedEventType::likeBatch); }),
              QStringLiteral("Unsupported operation: likeBatch is not supported by this widget preview."));
    // Still the single change from becoming ready; sending fixtures produces frames but no change
    // notification.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(WidgetPreviewSessionTest, SyntheticRankingsCutAtTheVisibleCountAndResetButNotReloadEmptiesThem)
{
    insertInstance(QStringLiteral("likers"), QStringLiteral("topLikers"), R"({"visibleCount":2})");
    auto session = open(QStringLiteral("likers"));
    session->rendererReady();
    // A ranking widget gets its state right after the welcome, even while nobody is ranked yet.
    ASSERT_EQ(types(), (QStringList{QStringLiteral("welcome"), QStringLiteral("widgetState")}));
    EXPECT_EQ(frames[1]["state"]["totalContributors"], 0);

    // PixelFox 25, Mia 50, LunaViewer 15, PixelFox +25 = 50: equal with Mia, but first.
    for (int i = 0; i < 4; ++i)
        session->sendFixture(UnifiedEventType::likeBatch);
    const Json state = frames.last()["state"];
    EXPECT_EQ(frames.last()["widgetType"], "topLikers");
    // The total counts all three viewers, while the entries stop at the visible count of two, so
    // LunaViewer with 15 is counted but not listed.
    EXPECT_EQ(state["totalContributors"], 3);
    ASSERT_EQ(state["entries"].size(), 2u);
    EXPECT_EQ(state["entries"][0]["displayName"], "PixelFox");
    EXPECT_EQ(state["entries"][0]["totalLikes"], 50);
    EXPECT_EQ(state["entries"][0]["rank"], 1);
    EXPECT_EQ(state["entries"][0]["entryId"].get<std::string>().size(), 22u);
    EXPECT_EQ(state["entries"][1]["displayName"], "Mia");

    // A settings draft re-sends the ranking under the new count.
    session->updateDraftSettings(std::make_shared<TopLikersWidgetSettings>(3));
    EXPECT_EQ(types().mid(types().size() - 2), (QStringList{QStringLiteral("settingsUpdate"), QStringLiteral("widgetState")}));
    EXPECT_EQ(frames.last()["state"]["entries"].size(), 3u);

    frames.clear();
    // Reloading restarts the page only. The session waits for rendererReady() again and then sends
    // the ranking it kept, with all three contributors.
    session->reload();
    EXPECT_EQ(session->state(), WidgetPreviewState::loading);
    EXPECT_EQ(session->reloadGeneration(), 1);
    session->rendererReady();
    EXPECT_EQ(frames.last()["state"]["totalContributors"], 3);

    frames.clear();
    // Unlike a reload, a reset empties the ranking and sends the welcome at once, without waiting
    // for another rendererReady(). The reset frame has to come first so that the page clears
    // before it is greeted anew.
    session->reset();
    ASSERT_EQ(types(), (QStringList{QStringLiteral("reset"), QStringLiteral("welcome"), QStringLiteral("widgetState")}));
    EXPECT_EQ(frames[0]["previewSessionId"], session->previewSessionId().toStdString());
    EXPECT_EQ(frames[2]["state"]["totalContributors"], 0);
    EXPECT_TRUE(frames[2]["state"]["entries"].empty());
}

TEST_F(WidgetPreviewSessionTest, DonatorGiftsAddUpPerSampleViewer)
{
    insertInstance(QStringLiteral("donors"), QStringLiteral("topDonators"), R"({"visibleCount":5})");
    auto session = open(QStringLiteral("donors"));
    session->rendererReady();
    // Four gifts over three viewers, so the first viewer gives twice and the fourth gift adds to
    // an existing entry.
    for (int i = 0; i < 4; ++i)
        session->sendFixture(UnifiedEventType::gift);
    const Json state = frames.last()["state"];
    EXPECT_EQ(state["totalContributors"], 3);
    // StreamerFan 25 + 25 ties with PixelFox's 50 and came first; Mia has 10.
    EXPECT_EQ(state["entries"][0]["displayName"], "StreamerFan");
    EXPECT_EQ(state["entries"][0]["totalCoins"], 50);
    EXPECT_EQ(state["entries"][1]["displayName"], "PixelFox");
    EXPECT_EQ(state["entries"][2]["totalCoins"], 10);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget preview updated synthetic Top Donators state.")));
}

TEST_F(WidgetPreviewSessionTest, AlertFixturesReplaceTheAlertOnScreenAndHideOnTheClock)
{
    // Only these two kinds are configured; kickFollow is left out on purpose for the first check.
    insertAlerts(QStringLiteral("alerts"), {AlertEventKind::twitchFollow, AlertEventKind::tiktokGift});
    auto session = open(QStringLiteral("alerts"));
    session->rendererReady();
    frames.clear();

    awaitTask(session->sendAlertFixture(AlertEventKind::kickFollow)); // not configured
    EXPECT_TRUE(frames.isEmpty());

    awaitTask(session->sendAlertFixture(AlertEventKind::twitchFollow));
    ASSERT_EQ(types(), QStringList{QStringLiteral("alertShow")});
    const std::string first = frames[0]["alert"]["alertId"].get<std::string>();
    EXPECT_EQ(frames[0]["alert"]["text"], "Sam followed on Twitch");
    // Halfway through the first alert's six seconds, so its hide is still pending when the next
    // alert arrives.
    clock.advance(std::chrono::seconds(3));
    awaitTask(session->sendAlertFixture(AlertEventKind::tiktokGift));
    ASSERT_EQ(types(), (QStringList{QStringLiteral("alertShow"), QStringLiteral("alertHide"), QStringLiteral("alertShow")}));
    // The hide carries the id of the alert being replaced and precedes the new show, so the page
    // never has to hold two alerts.
    EXPECT_EQ(frames[1]["alertId"], first);
    const std::string second = frames[2]["alert"]["alertId"].get<std::string>();

    // The first alert's timer is gone: nothing at its six seconds.
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(frames.size(), 3);
    // The second alert was shown at second 3 and lasts six, so its hide is due at second 9, which
    // this step reaches.
    clock.advance(std::chrono::seconds(3));
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[3]["type"], "alertHide");
    EXPECT_EQ(frames[3]["alertId"], second);

    // Closing stops a pending hide.
    awaitTask(session->sendAlertFixture(AlertEventKind::twitchFollow));
    awaitTask(session->close());
    clock.advance(std::chrono::seconds(10));
    // Four frames from before plus the show of the last alert. Ten seconds is well past its six,
    // yet no hide follows, and close() itself sends none.
    EXPECT_EQ(frames.size(), 5);
}

TEST_F(WidgetPreviewSessionTest, DraftsAreNormalizedAndStoredChangesReplaceThem)
{
    insertInstance(QStringLiteral("ticker"), QStringLiteral("ticker"), R"({"text":"stored"})");
    auto session = open(QStringLiteral("ticker"));
    session->rendererReady();
    frames.clear();

    // A draft reaches the page at once but is not written to the store, which still holds
    // "stored".
    session->updateDraftSettings(std::make_shared<TickerWidgetSettings>(QStringLiteral("draft")));
    ASSERT_EQ(types(), QStringList{QStringLiteral("settingsUpdate")});
    EXPECT_EQ(frames[0]["settings"]["text"], "draft");

    const WidgetThemeConfig night(QStringLiteral("lumora.night"), 1, {{QStringLiteral("--lm-accent"), QStringLiteral("#fff")}});
    session->updateDraftTheme(night);
    EXPECT_EQ(frames.last()["type"], "themeUpdate");
    EXPECT_EQ(frames.last()["theme"]["themeId"], "lumora.night");
    // The refused theme leaves no trace: the accepted one stays in effect and no frame is sent, so
    // the count below remains at two.
    EXPECT_EQ(failureTextOf([&] { session->updateDraftTheme(WidgetThemeConfig(QStringLiteral("future"), 2)); }),
              QStringLiteral("Bad state: Preview theme is incompatible with this widget."));
    EXPECT_EQ(session->effectiveTheme().themeId(), QStringLiteral("lumora.night"));
    EXPECT_EQ(frames.size(), 2);

    // The streamer saved other settings: the draft goes, the stored ones show.
    QSignalSpy changes(session.get(), &WidgetPreviewSession::changed);
    // Goes through the store and not the session, so the session has to notice the change by
    // itself.
    awaitTask(instances->updateSettings(QStringLiteral("ticker"), std::make_shared<TickerWidgetSettings>(QStringLiteral("saved"))));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(session->draftSettings());
    EXPECT_EQ(frames.last()["type"], "settingsUpdate");
    EXPECT_EQ(frames.last()["settings"]["text"], "saved");
    // Only the settings draft gives way to the saved settings; the theme draft is independent and
    // survives.
    EXPECT_TRUE(session->draftTheme().has_value());

    // A change of another instance is none of its business.
    insertInstance(QStringLiteral("other"), QStringLiteral("ticker"), R"({"text":"x"})");
    awaitTask(instances->rename(QStringLiteral("other"), QStringLiteral("Other")));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(WidgetPreviewSessionTest, TestDataFollowsResetAndTheSwitch)
{
    insertInstance(QStringLiteral("chat"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    auto session = open(QStringLiteral("chat"));
    // Switched on before the page is ready, so the samples must wait and follow the welcome; sent
    // earlier, they would be lost like any early fixture.
    session->setTestDataEnabled(true);
    session->rendererReady();
    EXPECT_EQ(types().first(), QStringLiteral("welcome"));
    EXPECT_EQ(types().count(QStringLiteral("event")), 10);

    frames.clear();
    // Leaving test data clears the page and greets it again, with no sample events after the
    // welcome.
    session->useLiveData();
    EXPECT_FALSE(session->testDataEnabled());
    EXPECT_EQ(types(), (QStringList{QStringLiteral("reset"), QStringLiteral("welcome")}));

    frames.clear();
    awaitTask(session->loadTestData());
    // The first two frames are the reset and the welcome, which is why the first sample is read
    // from index 2 below.
    ASSERT_EQ(types().mid(0, 2), (QStringList{QStringLiteral("reset"), QStringLiteral("welcome")}));
    EXPECT_EQ(types().count(QStringLiteral("event")), 10);
    // A fresh sample set each time: the event ids start again for the tag.
    EXPECT_EQ(frames[2]["event"]["eventId"], "preview-runtime-test-chat-1");
}

TEST_F(WidgetPreviewSessionTest, DeletionTurnsTheSessionToErrorAndCloseEndsTheStream)
{
    insertInstance(QStringLiteral("chat"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    auto session = open(QStringLiteral("chat"));
    session->rendererReady();
    QSignalSpy finished(session.get(), &WidgetPreviewSession::messagesFinished);
    // The session follows the store, so removing its instance moves it to error without a call on
    // the session.
    awaitTask(instances->remove(QStringLiteral("chat")));
    EXPECT_EQ(session->state(), WidgetPreviewState::error);

    awaitTask(session->close());
    // Closing twice is allowed, and the second call does nothing: the stream finishes once and the
    // disposal is logged once.
    awaitTask(session->close());
    EXPECT_EQ(session->state(), WidgetPreviewState::disposed);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(session->messagesOpen());
    EXPECT_EQ(log.count(QStringLiteral("Widget preview session disposed.")), 1);
    const qsizetype before = frames.size();
    // After disposal both calls are ignored. They neither send frames nor bring the session back
    // to life.
    session->rendererReady();
    session->reset();
    EXPECT_EQ(frames.size(), before);
}

TEST_F(WidgetPreviewSessionTest, TheFacadeMakesSessionsAndRefusesUnknownInstances)
{
    insertInstance(QStringLiteral("broken"), QStringLiteral("chat"), R"({"nope":1})");
    // The collaborators are plain pointers to objects the fixture owns, so the controller must be
    // gone before the fixture is torn down.
    WidgetManagementCollaborators collaborators;
    collaborators.instances = instances.get();
    collaborators.registry = &registry;
    collaborators.mediaLibrary = mediaLibrary.get();
    collaborators.clock = &clock;
    WidgetManagementController management(collaborators);
    awaitTask(management.initialize());

    // An instance that exists but cannot be decoded still yields a session, without a page, which
    // can show that it is unsupported. Only an id that is not stored makes the call fail.
    const std::unique_ptr<WidgetPreviewSession> session = awaitTask(management.createPreviewSession(QStringLiteral("broken")));
    EXPECT_EQ(session->state(), WidgetPreviewState::unsupported);
    EXPECT_FALSE(session->rendererPage().has_value());
    EXPECT_EQ(failureTextOf([&] { awaitTask(management.createPreviewSession(QStringLiteral("missing"))); }),
              QStringLiteral("Bad state: Widget instance not found."));
    awaitTask(session->close());
}

// The studio sees the engine's session through its port: states, frames,
// fixtures and notifications pass through unchanged.
TEST_F(WidgetPreviewSessionTest, TheStudioPortCarriesTheEngineSession)
{
    insertInstance(QStringLiteral("chat"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    // The adapter takes over the session, which open() has already initialized, so the port starts
    // in the loading state. Frames go to the list filled through the port as well as to the
    // fixture's own.
    WidgetPreviewSessionAdapter port(open(QStringLiteral("chat")));
    QList<Json> seen;
    QObject::connect(&port, &WidgetPreviewSessionPort::message, &port, [&](const Json &frame) { seen.append(frame); });
    QSignalSpy changes(&port, &WidgetPreviewSessionPort::changed);

    EXPECT_EQ(port.state(), WidgetPreviewSessionPort::State::loading);
    ASSERT_FALSE(port.fixtures().isEmpty());
    // Compares with the wrapped session instead of a fixed text, so the check is about passing the
    // fixtures on and not about their wording.
    EXPECT_EQ(port.fixtures().first().labelKey, port.session().fixtures().first().labelKey);
    port.rendererReady();
    EXPECT_EQ(port.state(), WidgetPreviewSessionPort::State::ready);
    EXPECT_EQ(changes.count(), 1);
    port.sendFixture(UnifiedEventType::gift);
    // One welcome from becoming ready and one gift event, in the order the session sent them.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0]["type"], "welcome");
    EXPECT_EQ(seen[1]["event"]["eventType"], "gift");
    awaitTask(port.close());
    EXPECT_EQ(port.state(), WidgetPreviewSessionPort::State::disposed);

    WidgetManagementCollaborators collaborators;
    collaborators.instances = instances.get();
    collaborators.registry = &registry;
    collaborators.mediaLibrary = mediaLibrary.get();
    collaborators.clock = &clock;
    WidgetManagementController management(collaborators);
    awaitTask(management.initialize());
    // The second half takes the studio's own route: the extensions are built on a controller and
    // hand out a session as a port, so the caller never handles the engine's type.
    const ManagedWidgetStudioFacade::Extensions engine = widgetStudioEngineExtensions(management);
    const std::shared_ptr<WidgetPreviewSessionPort> opened = awaitTask(engine.createPreviewSession(QStringLiteral("chat")));
    EXPECT_NE(opened->state(), WidgetPreviewSessionPort::State::disposed);
    awaitTask(opened->close());
    // The controller's error comes through the extension with its text unchanged.
    EXPECT_EQ(failureTextOf([&] { awaitTask(engine.createPreviewSession(QStringLiteral("missing"))); }),
              QStringLiteral("Bad state: Widget instance not found."));
}
