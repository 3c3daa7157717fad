/*
 * Builds a working set of platform connectors and runtime controllers on top of fake servers and a
 * temporary database, and takes it apart again. Construction goes from the bottom up: database,
 * stores, connectors, then controllers whose callbacks write into the rig's public lists and
 * counter. Teardown needs the event loop, because connectors finish their disposal asynchronously
 * and are deleted on a later turn. The stores and the database must outlast them.
 */
#include "platform_runtime_rig.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/kick/data/kick_api.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "features/tiktok/domain/tiktok_normalizers.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/twitch/data/twitch_api.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_live_chat_cursor_store.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "support/await_task.h"

namespace {

// Gives the same token whatever the flag says. Twitch, YouTube and TikTok use it; Kick takes its
// tokens from the fake API.
QCoro::Task<QString> platformRigAccessToken(bool) { co_return QStringLiteral("token"); }

} // namespace

QString KeyEchoTranslator::text(const QString &key) const { return key; }

PlatformRuntimeRig::PlatformRuntimeRig(VirtualClock &virtualClock)
    : clock(virtualClock), twitchApi(&virtualClock), youtubeApi(&virtualClock), kickApi(&virtualClock),
      tiktokApi(tiktokService, virtualClock)
{
    // A constructor cannot co_await, so awaitTask() runs the opening to its end. The stores below
    // need the open database.
    _database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("account.sqlite"))));
    _diagnostics = std::make_unique<YouTubeTemporaryDiagnostics>(directory.path(), clock);
    _diagnostics->initialize();
    _youtubeNormalizer = std::make_unique<YouTubeEventNormalizer>(clock);
    _cursors = std::make_unique<YouTubeLiveChatCursorStore>(*_database, clock);
    _testTargets = std::make_unique<TikTokTestTargetStore>(*_database, clock);

    // The connectors are held by QPointer, which does not own them; the destructor has to delete
    // each one.
    _twitch = new TwitchPlatformConnector(std::make_unique<TwitchApi>(twitchApi.baseUrl(), platformRigAccessToken),
                                          TwitchEventNormalizer(clock), clock, browser, eventSub.url());
    _youtube = new YouTubePlatformConnector(
        std::make_unique<YouTubeApi>(youtubeApi.baseUrl(), platformRigAccessToken, nullptr, *_diagnostics, clock),
        *_cursors, *_youtubeNormalizer, clock, browser, *_diagnostics);
    _kick = new KickPlatformConnector(std::make_unique<KickApi>(kickApi.baseUrl(), kickApi.tokens()), clock, browser);
    auto tiktokClient = std::make_unique<TikTokApi>(tiktokApi.baseUrl(), platformRigAccessToken, nullptr);
    // Taken before the client is moved away below, when the unique_ptr becomes null. The object
    // itself stays at the same address, so the lambda's pointer remains good while the client's
    // new owner keeps it.
    TikTokApi *tiktokRaw = tiktokClient.get();
    auto normalizers = std::make_unique<TikTokNormalizers>(
        [tiktokRaw](const QString &name) { return tiktokRaw->bracketEmoteUrl(name); }, nullptr, clock);
    _tiktok = new TikTokPlatformConnector(std::move(tiktokClient), productionTikTokConnectorEnvironment(),
                                          std::move(normalizers), *_testTargets, clock, browser, translator,
                                          TikTokConnectorAddressPolicy::development);

    // Adds to both lists on each failure, so the same index in each refers to the same error. It
    // captures the rig, which must outlive the controllers.
    const auto recordError = [this](const std::exception_ptr &error) {
        actionErrors << exceptionText(error);
        actionMessages << failureMessage(error);
    };
    twitchRuntime = std::make_unique<TwitchRuntimeController>(*_twitch, recordError);
    youtubeRuntime = std::make_unique<YouTubeRuntimeController>(*_youtube, recordError);
    kickRuntime = std::make_unique<KickRuntimeController>(*_kick, recordError);
    tiktokRuntime = std::make_unique<TikTokRuntimeController>(*_tiktok, recordError, [this] { ++tiktokLinkedCalls; });
}

PlatformRuntimeRig::~PlatformRuntimeRig()
{
    // Controllers are disposed while their connectors still exist, so teardown of the connectors
    // no longer reaches the recording callbacks.
    twitchRuntime->dispose();
    youtubeRuntime->dispose();
    kickRuntime->dispose();
    tiktokRuntime->dispose();
    // Connectors go before the stores they write to; each is deleted on a
    // later turn, after what its dispose cut off has resumed.
    const QList<QPointer<PlatformConnector>> connectors{_twitch.data(), _youtube.data(), _tiktok.data(),
                                                         _kick.data()};
    for (const QPointer<PlatformConnector> &connector : connectors) {
        if (connector) {
            awaitTask(connector->dispose(), 20000);
            connector->deleteLater();
        }
    }
    // Lets the event loop carry out the deferred deletes; each QPointer turns null as its
    // connector is destroyed.
    waitUntil([&] { return !_twitch && !_youtube && !_tiktok && !_kick; });
    twitchRuntime.reset();
    youtubeRuntime.reset();
    kickRuntime.reset();
    tiktokRuntime.reset();
    // Pending cursors are written while the database is still open; closing comes last.
    awaitTask(_cursors->flush());
    _cursors.reset();
    _testTargets.reset();
    awaitTask(_database->close());
}
