#pragma once

#include "core/common/clock.h"
#include "support/fake_http_server.h"
#include "support/fake_moderation_relay.h"
#include "support/fake_widget_web_site.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <memory>

// The product service as one loopback server for a whole running program:
// the browser sign-in and its code exchange, token refresh and sign-out, the
// release check (always "up to date"), the moderation relay and room (no
// moderator yet), the link status of Twitch, TikTok and Kick (not linked)
// and of YouTube (linked, with a live broadcast whose chat it feeds), the
// hosted speech (a small voice catalog; each synthesis answers silence as
// long as a voice would take to read the text), every other product path
// answered 404. Beside the API it serves the fake widget web
// site (bootstrap page, renderers, themes) at the local profile's widget
// web address. It keeps a log of what it was asked and counts
// the bytes the program uploads to the relay. The whole-program test runs
// it in-process; `lumora_local_service` runs it for a developer by hand.
//
// Sign-in: "auth/google/start?desktop_challenge=C" answers with a redirect
// to "lumora://auth/callback?code=…"; the exchange accepts that code once,
// together with the verifier whose SHA-256 (lower-case hex) is C. A code
// for a known challenge can also be issued directly (issueCode), as the
// browser half of a sign-in started on an earlier run.
class LocalProductService {
public:
    // One answered request, as the log keeps it.
    struct LoggedRequest {
        QByteArray method;
        QString path;
        int status = 0;
        qsizetype bytesReceived = 0;
    };

    // The signed-in account of every exchange.
    static constexpr const char *userId = "local-streamer";
    static constexpr const char *userDisplayName = "Local Streamer";
    // The service's own paths, outside the product API.
    static constexpr const char *statsPath = "/local-service/stats";
    static constexpr const char *codesPath = "/local-service/codes";
    static constexpr const char *chatPath = "/local-service/chat";
    // POST {"text": …, "author": …}: one chat message with that text.
    static constexpr const char *chatMessagePath = "/local-service/chat/message";
    // The hosted page the link player opens for a resolved YouTube link.
    static constexpr const char *musicPlayerPath = "/api/v1/music/local-player";

    // Port 0 takes a free one; isListening() tells whether the port was free.
    // The Spotify player's time runs on `clock` (none: the system's).
    explicit LocalProductService(quint16 port = 0, Clock *clock = nullptr);
    ~LocalProductService();

    bool isListening() const { return _server->isListening(); }
    QString listenError() const { return _server->listenError(); }
    quint16 port() const { return _server->port(); }
    // "http://127.0.0.1:<port>/api/v1"
    QString apiBaseUrl() const;
    // The widget web site's bootstrap page, "<api base>/widget": where the
    // program's local profile puts it, so a copied browser-source address
    // opens the overlay (the fake widget web site of the tests serves it).
    QUrl widgetBootstrapAddress() const { return _widgetSite->bootstrapAddress(); }

    // A single-use code for the sign-in whose challenge is `challenge`.
    QString issueCode(const QString &challenge);
    static QString challengeOf(const QString &verifier);

    const QList<LoggedRequest> &log() const { return _log; }
    int countOf(const QByteArray &method, const QString &path) const;
    // Exchanges answered with tokens.
    int signIns() const { return _signIns; }
    // Bytes of the requests the program sent to the relay (request line,
    // headers and body as received).
    qint64 relayBytesUploaded() const { return _relayBytes; }
    Json stats() const;

    // Chat messages per second on every open YouTube chat stream (0 stops
    // it). Sent in pages, 20 times a second at most.
    void setChatRate(double perSecond);
    double chatRate() const { return _chatRate; }
    qint64 chatMessagesSent() const { return _chatSent; }
    // Hosted syntheses answered.
    qint64 syntheses() const { return _syntheses; }
    int openChatStreams() const;

    // Puts one chat message with `text` from `author` on every open YouTube
    // chat stream: it reaches the signed-in account's event road. Gives the
    // number of streams it went to.
    int postChatText(const QString &text, const QString &author = QStringLiteral("Viewer"));

    // Music: the link resolver answers YouTube links with a short track that
    // plays on the local player page; Spotify is linked to one active
    // device, its search finds one track and a start plays it: its position
    // runs with the clock until the track's end, where it stops.
    Json spotifyPlayback() const;

    // Called after each answer (the program prints it).
    void setRequestObserver(std::function<void(const LoggedRequest &)> observer) { _observer = std::move(observer); }

private:
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse exchange(const RecordedRequest &request);
    FakeResponse refresh(const RecordedRequest &request);
    Json issueTokens();
    FakeResponse youTube(const QString &endpoint);
    // The music paths (local_product_music.cpp); none for any other path.
    std::optional<FakeResponse> music(const RecordedRequest &request, const QString &api);
    // The hosted speech paths (local_product_speech.cpp); none for any other path.
    std::optional<FakeResponse> speech(const RecordedRequest &request, const QString &api);
    FakeResponse resolveMusicLink(const RecordedRequest &request);
    FakeResponse spotify(const RecordedRequest &request, const QString &endpoint);
    void feedChat();

    std::unique_ptr<FakeHttpServer> _server;
    FakeModerationRelay _relay;
    std::unique_ptr<FakeWidgetWebSite> _widgetSite;
    QHash<QString, QString> _challengeOfCode;
    QHash<QString, bool> _liveRefreshTokens;
    QList<LoggedRequest> _log;
    std::function<void(const LoggedRequest &)> _observer;
    int _nextCode = 1;
    int _nextToken = 1;
    int _signIns = 0;
    qint64 _relayBytes = 0;
    QList<QPointer<FakeEventStream>> _chatStreams;
    QTimer _chatTimer;
    QElapsedTimer _chatClock;
    double _chatRate = 0;
    double _chatDue = 0;
    qint64 _chatSent = 0;
    qint64 _syntheses = 0;
    QString _broadcastStart;
    qint64 _postedChat = 0;
    Json _spotifyPlayback = Json::object();
    // Since when the Spotify track plays, and from which position (ms).
    std::optional<UtcTime> _spotifyPlayingSince;
    qint64 _spotifyStartPositionMs = 0;
    std::unique_ptr<Clock> _ownClock;
    Clock *_clock;
};
