/*
 * Checks the three helpers that sit on top of the Twitch client: the one that fills in avatars and
 * badge images, the one that attaches event subscriptions, and the one that waits for an account
 * link. The first runs wholly on a virtual clock, so a test starts a task, advances time and only
 * then awaits it. The other two talk to the fake server over a real socket, so their tests also
 * wait for requests or counters before they go on. Callbacks and request counts show that work is
 * neither repeated nor delivered after a reset.
 */
#include "features/twitch/application/twitch_event_sub_attachment_coordinator.h"
#include "features/twitch/application/twitch_oauth_link_coordinator.h"
#include "features/twitch/application/twitch_session_user_enricher.h"
#include "features/twitch/data/twitch_api.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/fake_twitch_api.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> fixedToken(bool) { co_return QStringLiteral("token"); }

// Profiles and badges answered after a delay on the virtual clock.
class SlowProviders : public TwitchUserProfileProvider, public TwitchBadgeCatalogProvider {
public:
    // The clock is kept by reference and has to outlive the provider.
    explicit SlowProviders(VirtualClock &clock) : _clock(clock) {}

    // The request is counted before the sleep, so a test can see it without moving the clock. The
    // failure flag is read after the sleep, so it must keep its value until the clock has advanced
    // by a second.
    QCoro::Task<TwitchUserProfile> userProfile(QString userId) override
    {
        ++profileRequests;
        co_await _clock.sleep(1s);
        if (failProfiles)
            throw LumoraException(QStringLiteral("profile failed"));
        co_return TwitchUserProfile{userId, std::nullopt, std::nullopt, avatar};
    }
    QCoro::Task<QList<TwitchBadgeArtwork>> chatBadges() override
    {
        ++badgeRequests;
        co_await _clock.sleep(1s);
        if (failBadges)
            throw LumoraException(QStringLiteral("badges failed"));
        co_return QList<TwitchBadgeArtwork>(badges); // a copy: co_return would move the member
    }

    int profileRequests = 0;
    int badgeRequests = 0;
    bool failProfiles = false;
    bool failBadges = false;
    // The spaces around the address are deliberate input: the tests expect the enricher to hand it
    // out trimmed.
    std::optional<QString> avatar = QStringLiteral(" https://cdn.example/avatar.png ");
    QList<TwitchBadgeArtwork> badges{{QStringLiteral("subscriber"), QStringLiteral("12"), QStringLiteral("https://b.example/sub12.png")},
                                     {QStringLiteral("vip"), QStringLiteral("1"), QStringLiteral("http://b.example/vip.png")}};

private:
    VirtualClock &_clock;
};

// Two badges carry a version but no image, so they depend on the catalog. The moderator badge
// brings its own image and has no version, which shows that an existing image is kept.
PlatformUser viewer(const QString &id = QStringLiteral("42"))
{
    return PlatformUser(StreamPlatform::twitch, id, QStringLiteral("Viewer"), std::nullopt, {PlatformUserRole::viewer},
                        {PlatformUserBadge(QStringLiteral("subscriber"), QStringLiteral("subscriber"), std::nullopt,
                                           SharedJson(Json{{"version", "12"}})),
                         PlatformUserBadge(QStringLiteral("vip"), QStringLiteral("vip"), std::nullopt, SharedJson(Json{{"version", "1"}})),
                         PlatformUserBadge(QStringLiteral("moderator"), QStringLiteral("moderator"),
                                           QStringLiteral("https://own.example/mod.png"))});
}

// The enricher takes the one fake twice, as profile source and as badge source. The clock comes
// first because both other members are built from it.
class TwitchEnricherTest : public ::testing::Test {
protected:
    void advance(Clock::Duration by)
    {
        clock.advance(by);
    }
    VirtualClock clock;
    SlowProviders providers{clock};
    TwitchSessionUserEnricher enricher{providers, providers, clock};
};

TEST_F(TwitchEnricherTest, LearnsAvatarsAndBadgesOnceAndResolvesFromTheCaches)
{
    QStringList avatars;
    int catalogs = 0;
    enricher.onAvatarResolved = [&](const QString &id, const QString &url) { avatars.append(id + QLatin1Char('=') + url); };
    enricher.onBadgeCatalogLoaded = [&] { ++catalogs; };
    // Both calls start before the clock moves, so the second meets a lookup that is still running.
    // One profile request, one badge request and one call of each callback show that it did not
    // start its own.
    QCoro::Task<void> first = enricher.prefetch(viewer());
    QCoro::Task<void> second = enricher.prefetch(viewer());
    advance(1s);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(providers.profileRequests, 1);
    EXPECT_EQ(providers.badgeRequests, 1);
    EXPECT_EQ(avatars, QStringList{QStringLiteral("42=https://cdn.example/avatar.png")});
    EXPECT_EQ(catalogs, 1);

    // Resolving makes no request. The subscriber badge finds its image by set and version, here
    // subscriber and 12.
    const PlatformUser resolved = enricher.resolveCached(viewer());
    EXPECT_EQ(resolved.avatarUrl(), QStringLiteral("https://cdn.example/avatar.png"));
    ASSERT_EQ(resolved.badges().size(), 3);
    EXPECT_EQ(resolved.badges()[0].imageUrl(), QStringLiteral("https://b.example/sub12.png"));
    EXPECT_FALSE(resolved.badges()[1].imageUrl()); // its artwork was plain http
    EXPECT_EQ(resolved.badges()[2].imageUrl(), QStringLiteral("https://own.example/mod.png"));

    // This user has the same id, 42, on another platform, so an avatar here would mean that the
    // cache ignores the platform. The anonymous Twitch user after it must not cause a profile
    // request, so the count stays at 1.
    const PlatformUser youtube(StreamPlatform::youtube, QStringLiteral("42"), QStringLiteral("Other"));
    EXPECT_FALSE(enricher.resolveCached(youtube).avatarUrl());
    awaitTask(enricher.prefetch(PlatformUser(StreamPlatform::twitch, QStringLiteral("anonymous"), QStringLiteral("Anonymous"))));
    EXPECT_EQ(providers.profileRequests, 1);
}

// The failure lands at 1 s and does not escape from prefetch. At 31 s a new call finishes without
// a request, and at 61 s, exactly a minute after the failure, the profile is asked for again.
TEST_F(TwitchEnricherTest, AFailedProfileBacksOffForAMinute)
{
    providers.failProfiles = true;
    QCoro::Task<void> failing = enricher.prefetch(viewer());
    advance(1s);
    awaitTask(std::move(failing));
    EXPECT_EQ(providers.profileRequests, 1);
    advance(30s);
    awaitTask(enricher.prefetch(viewer()));
    EXPECT_EQ(providers.profileRequests, 1);
    advance(30s);
    providers.failProfiles = false;
    QCoro::Task<void> again = enricher.prefetch(viewer());
    advance(1s);
    awaitTask(std::move(again));
    EXPECT_EQ(providers.profileRequests, 2);
    EXPECT_TRUE(enricher.hasProfile(QStringLiteral("42")));
}

TEST_F(TwitchEnricherTest, ANewSessionDropsAnswersStillInFlight)
{
    int avatars = 0;
    enricher.onAvatarResolved = [&](const QString &, const QString &) { ++avatars; };
    QCoro::Task<void> pending = enricher.prefetch(viewer());
    // The reset comes while the first lookup is asleep, so the next prefetch has to ask again,
    // making two requests. Both answers arrive at the same virtual second, but only the one
    // started after the reset may reach the callback.
    enricher.resetSession();
    QCoro::Task<void> fresh = enricher.prefetch(viewer());
    EXPECT_EQ(providers.profileRequests, 2);
    advance(1s);
    awaitTask(std::move(pending));
    awaitTask(std::move(fresh));
    EXPECT_EQ(avatars, 1);
    EXPECT_TRUE(enricher.hasProfile(QStringLiteral("42")));
}

TEST_F(TwitchEnricherTest, TheBadgeCatalogRefreshesEvery45MinutesAndRetriesAfterAMinute)
{
    QCoro::Task<void> load = enricher.warmBadgeCatalog();
    advance(1s);
    awaitTask(std::move(load));
    // The provider returns two badges, but the one with a plain http image is left out, so the
    // size is 1.
    EXPECT_EQ(enricher.badgeCatalogSize(), 1);
    advance(30min);
    awaitTask(enricher.warmBadgeCatalog());
    EXPECT_EQ(providers.badgeRequests, 1);
    // The catalog is now 50 minutes old, past the 45 minute limit, so this call does ask again.
    // The earlier call at 30 minutes was still served by the loaded catalog.
    advance(20min);
    providers.failBadges = true;
    QCoro::Task<void> failing = enricher.warmBadgeCatalog();
    advance(1s);
    awaitTask(std::move(failing));
    EXPECT_EQ(providers.badgeRequests, 2);
    EXPECT_EQ(enricher.badgeCatalogSize(), 1); // the old catalog stays
    advance(30s);
    awaitTask(enricher.warmBadgeCatalog());
    EXPECT_EQ(providers.badgeRequests, 2);
    // Clearing also lifts the wait after a failure: the reload below goes out at once, although
    // only 30 s have passed since the failed one.
    enricher.clearBadgeCatalog();
    EXPECT_EQ(enricher.badgeCatalogSize(), 0);
    providers.failBadges = false;
    QCoro::Task<void> reload = enricher.warmBadgeCatalog();
    advance(1s);
    awaitTask(std::move(reload));
    EXPECT_EQ(providers.badgeRequests, 3);
    EXPECT_EQ(enricher.badgeCatalogSize(), 1);
}

// The coordinator works through the client and the client through the server, so they are declared
// in that order. The counters record what the callbacks of attach() receive.
class TwitchAttachmentTest : public ::testing::Test {
protected:
    FakeTwitchApi server;
    TwitchApi api{server.baseUrl(), [](bool force) { return fixedToken(force); }};
    TwitchEventSubAttachmentCoordinator coordinator{api};
    int ready = 0;
    int reports = 0;
    QStringList optionalFailures;

    // Starts an attachment with callbacks that only count or collect. The ready callback counts at
    // once and returns a task from a lambda without captures, so that task's frame refers to
    // nothing that could be gone when it resumes.
    QCoro::Task<void> attach(const QString &session)
    {
        return coordinator.attachSession(
            session,
            [this]() -> QCoro::Task<void> {
                ++ready;
                return []() -> QCoro::Task<void> { co_return; }();
            },
            [this](std::exception_ptr error) { optionalFailures.append(exceptionText(error)); },
            [this] { ++reports; });
    }
};

TEST_F(TwitchAttachmentTest, AttachesTheCriticalGroupThenTheRestInTheBackground)
{
    awaitTask(attach(QStringLiteral("s-1")));
    EXPECT_EQ(ready, 1);
    // The awaited task covers the critical step only. The second report comes from the background
    // step, so the test has to wait for it before reading the combined counts.
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    EXPECT_EQ(coordinator.lastReport()->total, 5);
    EXPECT_EQ(coordinator.lastReport()->attached, 5);

    // A failure in the remaining group reaches the optional callback and does not fail the
    // attachment. The last report then holds just the critical step of s-2, with 1 attached;
    // nothing from s-1 is added.
    server.server().enqueue("POST", FakeTwitchApi::path(QStringLiteral("eventsub/attach/remaining")),
                            FakeResponse::json(500, Json{{"message", "later"}}));
    awaitTask(attach(QStringLiteral("s-2")));
    ASSERT_TRUE(waitUntil([&] { return optionalFailures.size() == 1; }));
    EXPECT_EQ(optionalFailures.first(), QStringLiteral("later"));
    EXPECT_EQ(coordinator.lastReport()->sessionId, QStringLiteral("s-2"));
    EXPECT_EQ(coordinator.lastReport()->attached, 1);
}

// The critical flag alone is not enough: with nothing attached now or earlier, the step throws,
// stores no report and never calls ready. Three subscriptions that were already attached do count,
// so the second session succeeds.
TEST_F(TwitchAttachmentTest, ACriticalReportWithoutSubscriptionsFails)
{
    server.criticalReport = Json{{"criticalAttached", true}, {"attached", 0}, {"alreadyAttached", 0}};
    EXPECT_THROW(awaitTask(attach(QStringLiteral("s-1"))), StateError);
    EXPECT_FALSE(coordinator.lastReport());
    EXPECT_EQ(ready, 0);
    server.criticalReport = Json{{"criticalAttached", true}, {"attached", 0}, {"alreadyAttached", 3}};
    awaitTask(attach(QStringLiteral("s-2")));
    EXPECT_EQ(ready, 1);
}

TEST_F(TwitchAttachmentTest, AResetWhileTheCriticalStepRunsDropsItsResult)
{
    // The answer is held back so that the reset falls between request and reply. Waiting for the
    // held count proves that the request has arrived; without that wait the reset could come too
    // early to test this.
    server.server().enqueue("POST", FakeTwitchApi::path(QStringLiteral("eventsub/attach/critical")),
                            FakeResponse::json(200, server.criticalReport).heldBack());
    QCoro::Task<void> attaching = attach(QStringLiteral("s-1"));
    ASSERT_TRUE(waitUntil([&] { return server.server().heldCount() == 1; }));
    coordinator.reset();
    server.server().releaseHeld();
    // A dropped attachment ends quietly instead of throwing, and it must leave no trace: no ready
    // call, no report and no request for the remaining group.
    EXPECT_NO_THROW(awaitTask(std::move(attaching)));
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(coordinator.lastReport());
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("eventsub/attach/remaining")), 0);
}

// Opens nothing and only returns the flag, so a test can choose whether opening the browser
// appears to work.
class RecordingLinkBrowser : public SystemBrowser {
public:
    bool open(const QUrl &) override { return opens; }
    bool opens = true;
};

TEST(TwitchLinkCoordinatorTest, ARelinkNeedsANewerLinkTimeAndTheDeadlineFails)
{
    VirtualClock clock;
    FakeTwitchApi server;
    TwitchApi api(server.baseUrl(), [](bool force) { return fixedToken(force); });
    RecordingLinkBrowser browser;
    TwitchOauthLinkCoordinator coordinator(api, clock, browser);
    // Polls every 500 ms and each poll's answer comes over a real socket: a
    // turn ends once that answer was read and the next wait armed.
    const auto advance = [&](Clock::Duration by) {
        for (Clock::Duration done{0}; done < by; done += 500ms) {
            // The timer count is read before the clock moves, because the next wait may already be
            // armed while advance() runs. Read afterwards, that timer would be missed and the loop
            // would wait in vain.
            const std::uint64_t started = clock.timersStarted();
            clock.advance(500ms);
            if (!waitUntil([&] { return !coordinator.isRunning() || clock.timersStarted() > started; }))
                return;
        }
    };

    server.link(QStringLiteral("1000"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("2026-01-01T10:00:00Z"));
    // This is the state from before the relink. Since the account is already linked, the
    // coordinator can only recognise success by a later link time.
    const TwitchLinkState linked = TwitchLinkState::fromJson(server.status);
    QCoro::Task<TwitchLinkState> relinking = coordinator.run(linked);
    // The flow must have reached the server before time moves.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("POST", QStringLiteral("oauth/start")) == 1; }));
    // Two seconds give four steps of 500 ms. The server still reports the old link time, so being
    // linked must not end the run.
    advance(2s);
    EXPECT_TRUE(coordinator.isRunning());
    server.link(QStringLiteral("1000"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("2026-01-02T10:00:00Z"));
    // Each poll's answer comes over a real socket: go on until one sees the relink.
    for (int i = 0; i < 400 && coordinator.isRunning(); ++i)
        advance(500ms);
    EXPECT_EQ(awaitTask(std::move(relinking)).linkedAt(), UtcTime::parseIso8601(QStringLiteral("2026-01-02T10:00:00Z")));
    EXPECT_FALSE(coordinator.isRunning());

    // The starting state now has the newer link time and the server's answer no longer changes, so
    // this run can only end by its deadline.
    QCoro::Task<TwitchLinkState> waiting = coordinator.run(TwitchLinkState::fromJson(server.status));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("POST", QStringLiteral("oauth/start")) == 2; }));
    advance(301s);
    try {
        awaitTask(std::move(waiting));
        FAIL() << "no deadline";
    } catch (const TwitchApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Twitch authorization was not completed in time."));
    }

    // A browser that does not open fails the run at once, without any clock movement, and the
    // coordinator must not be left marked as running.
    browser.opens = false;
    try {
        awaitTask(coordinator.run(TwitchLinkState()));
        FAIL() << "the browser opened";
    } catch (const TwitchApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not open the browser for Twitch authorization."));
    }
    EXPECT_FALSE(coordinator.isRunning());
}

} // namespace
