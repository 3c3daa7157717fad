#pragma once

#include "../../runtime/platform_runtime_rig.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>

#include <gtest/gtest.h>

// The core as the connections screen sees it: the rig's four runtime
// controllers, and connections the test sets directly (the cards read a
// platform's status only through connectionFor).
class ScriptedPlatformFacade final : public QObject, public PlatformScreenFacade {
    Q_OBJECT

public:
    explicit ScriptedPlatformFacade(PlatformRuntimeRig &rig) : _rig(rig)
    {
        // The list type is spelled out because the four pointers have different types, and a bare
        // braced list could not deduce a common one. Passing `this` as context drops these
        // connections when the facade is destroyed.
        for (PlatformRuntimeController *runtime : std::initializer_list<PlatformRuntimeController *>{
                 rig.twitchRuntime.get(), rig.youtubeRuntime.get(), rig.tiktokRuntime.get(), rig.kickRuntime.get()})
            QObject::connect(runtime, &PlatformRuntimeController::changed, this, [this] { emit changed(); });
    }

    TwitchRuntimeController &twitchRuntime() const override { return *_rig.twitchRuntime; }
    YouTubeRuntimeController &youtubeRuntime() const override { return *_rig.youtubeRuntime; }
    TikTokRuntimeController &tiktokRuntime() const override { return *_rig.tiktokRuntime; }
    KickRuntimeController &kickRuntime() const override { return *_rig.kickRuntime; }

    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const override
    {
        // A platform the test never set gives nullopt, which differs from a stored connection; a
        // found entry is returned as a copy.
        const auto found = connections.constFind(platform);
        return found == connections.cend() ? std::nullopt : std::optional<PlatformConnection>(*found);
    }
    TikTokAutomationSettings tiktokAutomationSettings() const override { return automation; }
    void setTikTokAutoConnectWhenAnotherPlatformGoesLive(bool enabled) override
    {
        // Each call is logged, repeats included: enabling twice leaves {true, true} here, though
        // the setting itself does not change the second time.
        automationRequests << enabled;
        automation = TikTokAutomationSettings(enabled);
        emit changed();
    }
    QCoro::Task<void> disconnectTikTokLive() override
    {
        // Only the count goes up. The stored connections stay as they were and `changed` is not
        // emitted, so a test that wants the card to react must change the state itself.
        ++tiktokDisconnects;
        co_return;
    }
    QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) override
    {
        // The listener is tied to `context` and stops being called once that object is destroyed;
        // the returned handle allows disconnecting earlier.
        return QObject::connect(this, &ScriptedPlatformFacade::changed, context, std::move(listener));
    }

    void setConnection(const PlatformConnection &connection)
    {
        // One entry is kept per platform, so a second call for the same platform replaces the
        // first.
        connections.insert(connection.platform(), connection);
        emit changed();
    }
    void notify() { emit changed(); }

    QHash<StreamPlatform, PlatformConnection> connections;
    TikTokAutomationSettings automation;
    QList<bool> automationRequests;
    int tiktokDisconnects = 0;

Q_SIGNALS:
    void changed();

private:
    PlatformRuntimeRig &_rig;
};

// The connections screen's world: the rig, the scripted facade, a theme on a
// virtual clock with animations off, and the texts (`translator`).
class ConnectionsUiTest : public ::testing::Test {
protected:
    // Without `texts`, the rig's translator serves both the theme scope and the shell context, so
    // the two agree on language.
    explicit ConnectionsUiTest(const Translator *texts = nullptr)
        : scope{clock, texts ? *texts : rig.translator, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))},
          context{scope, texts ? *texts : rig.translator, toasts, clock, rig.browser, ShellLinks{}, &images}
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
    }

    // Links a platform through its fake product API and a refresh.
    void link(StreamPlatform platform, bool reauthorizationRequired = false)
    {
        // Each case prepares the fake's status before awaiting the refresh, since the refresh
        // reads it. Nothing is added to the facade's `connections`, so connectionFor still needs a
        // separate setConnection.
        switch (platform) {
        case StreamPlatform::twitch:
            rig.twitchApi.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
            rig.twitchApi.status["reauthorizationRequired"] = reauthorizationRequired;
            awaitTask(rig.twitch().refreshLinkState());
            break;
        case StreamPlatform::youtube: {
            Json status{{"linked", true},
                        {"youtubeChannelId", "UCstreamer"},
                        {"displayName", "Streamer"},
                        {"scopes", Json::array({"youtube.readonly"})},
                        {"reauthorizationRequired", reauthorizationRequired}};
            rig.youtubeApi.server.route("GET", FakeYouTubeApi::path(QStringLiteral("status")),
                                        FakeResponse::json(200, status));
            awaitTask(rig.youtube().refreshLinkState());
            break;
        }
        case StreamPlatform::tiktok: {
            Json status = FakeTikTokApi::linkedStatus();
            status["reauthorizationRequired"] = reauthorizationRequired;
            rig.tiktokApi.setStatus(status);
            awaitTask(rig.tiktok().refreshLinkState());
            break;
        }
        case StreamPlatform::kick: {
            Json status = FakeKickApi::linkedStatus();
            status["reauthorizationRequired"] = reauthorizationRequired;
            rig.kickApi.setStatus(status);
            awaitTask(rig.kick().refreshLinkState());
            break;
        }
        }
        facade.notify();
    }

    // Shows a card `width` wide at the height a grid row gives it (at least
    // the card's 214 px).
    static void placeCard(QWidget &card, int width)
    {
        // The first pass shows the card at the minimum height so that its layout is settled before
        // heightForWidth is asked. An answer of 260 then gives 260, while 180, or -1 for a card
        // without height-for-width, gives 214.
        card.resize(width, 214);
        card.show();
        settle();
        card.resize(width, std::max(214, card.heightForWidth(width)));
        settle();
    }

    static void settle()
    {
        // Handling one event can post others, hence several rounds; work that needs a fourth stays
        // pending. Deferred deletes are sent explicitly because processEvents alone does not
        // deliver them outside a running event loop.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Declaration order matters from here down: members are built top to bottom and destroyed in
    // reverse. The rig takes the clock, the facade keeps a reference to the rig, and `context`
    // comes last because it is given the scope, toasts and images.
    VirtualClock clock;
    PlatformRuntimeRig rig{clock};
    ScriptedPlatformFacade facade{rig};
    DevToolsVisibility devTools;
    LumoraThemeScope scope;
    LumoraToastController toasts{clock};
    LumoraImageLoader images{clock};
    ShellContext context;
};
