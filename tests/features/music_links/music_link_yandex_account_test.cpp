/*
 * Runs a Yandex Music device-code sign-in through the connection controller, the link API and the
 * client, against a fake service and a virtual clock. Control goes from the controller through the
 * account adapter and the API to the client, and polling moves on only when a test advances the
 * clock. One case follows the sign-in to a confirmed code, the other cancels it while the code
 * request is still unanswered.
 */
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/music_link_yandex_account.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"

#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

// Gives the link API a token at once; the flag makes no difference here.
QCoro::Task<QString> accountTestToken(bool) { co_return QStringLiteral("token"); }

// The sign-in as the program builds it: the connection controller reaches
// the Yandex Music client through the link API.
class MusicLinkYandexAccountTest : public testing::Test {
protected:
    MusicLinkYandexAccountTest()
    {
        // The API is handed a pointer, so the client has to outlive it; the member order below
        // sees to that.
        api.setYandexClient(&client);
        service.setAccount(Json{{"account", Json{{"login", "fox"}, {"displayName", "Fox"}}},
                                {"plus", Json{{"hasPlus", true}}}});
    }
    ~MusicLinkYandexAccountTest() override { connection.dispose(); }

    // Members are built in this order and destroyed in reverse: the client finds its service,
    // store and clock ready, and the connection goes before what it uses.
    VirtualClock clock;
    FakeYandexMusicService service;
    FakeCredentialStore credentials;
    YandexMusicClient client{fakeYandexMusicEndpoints(service), credentials, clock};
    MusicLinkApi api{accountTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    MusicLinkYandexAccount account{api};
    YandexMusicConnectionController connection{account, clock};
};

} // namespace

TEST_F(MusicLinkYandexAccountTest, SignsInThroughTheLinkApi)
{
    awaitTask(connection.initialize());
    EXPECT_EQ(connection.phase(), YandexMusicConnectionPhase::disconnected);
    // The code lasts 600 seconds and is polled every 5.
    service.setDeviceCodeTimes(600, 5);
    const YandexMusicDeviceCode code = awaitTask(connection.connectAccount());
    EXPECT_EQ(code.userCode, QStringLiteral("USER-1"));
    // The first poll finds the code unconfirmed; the next one brings the token.
    ASSERT_TRUE(waitUntil([&] { return clock.nextDueIn().has_value(); }));
    service.confirmDeviceCode();
    // Five seconds is the interval set above, so this step makes the next poll due.
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return connection.phase() == YandexMusicConnectionPhase::connected; }));
    // The label is the display name "Fox", not the login "fox".
    EXPECT_EQ(connection.accountStatus()->accountLabel(), u"Fox");
    EXPECT_TRUE(awaitTask(api.hasYandexToken()));
}

TEST_F(MusicLinkYandexAccountTest, ASignInCancelledWhileItsCodeIsAwaitedFailsAsALinkFailure)
{
    // Holding the answer back keeps the sign-in suspended in its first request, so the cancel
    // below meets it there.
    service.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/device/code")),
                             FakeResponse::json(200, Json{{"device_code", "late"},
                                                          {"user_code", "LATE-1"},
                                                          {"verification_url", "https://oauth.yandex.test/device"},
                                                          {"expires_in", 600},
                                                          {"interval", 5}})
                                 .heldBack());
    QCoro::Task<YandexMusicDeviceCode> connecting = connection.connectAccount();
    // One held answer proves that the request has reached the server before the cancel.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    connection.cancelConnection();
    // A valid code now arrives too late and must not revive the sign-in.
    service.server().releaseHeld();
    try {
        awaitTask(std::move(connecting));
        FAIL() << "the overtaken sign-in gave a code";
    } catch (const MusicLinkApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Yandex Music authorization was cancelled."));
        // No status code: the failure comes from the cancel, not from an HTTP answer.
        EXPECT_FALSE(error.statusCode().has_value());
    }
    EXPECT_EQ(connection.phase(), YandexMusicConnectionPhase::disconnected);
    EXPECT_FALSE(connection.deviceCode().has_value());
}
