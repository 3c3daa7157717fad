#pragma once

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Pages on 127.0.0.1 that behave like the embeds the link player drives:
//  - "/youtube/player?mode=…&duration=…": the hosted YouTube player page
//    (its `lumoraLinkPlayer` object and wrapper messages through
//    chrome.webview.postMessage); mode "play" plays to its end on a fast
//    timeline, "error" reports error 150 and never plays, "forged" also
//    writes messages without the load's secret from the page and a frame;
//  - "/audio<owner>_<id>": a VK mobile audio page with the requested row,
//    another row, a previous song that starts by itself, and a play button
//    that plays a short clip fast; "/login" for a signed-out page;
//    with setVkHostileFrame(event), the VK page also holds a frame of
//    another origin ("localhost" instead of 127.0.0.1) that keeps forging
//    that event: as the bridge and as a bootstrap report relayed to the
//    top document, and straight to the program without a secret; the top
//    page asks for "/forgery-seen" once a forgery reached it; with
//    setHostilePage, a hostile page acts on the player's page (below);
//    each page asks for "/youtube/played-out?duration=…" or
//    "/vk/played-out?id=…" as its own track reaches its end;
//  - "/stranger": a page of no provider;
//  - "/opens?to=…": a page that opens a pop-up of that address at once and
//    is titled "opened" half a second later;
//  - "/clip.wav?seconds=…": silent audio of that length (also for mpv);
//  - "/session/set" and "/session/clear": set or expire a "remixsid" cookie.
class FakeMusicLinkPages {
public:
    FakeMusicLinkPages();

    FakeHttpServer &server() { return _server; }
    QUrl url(const QString &pathAndQuery) const { return _server.url(pathAndQuery); }

    // A 16-bit mono 8 kHz WAV of silence.
    static QByteArray silentWav(double seconds);
    // The hosted YouTube player page (its query: "mode", "duration").
    static QByteArray youtubePlayerPage();

    // What the hostile frame does besides forging.
    enum class HostileFrame {
        // Nothing more: it can only guess the secret.
        guesses,
        // Defines a "secret" setter on Object.prototype and makes its own
        // copy of the page scripts report what it can no longer send to the
        // top document (an unclonable function on Object.prototype).
        stealsThroughASetter,
        // Adds "provider", "event" and an unclonable function to
        // Object.prototype, so its own copy of the page scripts reports
        // that event as another provider.
        pollutesPrototypes,
        // Opens a pop-up of its own origin (then asks for "/hostile-opened")
        // that steals as above from the page it would take over, and there
        // also answers the YouTube state check with a finished track.
        opensAPopUp,
    };
    // The page event ("ended", "error", "loginRequired", "duration") a
    // hostile frame on the VK and the YouTube page forges; empty: no frame.
    void setHostileFrame(HostileFrame attack, const QString &event)
    {
        _hostileAttack = attack;
        _hostileEvent = event;
    }

    // What a hostile page does to the request's own page half a second
    // after its frame loads (`replacesTheTopWhileItLoads`: at once): from a frame of another site ("localhost"), except
    // `pushesAnotherPath` and `refreshesToAnotherTrack`, done by the page
    // itself. Repeated, it does so three times 400 ms apart, and a
    // reloading frame reloads the first three loads of the page; once, the
    // first frame acts once. The provider's other page (the hosted page
    // with a 3 s track "?duration=3&mode=play", in error mode
    // "?duration=600&mode=error", or the VK track "-2001_99") gets no
    // hostile page. Each action asks for "/hostile-acted?do=…".
    enum class HostilePage {
        none,
        // A pop-up of the provider's other page.
        popsUpAnotherTrack,
        popsUpAnErrorPage,
        // top.location to the provider's other page.
        sendsTheTopToAnotherTrack,
        // top.location to the page's own address: a reload.
        reloadsTheTop,
        // An endless loop in the frame.
        keepsBusy,
        // The page pushes other paths into its history.
        pushesAnotherPath,
        // top.location.replace (a client redirect) to the provider's other
        // page, to the own page's path with another query, or to a page of
        // no provider ("/stranger") on the own page's origin.
        replacesTheTopWithAnotherTrack,
        replacesTheTopWithAnotherQuery,
        replacesTheTopWithAStranger,
        // top.location.replace to the provider's other page at once, while
        // the own page still loads (its frame has not finished).
        replacesTheTopWhileItLoads,
        // The page's own meta refresh to the provider's other page.
        refreshesToAnotherTrack,
        // top.location to the page's own address, whose second load the
        // server redirects: the hosted page to "/stranger", the VK page to
        // its sign-in page "/login".
        reloadsIntoAServerRedirect,
    };
    void setHostilePage(HostilePage page, bool repeated)
    {
        _hostilePage = page;
        _hostileRepeats = repeated;
    }
    // The path and query of the provider's other page the hostile page uses.
    static QString otherTrackOf(HostilePage page, bool vk);
    // Where the hostile page sends the top document of the own page at
    // `ownAddress` (its path and query); empty: nowhere.
    static QString topTargetOf(HostilePage page, bool vk, const QString &ownAddress);

private:
    // The hostile frame's tag for a page of that request (empty: none).
    QByteArray hostileFrame(const QString &requestedId) const;
    // What the hostile page puts into the page at `ownAddress` (its path
    // and query; empty: nothing).
    QByteArray hostilePage(const QString &ownAddress, bool vk);

    FakeHttpServer _server;
    HostileFrame _hostileAttack = HostileFrame::guesses;
    QString _hostileEvent;
    HostilePage _hostilePage = HostilePage::none;
    bool _hostileRepeats = false;
    int _hostilePagesServed = 0;
    // Loads of the own page under `reloadsIntoAServerRedirect`.
    int _ownPagesServed = 0;
};
