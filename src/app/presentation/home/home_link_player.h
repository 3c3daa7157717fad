#pragma once

#include <QString>

#include <memory>

class Clock;
class DesktopCoreFacade;
class LumoraImageLoader;
class LumoraThemeScope;
class MusicLinkPlayer;
class MusicLinkPlaybackBackends;
class QWidget;
class Translator;
class WebEngineModule;

// The workspace's one link player as the home screen builds it: the
// program's web pages and the libmpv player, on the product API's address (a deployment
// on loopback http may stream from loopback too), following the account's
// coordinator and link requests whenever the core changes. The backends
// must outlive the player. Without a web engine (a test's window) a request
// that needs a page fails with the reason.
struct HomeLinkPlayer {
    std::unique_ptr<MusicLinkPlaybackBackends> backends;
    MusicLinkPlayer *player = nullptr;

    static HomeLinkPlayer build(Clock &clock, LumoraThemeScope &theme, const Translator &translator,
                                LumoraImageLoader *images, const QString &apiBaseUrl, DesktopCoreFacade &core,
                                WebEngineModule *webEngine, QWidget *parent = nullptr);
};
