/*
 * Tests SpotifySongRequestController against a fake HTTP service, a fake desktop program and a
 * virtual clock, from queueing a request to starting, verifying, polling and ending it. A test
 * scripts the fakes, links the account, queues a request and starts it, then compares the
 * request's status with the number of calls each fake received. Time passes only through advance()
 * and drive(), which let replies finish between small steps, so delays can be checked to within
 * one step. Derived fixtures add the setup for a sleeping device and for a running playback poll.
 * Parameterised suites cover the queue rules, replaced tracks and volume values.
 */
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

#include "support/await_task.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_spotify_service.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> spotifyTestToken(bool) { co_return QStringLiteral("token"); }

// A valid 22-character track id made from a number.
QString trackId(int n) { return QStringLiteral("%1").arg(n, 22, 10, QLatin1Char('0')); }

// A name left out is a null string and is replaced by the user id, while an empty but non-null
// name is kept as given. The platform is fixed to Twitch, which is why stored requests in these
// tests use keys such as "twitch:ann" to mean the same viewer.
UnifiedEvent chatFrom(const QString &userId, const QString &name = QString())
{
    return UnifiedEvent(QStringLiteral("e-") + userId, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
                        std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(StreamPlatform::twitch, userId, name.isNull() ? userId : name),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("!play song")), EventPolicyDecision());
}

// The default track number 1 is the track that the rule tests let the search return, so a stored
// request counts as a duplicate unless another number is passed. The number also shifts the time:
// track 6 is stamped at 1006 microseconds, after track 5 at 1005.
SpotifySongRequest storedRequest(const QString &id, SpotifySongRequestStatus status, const QString &userKey,
                                 std::optional<qint64> durationMs = 200000, int track = 1)
{
    SpotifyPrototypeTrack spotifyTrack = SpotifyPrototypeTrack::fromJson(FakeSpotifyService::track(trackId(track), durationMs));
    SpotifySongRequester requester;
    requester.userKey = userKey;
    return SpotifySongRequest(id, spotifyTrack, requester, UtcTime::fromMicros(1000 + track), status);
}

class SpotifyControllerTest : public testing::Test {
protected:
    SpotifyControllerTest() { build(); }
    // dispose() has to accept a repeated call, because a test may already have disposed the
    // controller. Settling afterwards lets its last calls end before the members they use are
    // destroyed.
    ~SpotifyControllerTest() override
    {
        controller->dispose();
        settle();
    }

    // Replaces the controller that the constructor made, so a test can start from its own history
    // and settings. The old one is disposed first, since it still exists while the new one is
    // being built on the same API client, desktop and folder. Calls such as link() have to follow,
    // as the new controller starts from the given state.
    void build(QList<SpotifySongRequest> history = {}, SpotifyRequestSettings settings = {})
    {
        if (controller)
            controller->dispose();
        controller = std::make_unique<SpotifySongRequestController>(
            api, desktop, SpotifyRequestStoredState{std::move(settings), std::move(history)},
            SpotifyRequestStore(folder.path()), clock);
    }

    // Runs the event loop until no API call is in flight and every
    // continuation that followed has run.
    void settle()
    {
        for (int round = 0; round < 200; ++round) {
            ASSERT_TRUE(waitUntil([&] { return api.callsInFlight() == 0; }, 20000));
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            // A continuation may have sent the next request during the turns above; then the wait
            // starts over, up to 200 rounds.
            if (api.callsInFlight() == 0)
                return;
        }
    }

    // Moves the virtual clock in small steps, letting each call finish.
    void advance(Clock::Duration by)
    {
        // The last step is shortened so that the clock moves by exactly the requested time: 120 ms
        // becomes 50, 50 and 20. Tests that check just before and just after a delay depend on
        // that.
        const Clock::Duration step = std::chrono::milliseconds(50);
        for (Clock::Duration passed{0}; passed < by; passed += step) {
            clock.advance(std::min(step, by - passed));
            settle();
        }
    }

    // Runs a task to its end while the virtual clock moves on.
    template <typename T>
    T drive(QCoro::Task<T> task, Clock::Duration limit = std::chrono::seconds(60))
    {
        // The three results are shared with the runner instead of living on this stack, so they
        // stay valid if the task is still unfinished when the limit ends this function. For the
        // same reason the runner takes them as parameters, which are copied into its coroutine
        // frame, and captures nothing.
        auto done = std::make_shared<bool>(false);
        auto result = std::make_shared<std::optional<T>>();
        auto failure = std::make_shared<std::exception_ptr>();
        auto runner = [](QCoro::Task<T> work, std::shared_ptr<bool> finished, std::shared_ptr<std::optional<T>> into,
                         std::shared_ptr<std::exception_ptr> error) -> QCoro::Task<void> {
            try {
                // An exception is kept and not let out here, so that the flag below is set in both
                // outcomes and the loop ends at once instead of running to the limit.
                into->emplace(co_await std::move(work));
            } catch (...) {
                *error = std::current_exception();
            }
            *finished = true;
        };
        QCoro::Task<void> running = runner(std::move(task), done, result, failure);
        settle();
        // The limit counts virtual time, so the default of 60 s means at most 1200 steps of 50 ms.
        // A task that needs no timer is already done after the settle() above and leaves the clock
        // where it was.
        for (Clock::Duration passed{0}; !*done && passed < limit; passed += std::chrono::milliseconds(50)) {
            clock.advance(std::chrono::milliseconds(50));
            settle();
        }
        EXPECT_TRUE(*done) << "the task did not end within the limit";
        if (*failure)
            std::rethrow_exception(*failure);
        // Reached without a value only after a timeout, which has been recorded as a failure
        // above; the caller then gets a default value, so T must be default constructible.
        return result->value_or(T{});
    }
    // drive() stores its result in std::optional<T>, which cannot hold void, so the task is
    // wrapped in one that returns true. The lambda captures nothing and takes the task as a
    // parameter, which keeps it alive inside the coroutine frame.
    void driveVoid(QCoro::Task<void> task, Clock::Duration limit = std::chrono::seconds(60))
    {
        drive<bool>([](QCoro::Task<void> work) -> QCoro::Task<bool> {
            co_await std::move(work);
            co_return true;
        }(std::move(task)), limit);
    }

    void link()
    {
        driveVoid(controller->refreshStatus());
        ASSERT_TRUE(controller->isLinked());
    }

    // The track comes from service.searchTrack, so a test that needs a second request beside an
    // active one changes that first or meets the duplicate rule. On refusal the failure is
    // recorded and a default request is returned, so the test goes on with it.
    SpotifySongRequest queueSearch(const QString &user = QStringLiteral("ann"))
    {
        const std::optional<SpotifySongRequest> queued =
            drive(controller->enqueueSearch(chatFrom(user), QStringLiteral("some song")));
        EXPECT_TRUE(queued.has_value());
        return queued.value_or(SpotifySongRequest());
    }

    // An id that is not in the list also reads as revoked, so a check for that status alone does
    // not prove that the request exists.
    SpotifySongRequestStatus statusOf(const QString &id) const
    {
        for (const SpotifySongRequest &request : controller->requests()) {
            if (request.id() == id)
                return request.status();
        }
        return SpotifySongRequestStatus::revoked;
    }

    // The service is declared before the API client because baseUrl() is read in the client's
    // initializer, and the controller comes last so that it is destroyed before what it refers to.
    QTemporaryDir folder;
    VirtualClock clock;
    FakeSpotifyService service;
    SpotifyPrototypeApi api{spotifyTestToken, service.baseUrl(), clock};
    FakeSpotifyDesktopControl desktop;
    std::unique_ptr<SpotifySongRequestController> controller;
};

// --- Chat search requests --------------------------------------------------------------

struct SearchRuleCase {
    // The defaults describe a request that is accepted, so each case names just what differs.
    // Designated initializers have to follow the order of these fields, so moving a field means
    // changing the cases too.
    const char *name;
    int queueLimit = 25;
    int perViewerLimit = 2;
    bool allowExplicit = false;
    bool allowDuplicates = false;
    int maxTrackMinutes = 10;
    // The search answer: a track of that duration (none: unknown), explicit or not, with or without id.
    std::optional<qint64> durationMs = 200000;
    bool explicitTrack = false;
    bool withId = true;
    QList<SpotifySongRequest> history{};
    bool queued = true;
    // Tells the two kinds of refusal apart: 0 means the request was turned down before Spotify was
    // asked, 1 means that the found track broke a rule.
    int searches = 1;
};

void PrintTo(const SearchRuleCase &rule, std::ostream *out) { *out << rule.name; }

class SpotifySearchRules : public SpotifyControllerTest, public testing::WithParamInterface<SearchRuleCase> {};

TEST_P(SpotifySearchRules, QueueOnlyWhatTheRulesAllow)
{
    const SearchRuleCase &rule = GetParam();
    SpotifyRequestSettings::Changes changes;
    changes.queueLimit = rule.queueLimit;
    changes.perViewerLimit = rule.perViewerLimit;
    changes.allowExplicit = rule.allowExplicit;
    changes.allowDuplicates = rule.allowDuplicates;
    changes.maxTrackMinutes = rule.maxTrackMinutes;
    build(rule.history, SpotifyRequestSettings().copyWith(changes));
    link();
    service.searchTrack = FakeSpotifyService::track(trackId(1), rule.durationMs, rule.explicitTrack);
    if (!rule.withId)
        service.searchTrack["id"] = nullptr;
    // Attached after linking, so that signals from the status read are not counted.
    QSignalSpy changed(controller.get(), &SpotifySongRequestController::changes);

    // The blanks around the name must be gone in the stored request, while the key is built from
    // the platform and the user id and does not depend on the name.
    const std::optional<SpotifySongRequest> queued =
        drive(controller->enqueueSearch(chatFrom(QStringLiteral("ann"), QStringLiteral("  Ann  ")), QStringLiteral("a b")));

    EXPECT_EQ(queued.has_value(), rule.queued);
    EXPECT_EQ(service.count("GET", "search"), rule.searches);
    if (rule.queued) {
        EXPECT_EQ(queued->requester().displayName, QStringLiteral("Ann"));
        EXPECT_EQ(queued->requester().userKey, QStringLiteral("twitch:ann"));
        EXPECT_EQ(queued->status(), SpotifySongRequestStatus::queued);
        EXPECT_EQ(controller->requests().last().id(), queued->id());
        EXPECT_EQ(changed.count(), 1);
    } else {
        // A refusal changes nothing and tells nobody.
        EXPECT_EQ(controller->requests().size(), rule.history.size());
        EXPECT_EQ(changed.count(), 0);
    }
}

// The two "full" cases store tracks 6 and 5, not the searched track 1, so a duplicate cannot be
// the cause of the refusal. The length limit is inclusive: 3 minutes are 180000 ms, which passes,
// and 180001 is refused. A track of unknown length passes even a limit of one minute, and a played
// request or a result without id does not count as a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotifySearchRules,
    testing::Values(
        SearchRuleCase{.name = "plain_track"},
        SearchRuleCase{.name = "queue_full_no_search",
                       .queueLimit = 1,
                       .history = {storedRequest("a", SpotifySongRequestStatus::queued, "twitch:bob", 1000, 6)},
                       .queued = false,
                       .searches = 0},
        SearchRuleCase{.name = "viewer_full_no_search",
                       .perViewerLimit = 1,
                       .history = {storedRequest("a", SpotifySongRequestStatus::queued, "twitch:ann", 1000, 5)},
                       .queued = false,
                       .searches = 0},
        SearchRuleCase{.name = "explicit_refused", .explicitTrack = true, .queued = false},
        SearchRuleCase{.name = "explicit_allowed", .allowExplicit = true, .explicitTrack = true},
        SearchRuleCase{.name = "exactly_the_limit", .maxTrackMinutes = 3, .durationMs = 180000},
        SearchRuleCase{.name = "one_ms_too_long", .maxTrackMinutes = 3, .durationMs = 180001, .queued = false},
        SearchRuleCase{.name = "unknown_length", .maxTrackMinutes = 1, .durationMs = std::nullopt},
        SearchRuleCase{.name = "duplicate_of_queued",
                       .history = {storedRequest("a", SpotifySongRequestStatus::queued, "twitch:bob")},
                       .queued = false},
        SearchRuleCase{.name = "duplicate_allowed",
                       .allowDuplicates = true,
                       .history = {storedRequest("a", SpotifySongRequestStatus::playing, "twitch:bob")}},
        SearchRuleCase{.name = "ended_is_no_duplicate",
                       .history = {storedRequest("a", SpotifySongRequestStatus::played, "twitch:bob")}},
        SearchRuleCase{.name = "no_id_is_no_duplicate",
                       .withId = false,
                       .history = {storedRequest("a", SpotifySongRequestStatus::queued, "twitch:bob")}}));

TEST_F(SpotifyControllerTest, SearchNeedsALinkedAccountAndShowsASearchFailure)
{
    EXPECT_FALSE(drive(controller->enqueueSearch(chatFrom(QStringLiteral("ann")), QStringLiteral("x"))).has_value());
    EXPECT_EQ(service.count("GET", "search"), 0);

    link();
    // Unlike a refusal by the rules, a failed search is announced: the service's message becomes
    // the device error and one change is sent, although no request was added.
    service.enqueue("GET", "search", FakeResponse::json(502, Json{{"message", "Spotify is down"}}));
    QSignalSpy changed(controller.get(), &SpotifySongRequestController::changes);
    EXPECT_FALSE(drive(controller->enqueueSearch(chatFrom(QStringLiteral("ann")), QStringLiteral("x"))).has_value());
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Spotify is down"));
    EXPECT_EQ(changed.count(), 1);
    // The next queued request clears it.
    queueSearch();
    EXPECT_FALSE(controller->spotifyDeviceError().has_value());
}

// --- Start, retry and verification ----------------------------------------------------------

TEST_F(SpotifyControllerTest, StartConfirmsThePlayingTrackAtTheFirstCheck)
{
    link();
    const SpotifySongRequest request = queueSearch();
    driveVoid(controller->startNext());

    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);
    EXPECT_EQ(service.count("POST", "play"), 1);
    // A single playback read was enough because the fake reports the requested track as playing
    // straight after the start. The desktop program is not asked to do anything in that case.
    EXPECT_EQ(service.count("GET", "playback"), 1);
    EXPECT_EQ(service.requestsTo("POST", "play").first().json()["uri"], Json(*request.track().uri));
    EXPECT_TRUE(controller->desktopSessionActive());
    EXPECT_EQ(controller->lastKnownDevice()->id, QStringLiteral("desk-1"));
    EXPECT_EQ(desktop.playCommands, 0);
    ASSERT_TRUE(controller->nowPlaying().has_value());
    EXPECT_TRUE(controller->nowPlaying()->startedAt().has_value());
}

TEST_F(SpotifyControllerTest, AFailedStartIsRepeatedOnceAfter900ms)
{
    link();
    const SpotifySongRequest request = queueSearch();
    service.enqueue("POST", "play", FakeResponse::json(500, Json{{"message", "Temporary failure"}}));
    // The task is kept instead of driven, so the clock can stop on either side of the delay. At
    // 850 ms there is still one POST, at 950 ms there are two, which places the repeat in between.
    QCoro::Task<void> start = controller->startNext();
    settle();
    EXPECT_EQ(service.count("POST", "play"), 1);
    advance(850ms);
    EXPECT_EQ(service.count("POST", "play"), 1);
    advance(100ms);
    EXPECT_EQ(service.count("POST", "play"), 2);
    driveVoid(std::move(start));
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);

    // Two failures in a row fail the request with the error.
    awaitTask(controller->skipManaged(QStringLiteral("Streamer")));
    service.searchTrack = FakeSpotifyService::track(trackId(2), 100000);
    const SpotifySongRequest second = queueSearch(QStringLiteral("bob"));
    service.enqueue("POST", "play", FakeResponse::json(500, Json{{"message", "First"}}));
    // Both replies are used up by one startNext(): the first attempt and its single repeat. The
    // request keeps the message of the later failure, and since neither reports a missing device,
    // the device is not marked unavailable.
    service.enqueue("POST", "play", FakeResponse::json(500, Json{{"message", "Second"}}));
    driveVoid(controller->startNext());
    EXPECT_EQ(statusOf(second.id()), SpotifySongRequestStatus::failed);
    EXPECT_EQ(controller->requests().last().error(), QStringLiteral("Second"));
    EXPECT_EQ(controller->requests().last().actionBy(), QStringLiteral("Spotify error"));
    EXPECT_FALSE(controller->spotifyDeviceUnavailable());
}

TEST_F(SpotifyControllerTest, ANoDeviceStartIsNotRepeatedAndWaitsTenSecondsBeforeTheNextProbe)
{
    link();
    const SpotifySongRequest request = queueSearch();
    // This message is treated as a missing device and not as a failed start: there is no repeat
    // after 900 ms, and the request stays queued for a later try instead of failing.
    service.enqueue("POST", "play", FakeResponse::json(404, Json{{"message", "Player command failed: No active device found"}}));
    driveVoid(controller->startNext());
    EXPECT_EQ(service.count("POST", "play"), 1);
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::queued);
    EXPECT_TRUE(controller->spotifyDeviceUnavailable());
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Player command failed: No active device found"));
    // The exact comparison works because the clock is virtual and has not moved since the
    // controller set the time.
    EXPECT_EQ(controller->nextDeviceProbeAt(), clock.now() + Clock::Duration(10s));

    const int statusReads = service.count("GET", "status");
    // After 9 of the 10 seconds startNext() must send neither a status read nor a start. One
    // second is left, so the forced probe below is shown to ignore the spacing.
    advance(9s);
    driveVoid(controller->startNext());
    EXPECT_EQ(service.count("GET", "status"), statusReads);
    EXPECT_EQ(service.count("POST", "play"), 1);

    // A forced probe goes out within the spacing; after it the start runs.
    EXPECT_TRUE(drive(controller->ensureControllableDevice(true)));
    EXPECT_EQ(service.count("GET", "status"), statusReads + 1);
    driveVoid(controller->startNext());
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);
}

TEST_F(SpotifyControllerTest, ASelectedButPausedTrackGetsOneDesktopPlayThenOneWebApiStartThenFails)
{
    link();
    const SpotifySongRequest request = queueSearch();
    // The fake selects the track but leaves it paused. The controller then tries one desktop play
    // command and one more start, which with the original start makes two POSTs, and gives up
    // after ten playback reads.
    service.startsPlaying = false;
    driveVoid(controller->startNext());

    EXPECT_EQ(desktop.playCommands, 1);
    EXPECT_EQ(service.count("POST", "play"), 2);
    EXPECT_EQ(service.count("GET", "playback"), 10);
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::failed);
    EXPECT_EQ(controller->requests().last().error(),
              QStringLiteral("Spotify selected the requested track but did not start playback."));
}

TEST_F(SpotifyControllerTest, TheDesktopPlayCommandCanStartAPausedSelection)
{
    link();
    const SpotifySongRequest request = queueSearch();
    service.startsPlaying = false;
    // Imitates a desktop program that obeys: the next playback read finds the track playing. The
    // second start from the test above is then not needed, so one POST remains.
    desktop.onPlay = [&] { service.playback["playing"] = true; };
    driveVoid(controller->startNext());
    EXPECT_EQ(desktop.playCommands, 1);
    EXPECT_EQ(service.count("POST", "play"), 1);
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);
}

TEST_F(SpotifyControllerTest, WhileAnotherTrackIsCurrentTheStartIsReissuedOnceFromTheThirdCheck)
{
    link();
    queueSearch();
    const Json other = FakeSpotifyService::track(trackId(99), 100000);
    // Every start ends on the wrong track, so the request can never be confirmed. This forces the
    // controller through its whole verification.
    service.onStart = [&](const QString &) { service.setPlaying(other, true, 1000); };
    QCoro::Task<void> start = controller->startNext();
    settle();
    // The checks are 250 ms apart, so two have run after 500 ms and the third follows at 750 ms.
    // The fake still plays the other track after the reissued start, but no third POST follows in
    // the remaining seven of the ten checks.
    advance(500ms); // two checks
    EXPECT_EQ(service.count("POST", "play"), 1);
    advance(250ms); // the third
    EXPECT_EQ(service.count("POST", "play"), 2);
    driveVoid(std::move(start));
    EXPECT_EQ(service.count("POST", "play"), 2);
    EXPECT_EQ(service.count("GET", "playback"), 10);
    EXPECT_EQ(controller->requests().last().status(), SpotifySongRequestStatus::failed);
}

// --- Desktop recovery and adoption ---------------------------------------------------------

class SpotifyRecoveryTest : public SpotifyControllerTest {
protected:
    // A request played to its end through the service (a desktop session is
    // active), then the device falls asleep and the next request is queued.
    SpotifySongRequest sleepingDeviceWithNextRequest()
    {
        // The order counts: the first request needs a working device to start and leave a desktop
        // session behind, and the second is queued before the device disappears. Only then are the
        // device list and the playback emptied and the next start made to fail. Track 2 keeps the
        // new request distinct from the first.
        link();
        queueSearch();
        driveVoid(controller->startNext());
        awaitTask(controller->skipManaged(QStringLiteral("Streamer")));
        EXPECT_TRUE(controller->desktopSessionActive());
        service.searchTrack = FakeSpotifyService::track(trackId(2), 150000);
        const SpotifySongRequest next = queueSearch(QStringLiteral("bob"));
        service.status = FakeSpotifyService::linkedStatus(Json::array());
        service.playback = Json::object();
        service.enqueue("POST", "play", FakeResponse::json(404, Json{{"message", "No active device"}}));
        return next;
    }
};

TEST_F(SpotifyRecoveryTest, ASleepingDeviceIsWokenThroughTheDesktopAndThePlaybackAdopted)
{
    const SpotifySongRequest next = sleepingDeviceWithNextRequest();
    // Stands for the desktop program starting the opened track. It plays the address it was given,
    // so the adoption succeeds only if the controller opened the right request, and the 300 ms are
    // the progress expected below.
    desktop.onOpen = [&](const QString &uri) {
        Json track = service.searchTrack;
        track["uri"] = uri;
        service.setPlaying(track, true, 300);
    };
    driveVoid(controller->startNext());
    // The recovery goes on in the background after startNext() has returned, so the clock has to
    // move before the playback can be found and adopted.
    advance(2s);

    EXPECT_EQ(desktop.openedUris, QStringList{*next.track().uri});
    EXPECT_EQ(statusOf(next.id()), SpotifySongRequestStatus::playing);
    EXPECT_FALSE(controller->spotifyDeviceUnavailable());
    EXPECT_FALSE(controller->desktopRecoveryRequestId().has_value());
    EXPECT_EQ(controller->maxProgressMs(), 300);
}

TEST_F(SpotifyRecoveryTest, ARecoveryThatNeverPlaysLeavesTheRequestQueuedAndWaitsTenSeconds)
{
    const SpotifySongRequest next = sleepingDeviceWithNextRequest();
    driveVoid(controller->startNext());
    // 14 polls, 450 ms apart.
    advance(7s);
    EXPECT_EQ(desktop.openedUris.size(), 1);
    EXPECT_EQ(statusOf(next.id()), SpotifySongRequestStatus::queued);
    EXPECT_TRUE(controller->spotifyDeviceUnavailable());
    EXPECT_FALSE(controller->desktopRecoveryRequestId().has_value());
    ASSERT_TRUE(controller->nextDeviceProbeAt().has_value());
    // The wait is counted from the moment the recovery gives up. Fourteen polls of 450 ms take
    // 6300 ms, so about 700 ms of the 7 s have passed since and roughly 9.3 s of the ten remain.
    EXPECT_GT(*controller->nextDeviceProbeAt(), clock.now() + Clock::Duration(9s));

    // The automatic desktop activation waits for the spacing.
    driveVoid(controller->startNext());
    EXPECT_EQ(desktop.openedUris.size(), 1);
    // Passes the rest of the spacing, after which a new start may open the track in the desktop
    // program a second time. The request stayed queued, so it is still the one to start.
    advance(10s);
    driveVoid(controller->startNext());
    EXPECT_EQ(desktop.openedUris.size(), 2);
}

TEST_F(SpotifyControllerTest, AdoptionMakesAnExternallyStartedQueuedRequestTheManagedOne)
{
    link();
    const SpotifySongRequest request = queueSearch();
    // The adoption is started while nothing plays and has to keep looking. After one second the
    // request is still queued, and it becomes the managed one once the fake reports its track,
    // with the reported progress taken over.
    QCoro::Task<bool> adoption = controller->adoptPlaybackAfterExternalLaunch(request.id());
    advance(1s);
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::queued);
    Json track = service.searchTrack;
    service.setPlaying(track, true, 2500);
    EXPECT_TRUE(drive(std::move(adoption)));
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);
    EXPECT_TRUE(controller->desktopSessionActive());
    EXPECT_EQ(controller->maxProgressMs(), 2500);

    // An unknown request is never adopted.
    EXPECT_FALSE(drive(controller->adoptPlaybackAfterExternalLaunch(QStringLiteral("nope"))));
}

// --- Playback poll ------------------------------------------------------------------------------

class SpotifyPollTest : public SpotifyControllerTest {
protected:
    // A request of that length plays under management with the poll running.
    void playing(std::optional<qint64> durationMs)
    {
        // initialize() takes the place of link() here, as it reads the status and also starts the
        // poll. Playing the request through startNext() makes it the managed one, and its copy is
        // kept so that tests can ask for it by id after it has ended.
        service.searchTrack = FakeSpotifyService::track(trackId(7), durationMs);
        awaitTask(controller->initialize());
        settle();
        ASSERT_TRUE(controller->isLinked());
        queueSearch();
        driveVoid(controller->startNext());
        ASSERT_TRUE(controller->nowPlaying().has_value());
        managed = *controller->nowPlaying();
    }
    void playerAt(qint64 progressMs, bool isPlaying)
    {
        // Sets what the next poll will see and then moves on by one poll interval of 2 s, so one
        // call stands for one poll. It reports service.searchTrack, so that must still be the
        // managed track.
        service.setPlaying(service.searchTrack, isPlaying, progressMs);
        advance(2s);
    }
    SpotifySongRequest managed;
};

TEST_F(SpotifyPollTest, AManagedTrackStoppedNearItsEndFinishesAtTheSecondPoll)
{
    playing(200000);
    // The track stops 5 s before its end. One such poll is not enough, since it could be a short
    // pause; two in a row finish the request. The playing poll in between starts the count again,
    // so the stop after it is a first one and the request ends only at the following stop.
    playerAt(195000, false);
    EXPECT_EQ(statusOf(managed.id()), SpotifySongRequestStatus::playing);
    playerAt(195000, true); // playing again resets the count
    playerAt(195000, false);
    EXPECT_EQ(statusOf(managed.id()), SpotifySongRequestStatus::playing);
    playerAt(195000, false);
    EXPECT_EQ(statusOf(managed.id()), SpotifySongRequestStatus::played);
    EXPECT_FALSE(controller->requests().last().actionBy().has_value());
    // Written to the file.
    awaitTask(controller->idle());
    QFile file(folder.filePath(QString::fromLatin1(SpotifyRequestStore::fileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"played\""));
}

struct ReplacedTrackCase {
    const char *name;
    std::optional<qint64> durationMs;
    qint64 reachedMs;
    SpotifySongRequestStatus ended;
};

void PrintTo(const ReplacedTrackCase &replaced, std::ostream *out) { *out << replaced.name; }

class SpotifyReplacedTrack : public SpotifyPollTest, public testing::WithParamInterface<ReplacedTrackCase> {};

TEST_P(SpotifyReplacedTrack, EndsAsPlayedFrom82PercentElseAsSkippedByExternalControl)
{
    const ReplacedTrackCase &replaced = GetParam();
    playing(replaced.durationMs);
    // The managed track must be seen at this progress before it is replaced, because the decision
    // rests on how far it got and the next poll already reports the other track.
    playerAt(replaced.reachedMs, true);
    service.setPlaying(FakeSpotifyService::track(trackId(8), 100000), true, 10);
    advance(2s);
    EXPECT_EQ(statusOf(managed.id()), replaced.ended);
    const std::optional<QString> actionBy = controller->requests().last().actionBy();
    if (replaced.ended == SpotifySongRequestStatus::skipped)
        EXPECT_EQ(actionBy, QStringLiteral("Spotify / external control"));
    else
        EXPECT_FALSE(actionBy.has_value());
}

// The share is progress divided by duration: 82000 of 100000 ms is 82 percent and counts as
// played, 81000 is one percent too little. Without a duration there is no share, so 90 seconds of
// play still end as skipped.
INSTANTIATE_TEST_SUITE_P(Cases, SpotifyReplacedTrack,
                         testing::Values(ReplacedTrackCase{"at_82_percent", 100000, 82000, SpotifySongRequestStatus::played},
                                         ReplacedTrackCase{"at_81_percent", 100000, 81000, SpotifySongRequestStatus::skipped},
                                         ReplacedTrackCase{"unknown_length", std::nullopt, 90000,
                                                           SpotifySongRequestStatus::skipped}));

TEST_F(SpotifyPollTest, ATrackWithoutDurationNeverEndsByTheNearEndRule)
{
    playing(std::nullopt);
    // Three stopped polls are one more than a track of known length needs to finish, yet without a
    // duration there is no end to be near.
    playerAt(900000, false);
    playerAt(900000, false);
    playerAt(900000, false);
    EXPECT_EQ(statusOf(managed.id()), SpotifySongRequestStatus::playing);
}

TEST_F(SpotifyControllerTest, NoPollIsSentWhileNoDeviceIsKnownAndNothingPlays)
{
    service.status = FakeSpotifyService::linkedStatus(Json::array());
    awaitTask(controller->initialize());
    settle();
    ASSERT_TRUE(controller->spotifyDeviceUnavailable());
    // Ten seconds cover five poll intervals, so a running poll would show up in the count.
    advance(10s);
    EXPECT_EQ(service.count("GET", "playback"), 0);
}

TEST_F(SpotifyControllerTest, AFailedPollShowsItsErrorToTheListenersOnly)
{
    awaitTask(controller->initialize());
    settle();
    // The controller has two signals with different uses. A failed poll goes to changed, which
    // refreshes what is displayed, but not to changes, since no request was altered. Both spies
    // start after initialize() so that its signals do not count.
    QSignalSpy listeners(controller.get(), &SpotifySongRequestController::changed);
    QSignalSpy stream(controller.get(), &SpotifySongRequestController::changes);
    service.enqueue("GET", "playback", FakeResponse::json(500, Json{{"message", "Playback unavailable"}}));
    advance(2s);
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Playback unavailable"));
    EXPECT_EQ(listeners.count(), 1);
    EXPECT_EQ(stream.count(), 0);
}

// --- Skips, pause, resume and volume ----------------------------------------------------------

TEST_F(SpotifyControllerTest, SkipPausesSpotifyFirstAndKeepsTheRequestWhenThePauseFails)
{
    link();
    const SpotifySongRequest request = queueSearch();
    driveVoid(controller->startNext());

    // The track keeps sounding: no skip is reported.
    service.enqueue("POST", "pause", FakeResponse::json(500, Json{{"message", "Pause refused"}}));
    // Ending the request while its track still sounds would leave playback that nobody manages, so
    // a failed pause makes the skip return false and the request stays playing. A missing device
    // is the exception below, because then there is nothing left to pause.
    EXPECT_FALSE(awaitTask(controller->skipManaged(QStringLiteral("Streamer"))));
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::playing);
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Pause refused"));

    // Without any device nothing sounds: the skip stands.
    service.enqueue("POST", "pause", FakeResponse::json(404, Json{{"message", "No active device found"}}));
    EXPECT_TRUE(awaitTask(controller->skipManaged(QStringLiteral("Streamer"))));
    EXPECT_EQ(statusOf(request.id()), SpotifySongRequestStatus::skipped);

    const SpotifySongRequest second = queueSearch(QStringLiteral("bob"));
    driveVoid(controller->startNext());
    EXPECT_TRUE(awaitTask(controller->skipManaged(QStringLiteral("Ann"))));
    EXPECT_EQ(statusOf(second.id()), SpotifySongRequestStatus::skipped);
    EXPECT_EQ(controller->requests().last().actionBy(), QStringLiteral("Ann"));
    EXPECT_FALSE(controller->playback()->playing);
    // The managed request has just ended, so there is nothing to skip and the call reports false.
    EXPECT_FALSE(awaitTask(controller->skipManaged(QStringLiteral("Ann"))));
}

TEST_F(SpotifyControllerTest, QueuedSkipAndRevokeLeaveAPlayingRequestAlone)
{
    link();
    const SpotifySongRequest playingRequest = queueSearch();
    driveVoid(controller->startNext());
    service.searchTrack = FakeSpotifyService::track(trackId(3), 100000);
    const SpotifySongRequest queued = queueSearch(QStringLiteral("bob"));

    // Both calls name the playing request and must leave it alone, since it may end only through a
    // path that also pauses Spotify. revoke() returns no result here, so its effect is checked
    // through the status.
    EXPECT_FALSE(awaitTask(controller->skipQueued(playingRequest.id(), QStringLiteral("Streamer"))));
    awaitTask(controller->revoke(playingRequest.id(), QStringLiteral("Ann")));
    EXPECT_EQ(statusOf(playingRequest.id()), SpotifySongRequestStatus::playing);

    awaitTask(controller->revoke(queued.id(), QStringLiteral("Bob")));
    EXPECT_EQ(statusOf(queued.id()), SpotifySongRequestStatus::revoked);
    EXPECT_EQ(controller->requests().last().actionBy(), QStringLiteral("Bob"));
}

TEST_F(SpotifyControllerTest, PauseAndDesktopResumeOfTheManagedPlayback)
{
    link();
    queueSearch();
    driveVoid(controller->startNext());
    EXPECT_TRUE(drive(controller->pauseManagedPlayback()));
    EXPECT_TRUE(controller->managedPlaybackPaused());

    desktop.onPlay = [&] { service.playback["playing"] = true; };
    EXPECT_TRUE(drive(controller->resumeManagedPlayback()));
    EXPECT_EQ(desktop.playCommands, 1);
    EXPECT_FALSE(controller->managedPlaybackPaused());

    // A resume the desktop does not take shows why.
    desktop.playResult = false;
    // With the callback removed the playback stays paused, and with playResult false the command
    // itself is reported as failed, so the resume has nothing to succeed on.
    desktop.onPlay = nullptr;
    EXPECT_TRUE(drive(controller->pauseManagedPlayback()));
    EXPECT_FALSE(drive(controller->resumeManagedPlayback()));
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Could not resume Spotify Desktop. Open Spotify and try again."));

    // Spotify moved to another track (a test play): nothing to resume.
    service.searchTrack = FakeSpotifyService::track(trackId(50), 1000);
    // The test play moves Spotify to track 50 while the first request is still the managed one.
    // Resuming would then start somebody else's track, so it is refused with its own message.
    awaitTask(controller->testPlay(QStringLiteral("other")));
    EXPECT_FALSE(drive(controller->resumeManagedPlayback()));
    EXPECT_EQ(controller->spotifyDeviceError(), QStringLiteral("Spotify is no longer on the Lumora-managed track."));
}

struct VolumeCase {
    const char *name;
    double volume;
    int percent;
};

void PrintTo(const VolumeCase &volume, std::ostream *out) { *out << volume.name; }

class SpotifyVolume : public SpotifyControllerTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(SpotifyVolume, SentInWholePercentHalvesAwayFromZero)
{
    // Works without linking first. The desktop list must stay empty because that program is only
    // the fallback for a refused request.
    EXPECT_TRUE(awaitTask(controller->setManagedPlaybackVolume(GetParam().volume)));
    ASSERT_EQ(service.count("POST", "volume"), 1);
    EXPECT_EQ(service.requestsTo("POST", "volume").first().json(), (Json{{"volumePercent", GetParam().percent}}));
    EXPECT_TRUE(desktop.volumes.isEmpty());
}

// The value is limited to 0 to 1 and then rounded: 0.125 gives 12.5 and is sent as 13, 1.7 is sent
// as 100 and -0.2 as 0. Not-a-number is sent as full volume, so it has to be caught before it is
// turned into a whole number.
INSTANTIATE_TEST_SUITE_P(Cases, SpotifyVolume,
                         testing::Values(VolumeCase{"half", 0.5, 50}, VolumeCase{"eighth", 0.125, 13},
                                         VolumeCase{"above_one", 1.7, 100}, VolumeCase{"negative", -0.2, 0},
                                         VolumeCase{"not_a_number", std::nan(""), 100},
                                         VolumeCase{"infinite", std::numeric_limits<double>::infinity(), 100}));

TEST_F(SpotifyControllerTest, AVolumeTheServiceRefusesGoesToTheDesktopProgram)
{
    service.enqueue("POST", "volume", FakeResponse::json(500, Json{{"message", "nope"}}));
    EXPECT_TRUE(awaitTask(controller->setManagedPlaybackVolume(0.3)));
    // The desktop program gets the fraction as it was passed, 0.3, and not the 30 percent meant
    // for the service. The call succeeds if either way works and returns false once both have
    // refused.
    EXPECT_EQ(desktop.volumes, QList<double>{0.3});
    service.enqueue("POST", "volume", FakeResponse::json(500, Json{{"message", "nope"}}));
    desktop.volumeResult = false;
    EXPECT_FALSE(awaitTask(controller->setManagedPlaybackVolume(0.3)));
}

// --- Account, manual requests and order keys ----------------------------------------------

TEST_F(SpotifyControllerTest, TestPlayAndUnlinkUpdateTheKnownPlayer)
{
    link();
    const SpotifyPrototypePlayResult result = awaitTask(controller->testPlay(QStringLiteral("abba")));
    EXPECT_EQ(service.requestsTo("POST", "test/play").first().json(), (Json{{"query", "abba"}}));
    EXPECT_EQ(result.device.name, QStringLiteral("Desk"));
    ASSERT_TRUE(controller->playback().has_value());
    EXPECT_TRUE(controller->playback()->playing);
    // A test play changes the known playback but creates no request, so it does not appear in the
    // queue or history.
    EXPECT_TRUE(controller->requests().isEmpty());

    awaitTask(controller->unlink());
    EXPECT_FALSE(controller->isLinked());
    // Unlinking keeps a status that says "not linked" instead of dropping it, while everything
    // known about the player is cleared, so no old device or desktop session carries over to
    // another account.
    EXPECT_TRUE(controller->status().has_value());
    EXPECT_FALSE(controller->playback().has_value());
    EXPECT_FALSE(controller->lastKnownDevice().has_value());
    EXPECT_FALSE(controller->desktopSessionActive());

    EXPECT_EQ(awaitTask(controller->beginLink()).scheme(), QStringLiteral("https"));
}

TEST_F(SpotifyControllerTest, ManualRequestsKeepTheRulesButNotTheLimits)
{
    SpotifyRequestSettings::Changes changes;
    changes.maxTrackMinutes = 3;
    changes.queueLimit = 1;
    // Three minutes are 180000 ms, so the two tracks below lie on either side of the limit. A
    // queue limit of 1 would stop the second request if manual requests were held to it.
    build({}, SpotifyRequestSettings().copyWith(changes));
    const SpotifyPrototypeTrack fits = SpotifyPrototypeTrack::fromJson(FakeSpotifyService::track(trackId(1), 180000));
    const SpotifyPrototypeTrack tooLong = SpotifyPrototypeTrack::fromJson(FakeSpotifyService::track(trackId(2), 180001));
    EXPECT_FALSE(awaitTask(controller->enqueueManual(fits, 5)).has_value()); // not linked
    link();
    const std::optional<SpotifySongRequest> first = awaitTask(controller->enqueueManual(fits, 5));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->requester().userKey, QStringLiteral("streamer"));
    EXPECT_EQ(first->requester().displayName, QStringLiteral("Streamer"));
    EXPECT_EQ(first->queueOrderKey(), 5);
    EXPECT_TRUE(awaitTask(controller->enqueueManual(fits, 6)).has_value()); // duplicates and limits pass
    EXPECT_FALSE(awaitTask(controller->enqueueManual(tooLong, 7)).has_value());

    QSignalSpy changed(controller.get(), &SpotifySongRequestController::changes);
    // Writing the key a request already has must not announce a change. With 9 the first request
    // moves behind the second, whose key is 6, and queue() lists it last, while history() still
    // starts with the request added later.
    awaitTask(controller->setQueueOrderKeys({{first->id(), 5}}));
    EXPECT_EQ(changed.count(), 0);
    awaitTask(controller->setQueueOrderKeys({{first->id(), 9}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller->queue().last().id(), first->id());
    EXPECT_EQ(controller->history().first().queueOrderKey(), 6);
}

TEST_F(SpotifyControllerTest, AfterDisposeVerificationStopsAndNothingIsPublished)
{
    link();
    queueSearch();
    // A track that does not start keeps the verification running, so there is still work to
    // interrupt when the controller is disposed.
    service.startsPlaying = false;
    QCoro::Task<void> start = controller->startNext();
    settle();
    advance(300ms);
    const int reads = service.count("GET", "playback");
    // Attached before dispose(), so a signal sent by dispose() itself would be counted as well.
    QSignalSpy changed(controller.get(), &SpotifySongRequestController::changed);
    controller->dispose();
    advance(5s);
    // One read may already be on its way when the controller is disposed, which is why one more is
    // allowed. Without the stop, the 5 s would be enough for the rest of the ten checks.
    EXPECT_LE(service.count("GET", "playback"), reads + 1);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
