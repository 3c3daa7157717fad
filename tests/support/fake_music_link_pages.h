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
//    page asks for "/forgery-seen" once a forgery reached it;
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

private:
    // The hostile frame's tag for a page of that request (empty: none).
    QByteArray hostileFrame(const QString &requestedId) const;

    FakeHttpServer _server;
    HostileFrame _hostileAttack = HostileFrame::guesses;
    QString _hostileEvent;
};
