/*
 * Builds the Music page of the home screen from the shell context and the account's music source.
 * Each optional sub-page is handed over as a closure, so nothing of it is built here. The Yandex
 * Music and Apple Music closures are set only when the source offers their controller or API. The
 * closures capture plain pointers and references, so the source and the shell's services must
 * outlive the finished screen.
 */
#include "app/presentation/home/home_music_section.h"

#include "app/presentation/shell_context.h"
#include "app/web_engine/web_engine_module.h"
#include "features/apple_music/application/apple_music_player_view.h"
#include "features/music_links/application/vk_browser_cookies.h"
#include "core/auth/domain/system_browser.h"
#include "features/apple_music/presentation/apple_music_prototype_panel.h"
#include "features/music_links/presentation/vk_music_debug_console.h"
#include "features/music_links/presentation/vk_music_session_section.h"
#include "features/music_screen/application/music_screen_source.h"
#include "features/music_screen/presentation/music_screen.h"
#include "features/yandex_music/data/yandex_music_endpoints.h"
#include "features/yandex_music/presentation/yandex_music_panel.h"

#include <QClipboard>
#include <QGuiApplication>

QWidget *buildHomeMusicSection(const ShellContext &context, MusicScreenSource &source,
                               std::function<QWidget *()> spotifyPage)
{
    SystemBrowser *browser = &context.browser;
    MusicViewContext music{context.theme, context.translator, context.clock,
                           [browser](const QUrl &url) { return browser->open(url); },
                           [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};
    // The empty braces hold the places of the page factories that are assigned by name below.
    MusicScreenServices services{source.musicRequests(), source.musicLinkRequests(), {}, {}, std::move(spotifyPage),
                                 {}, {}};
    if (YandexMusicConnectionController *yandex = source.yandexMusicConnection()) {
        MusicRequestCoordinator *coordinator = &source.musicRequests();
        MusicLinkRequestController *links = &source.musicLinkRequests();
        // The music context is captured by copy, which keeps this factory usable after the
        // original is moved into the screen at the end, and lets it run more than once.
        services.yandexMusicPage = [music, coordinator, links, yandex]() -> QWidget * {
            auto *panel = new YandexMusicPanel(music, *coordinator, *links, *yandex);
            panel->setSignInConfigured(YandexMusicEndpoints::fromBuild().signInConfigured());
            return panel;
        };
    }
    // The VK page's browser session (gone with the page) and its playback trace.
    LumoraThemeScope *theme = &context.theme;
    const Translator *translator = &context.translator;
    Clock *clock = &context.clock;
    const auto translate = [translator](const QString &key) { return translator->text(key); };
    WebEngineModule *pages = context.webEngine;
    // The cookies object is requested when the card is built and not here, so each card asks for
    // its own.
    services.vkSessionCard = [theme, translate, clock, pages]() -> QWidget * {
        return new VkMusicSessionSection(
            *theme, translate, *clock, pages->createBrowserCookies(),
            VkSignInPages{[pages] { return pages->ensureReady(); },
                          [pages](QWidget *parent) { return pages->createVkSignInPage(parent); }});
    };
    services.vkDebugConsole = [theme, translate, clock, coordinator = &source.musicRequests()]() -> QWidget * {
        return new VkMusicDebugConsole(*theme, translate, *clock, coordinator);
    };
    // The request coordinator is the same one the Yandex page and the VK console get, so requests
    // from all of them meet in one place.
    if (AppleMusicApi *apple = source.appleMusicApi()) {
        MusicRequestCoordinator *coordinator = &source.musicRequests();
        LumoraImageLoader *images = context.images;
        services.appleMusicPage = [music, apple, coordinator, pages, images]() -> QWidget * {
            return new AppleMusicPrototypePanel(music, AppleMusicCore{*apple, *coordinator},
                                                [pages] { return pages->createAppleMusicPlayerView(); }, images);
        };
    }
    return new MusicScreen(std::move(music), std::move(services));
}
