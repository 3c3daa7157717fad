/*
 * Checks how YandexMusicConnectionController moves between its phases: reading a stored account,
 * polling for a device code, expiry, refusal, cancel, disconnect and dispose. A real
 * YandexMusicClient sits between the controller and a fake service, with a fake credential store
 * beside it, so the tests see both the phase and what is left in storage. Answers arrive while a
 * test waits, but the pauses between polls pass only when the test advances the virtual clock. The
 * usual order is therefore to wait for a poll, wait until the loop sleeps, and then advance.
 */
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/yandex_music/domain/yandex_music_api_exception.h"

#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class YandexMusicConnectionControllerTest : public ::testing::Test {
protected:
    YandexMusicConnectionControllerTest()
    {
        const YandexMusicEndpoints endpoints = fakeYandexMusicEndpoints(service);
        client = std::make_unique<YandexMusicClient>(endpoints, credentials, clock);
        controller = std::make_unique<YandexMusicConnectionController>(*client, clock);
        // Connected after construction, so the list starts with the first signal sent after that.
        // The lambda stores the phase as it stands during the signal, which makes the order of
        // changes testable as well as the final phase.
        QObject::connect(controller.get(), &YandexMusicConnectionController::changed, controller.get(),
                         [this] { phases.append(controller->phase()); });
        service.setAccount(Json{{"account", Json{{"login", "fox"}, {"displayName", "Fox"}}},
                                {"plus", Json{{"hasPlus", true}}}});
    }

    int devicePolls() const { return service.tokenRequests(QStringLiteral("device_code")); }
    // Counts requests that reached the service, which says nothing yet about the controller having
    // handled the answer. Use waitForPause() after it before advancing the clock: a pause that
    // starts after the advance would be counted from the later time.
    bool waitForPolls(int count) { return waitUntil([&] { return devicePolls() >= count; }); }
    // Until the poll loop sleeps its pause (the answer of a poll is handled).
    bool waitForPause(std::chrono::seconds pause)
    {
        return waitUntil([&] {
            const std::optional<Clock::Duration> next = clock.nextDueIn();
            return next && *next == pause;
        });
    }

    // The clock, service and credentials stand before the client and controller built on them,
    // since members are destroyed in reverse order and the users must go first.
    VirtualClock clock;
    FakeYandexMusicService service;
    FakeCredentialStore credentials;
    std::unique_ptr<YandexMusicClient> client;
    std::unique_ptr<YandexMusicConnectionController> controller;
    QList<YandexMusicConnectionPhase> phases;
};

using Phase = YandexMusicConnectionPhase;

TEST_F(YandexMusicConnectionControllerTest, InitializeFindsTheStoredAccountOrNone)
{
    EXPECT_EQ(controller->phase(), Phase::checking);
    awaitTask(controller->initialize());
    EXPECT_EQ(controller->phase(), Phase::disconnected);
    // The controller already starts in checking, yet initialize() signals that phase again before
    // the result, so two entries are expected.
    EXPECT_EQ(phases, (QList<Phase>{Phase::checking, Phase::disconnected}));

    service.setCurrentAccessToken(QStringLiteral("access-9"));
    credentials.setValue(QStringLiteral("lumora.yandex_music.access_token"), QStringLiteral("access-9"));
    credentials.setValue(QStringLiteral("lumora.yandex_music.refresh_token"), QStringLiteral("refresh-9"));
    // A second client and controller over the same store act as a new start with tokens already
    // saved. The service is told to accept access-9 first, otherwise the stored token would not
    // lead to an account.
    YandexMusicClient reading(YandexMusicEndpoints(client->endpoints()), credentials, clock);
    YandexMusicConnectionController stored(reading, clock);
    awaitTask(stored.initialize());
    EXPECT_EQ(stored.phase(), Phase::connected);
    EXPECT_TRUE(stored.isConnected());
    EXPECT_EQ(stored.accountStatus()->accountLabel(), u"Fox");
    EXPECT_TRUE(stored.authSession()->canRefresh());

    // A status that cannot be read: the phase error with its text, the session kept.
    service.setCurrentAccessToken(QStringLiteral("someone-else"));
    // Both steps are needed for the error: the service stops accepting access-9, and the refresh
    // that could replace it is refused.
    service.refuseRefresh(true);
    awaitTask(stored.refreshStatus());
    EXPECT_EQ(stored.phase(), Phase::error);
    EXPECT_EQ(stored.errorText(), QStringLiteral("Refresh token expired."));
    EXPECT_FALSE(stored.accountStatus().has_value());
    EXPECT_TRUE(stored.authSession().has_value());
}

TEST_F(YandexMusicConnectionControllerTest, PollsAtOnceThenEveryIntervalUntilTheUserConfirms)
{
    struct Case {
        int interval;
        std::chrono::seconds pause;
    };
    // The interval sent by the service is kept between 1 and 60 seconds: 0 becomes 1 s, 120
    // becomes 60 s and 7 stays 7 s.
    for (const Case c : {Case{0, 1s}, Case{120, 60s}, Case{7, 7s}}) {
        service.setDeviceCodeTimes(600, c.interval);
        // The service counts polls across all rounds, so each round compares with the count at its
        // start.
        const int before = devicePolls();
        const YandexMusicDeviceCode code = awaitTask(controller->connectAccount());
        EXPECT_EQ(controller->phase(), Phase::waitingForAuthorization);
        EXPECT_EQ(controller->deviceCode()->userCode, code.userCode);
        // The clock has not moved since the code arrived, so this poll proves that the first one
        // does not wait for the interval.
        ASSERT_TRUE(waitForPolls(before + 1)) << c.interval;
        ASSERT_TRUE(waitForPause(c.pause)) << c.interval;
        // Tests both sides of the limit: with a pause of 7 s nothing is sent after 6.999 s, and
        // the last millisecond brings the second poll.
        clock.advance(c.pause - 1ms);
        EXPECT_EQ(devicePolls(), before + 1) << c.interval;
        clock.advance(1ms);
        ASSERT_TRUE(waitForPolls(before + 2)) << c.interval;
        controller->cancelConnection();
    }
    service.setDeviceCodeTimes(600, 5);
    awaitTask(controller->connectAccount());
    ASSERT_TRUE(waitForPause(5s));
    service.confirmDeviceCode();
    // Taken while the loop sleeps, so the count cannot change before the advance. Exactly one more
    // poll must then fetch the token and end the loop.
    const int polled = devicePolls();
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::connected; }));
    EXPECT_EQ(devicePolls(), polled + 1);
    EXPECT_FALSE(controller->deviceCode().has_value());
    EXPECT_FALSE(controller->errorText().has_value());
    EXPECT_EQ(controller->accountStatus()->hasPlus(), true);
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.access_token")),
              QStringLiteral("access-1"));
    // Covers the three cancelled rounds too: neither a cancel nor a finished sign-in may leave a
    // pause in the clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(YandexMusicConnectionControllerTest, AnUnconfirmedCodeExpiresAndARefusalEndsTheSignIn)
{
    service.setDeviceCodeTimes(10, 4);
    awaitTask(controller->connectAccount());
    // With a lifetime of 10 s and an interval of 4 s the polls fall at 0, 4 and 8 s. The next
    // would fall at 12 s, so the count has to stay at 3.
    for (int poll = 1; poll <= 3; ++poll) {
        ASSERT_TRUE(waitForPolls(poll));
        if (poll < 3) {
            ASSERT_TRUE(waitForPause(4s));
            clock.advance(4s);
        }
    }
    // The third poll at 8 s is still pending; its pause ends after the 10 s deadline.
    ASSERT_TRUE(waitForPause(4s));
    clock.advance(4s);
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::error; }));
    EXPECT_EQ(devicePolls(), 3);
    EXPECT_EQ(controller->errorText(), QString::fromLatin1(YandexMusicConnectionController::expiredMessage));
    EXPECT_FALSE(controller->deviceCode().has_value());

    awaitTask(controller->connectAccount());
    // The clock is not advanced after this, so the refusal has to be met by the immediate first
    // poll. The error text comes from error_description, not from the error code.
    service.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/token")),
                             FakeResponse::json(400, Json{{"error", "access_denied"},
                                                          {"error_description", "The user refused."}}));
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::error; }));
    EXPECT_EQ(controller->errorText(), QStringLiteral("The user refused."));

    // No code at all: the failure reaches the caller and the phase.
    service.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/device/code")),
                             FakeResponse::json(500, Json{{"message", "Service down."}}));
    EXPECT_THROW(awaitTask(controller->connectAccount()), YandexMusicApiException);
    EXPECT_EQ(controller->phase(), Phase::error);
    EXPECT_EQ(controller->errorText(), QStringLiteral("Service down."));
}

TEST_F(YandexMusicConnectionControllerTest, CancelAndDisconnectDropLateResults)
{
    // Cancel without a known account: disconnected, the stored token cleared.
    awaitTask(controller->connectAccount());
    ASSERT_TRUE(waitForPolls(1));
    credentials.setValue(QStringLiteral("lumora.yandex_music.access_token"), QStringLiteral("half"));
    controller->cancelConnection();
    EXPECT_EQ(controller->phase(), Phase::disconnected);
    // The phase changes within cancelConnection(), but the store is emptied later, hence the wait
    // here and none above.
    ASSERT_TRUE(waitUntil([&] { return credentials.values().isEmpty(); }));

    // Connected, then a new sign-in cancelled: still connected.
    awaitTask(controller->connectAccount());
    service.confirmDeviceCode();
    ASSERT_TRUE(waitUntil([&] { return controller->phase() == Phase::connected; }));
    awaitTask(controller->refreshStatus());
    ASSERT_TRUE(controller->isConnected());
    awaitTask(controller->connectAccount());
    controller->cancelConnection();
    EXPECT_EQ(controller->phase(), Phase::connected);

    // Disconnect while a poll is answered late: the token it brings is deleted.
    service.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/token")),
                             FakeResponse::json(200, Json{{"access_token", "late"}, {"expires_in", 60}}).heldBack());
    awaitTask(controller->connectAccount());
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    awaitTask(controller->disconnectAccount());
    EXPECT_EQ(controller->phase(), Phase::disconnected);
    // Emptied after the disconnect, so that any entry found below can only come from the late
    // answer.
    phases.clear();
    service.server().releaseHeld();
    // The condition is never true, so this uses up its whole time limit. The result is ignored on
    // purpose: there is no event to wait for when nothing should happen.
    waitUntil([] { return false; }, 300); // lets the late answer arrive and be handled
    EXPECT_TRUE(credentials.values().isEmpty());
    EXPECT_EQ(controller->phase(), Phase::disconnected);
    EXPECT_TRUE(phases.isEmpty());
    EXPECT_FALSE(awaitTask(client->hasToken()));
}

TEST_F(YandexMusicConnectionControllerTest, DisposedControllerStaysSilent)
{
    awaitTask(controller->connectAccount());
    ASSERT_TRUE(waitForPolls(1));
    controller->dispose();
    // The second call checks that disposing twice does no harm.
    controller->dispose();
    phases.clear();
    service.confirmDeviceCode();
    clock.advance(10s);
    EXPECT_TRUE(phases.isEmpty());
    // Disposing freezes the last phase instead of resetting it, even though the code is confirmed
    // and time passes afterwards.
    EXPECT_EQ(controller->phase(), Phase::waitingForAuthorization);
    EXPECT_EQ(yandexMusicConnectionPhaseText(Phase::waitingForAuthorization),
              u"YandexMusicConnectionPhase.waitingForAuthorization");
}

} // namespace
