/*
 * Puts together a music link player from the API address, the web engine and the account. The
 * address decides which streams are accepted, and the web engine, if there is one, supplies the
 * pages. The result owns the backends while the widget belongs to its Qt parent; the player's
 * state refers to the backends, so they must outlive it.
 */
#include "app/presentation/home/home_link_player.h"

#include "app/runtime/desktop_core_facade.h"
#include "app/web_engine/unavailable_web_views.h"
#include "app/web_engine/web_engine_module.h"
#include "core/auth/domain/browser_address_policy.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/presentation/music_link_player.h"
#include "features/music_links/presentation/desktop_music_link_backends.h"
#include "ui/localization/translator.h"

HomeLinkPlayer HomeLinkPlayer::build(Clock &clock, LumoraThemeScope &theme, const Translator &translator,
                                     LumoraImageLoader *images, const QString &apiBaseUrl, DesktopCoreFacade &core,
                                     WebEngineModule *webEngine, QWidget *parent)
{
    MusicLinkPlayerState::Options options;
    options.apiBaseUrl = apiBaseUrl;
    options.streamPolicy = browserAddressPolicyFor(QUrl(apiBaseUrl));
    MpvMusicLinkMediaPlayer::Options media;
    // A local deployment (the product API on loopback http) may stream from loopback too.
    if (options.streamPolicy == BrowserAddressPolicy::development)
        media.networkProtocols = QStringLiteral("http,https,tls,tcp");
    HomeLinkPlayer built;
    WebEngineModule *pages = webEngine;
    // The pointer is used only when these functions run, so creating them with a null module does
    // no harm; they are replaced below in that case.
    MusicLinkWebViews views{[pages] { return pages->ensureReady(); }, [pages] { return pages->createMusicLinkWebView(); }};
    if (!pages) {
        // A window without web pages: a link request that needs one fails with the reason.
        views = MusicLinkWebViews{[]() -> QCoro::Task<void> { co_return; },
                                  [] { return std::make_unique<UnavailableMusicLinkWebView>(
                                           QStringLiteral("This window shows no web pages.")); }};
    }
    built.backends = std::make_unique<DesktopMusicLinkBackends>(std::move(views), media);
    const Translator *texts = &translator;
    options.translate = [texts](const QString &key) { return texts->text(key); };
    // The state receives a reference to the backends. Returning the result moves the owning
    // pointer, not the object, so the reference stays valid.
    auto *player = new MusicLinkPlayer(std::make_unique<MusicLinkPlayerState>(clock, *built.backends, options), theme,
                                       options.translate, images, parent);
    DesktopCoreFacade *source = &core;
    const auto followCore = [player, source] {
        player->setServices(source->musicCoordinator(), source->musicLinkRequestController());
    };
    // Called once by hand, because the signal reports later changes only. The connection ends with
    // the player.
    followCore();
    QObject::connect(&core, &DesktopCoreFacade::changed, player, followCore);
    built.player = player;
    return built;
}
