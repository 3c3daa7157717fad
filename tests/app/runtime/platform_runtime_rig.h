#pragma once

#include "ui/localization/translator.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "features/youtube/data/youtube_event_normalizer.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "support/fake_eventsub_server.h"
#include "support/fake_kick_api.h"
#include "support/fake_tiktok_api.h"
#include "support/fake_tiktok_connector_service.h"
#include "support/fake_twitch_api.h"
#include "support/fake_youtube_api.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class KickPlatformConnector;
class LumoraDatabase;
class TikTokPlatformConnector;
class TikTokTestTargetStore;
class TwitchPlatformConnector;
class YouTubeLiveChatCursorStore;
class YouTubePlatformConnector;

// Texts of "ui." keys as the keys themselves: tests compare keys.
class KeyEchoTranslator final : public Translator {
public:
    using Translator::text;
    QString text(const QString &key) const override;
};

// The four real platform connectors of one account, each against its fake
// product API (and TikTok's connector service) on 127.0.0.1, over a
// temporary database, with the four runtime controllers around them. The
// action-error callback records each failure's text.
class PlatformRuntimeRig {
public:
    explicit PlatformRuntimeRig(VirtualClock &clock);
    ~PlatformRuntimeRig();

    VirtualClock &clock;
    QTemporaryDir directory;
    KeyEchoTranslator translator;
    RecordingSystemBrowser browser;
    FakeTwitchApi twitchApi;
    // Twitch's EventSub socket stays on 127.0.0.1 too.
    FakeEventSubServer eventSub;
    FakeYouTubeApi youtubeApi;
    FakeKickApi kickApi;
    FakeTikTokConnectorService tiktokService;
    FakeTikTokApi tiktokApi;

    TwitchPlatformConnector &twitch() const { return *_twitch; }
    YouTubePlatformConnector &youtube() const { return *_youtube; }
    TikTokPlatformConnector &tiktok() const { return *_tiktok; }
    KickPlatformConnector &kick() const { return *_kick; }

    std::unique_ptr<TwitchRuntimeController> twitchRuntime;
    std::unique_ptr<YouTubeRuntimeController> youtubeRuntime;
    std::unique_ptr<TikTokRuntimeController> tiktokRuntime;
    std::unique_ptr<KickRuntimeController> kickRuntime;

    // What the action-error callback received, in order: the text form, and
    // the words the program's status line takes (failureMessage).
    QStringList actionErrors;
    QStringList actionMessages;
    int tiktokLinkedCalls = 0;

private:
    std::unique_ptr<LumoraDatabase> _database;
    std::unique_ptr<YouTubeTemporaryDiagnostics> _diagnostics;
    std::unique_ptr<YouTubeEventNormalizer> _youtubeNormalizer;
    std::unique_ptr<YouTubeLiveChatCursorStore> _cursors;
    std::unique_ptr<TikTokTestTargetStore> _testTargets;
    QPointer<TwitchPlatformConnector> _twitch;
    QPointer<YouTubePlatformConnector> _youtube;
    QPointer<TikTokPlatformConnector> _tiktok;
    QPointer<KickPlatformConnector> _kick;
};
