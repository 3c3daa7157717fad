#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The Yandex Music API (under "/api") and its OAuth service (under "/oauth")
// on one FakeHttpServer on 127.0.0.1. The OAuth side hands out device codes,
// answers "authorization_pending" until the test confirms the code, issues
// numbered tokens ("access-1", "refresh-1", ...) and refreshes them; the API
// answers 401 to any token but the newest one. Tracks, albums, the account
// and download variants are set by the test; one-shot answers can be put in
// front of any route through server().enqueue().
class FakeYandexMusicService {
public:
    static constexpr const char *clientId = "0123456789abcdef0123456789abcdef";
    static constexpr const char *clientSecret = "fedcba9876543210fedcba9876543210";
    static constexpr const char *streamSalt = "TestSalt0123456789abcd";

    explicit FakeYandexMusicService(Clock *clock = nullptr);

    FakeHttpServer &server() { return _server; }
    QUrl apiBaseUrl() const { return _server.url(QStringLiteral("/api")); }
    QUrl oauthBaseUrl() const { return _server.url(QStringLiteral("/oauth")); }
    // A route of the API or the OAuth side ("/api/account/status").
    static QString apiPath(const QString &path) { return QStringLiteral("/api") + path; }
    static QString oauthPath(const QString &path) { return QStringLiteral("/oauth") + path; }

    // --- OAuth -----------------------------------------------------------------
    // The device code handed out next is "device-<n>" with user code
    // "USER-<n>"; `expiresIn` and `interval` are sent unless negative.
    void setDeviceCodeTimes(int expiresIn, int interval)
    {
        _deviceExpiresIn = expiresIn;
        _deviceInterval = interval;
    }
    // The user confirms the last handed-out code: the next poll gets a token.
    void confirmDeviceCode() { _confirmed = true; }
    // The lifetime sent with every token ("expires_in"); negative leaves it out.
    void setTokenLifetime(int seconds) { _tokenLifetime = seconds; }
    // Makes a refresh refuse with status 400 "invalid_grant".
    void refuseRefresh(bool refuse) { _refuseRefresh = refuse; }
    // The access token the API accepts now ("access-<n>").
    QString currentAccessToken() const { return _accessToken; }
    void setCurrentAccessToken(const QString &token) { _accessToken = token; }
    int tokensIssued() const { return _issued; }
    int refreshCount() const { return _refreshes; }

    // --- API -------------------------------------------------------------------
    void setAccount(Json result) { _account = std::move(result); }
    // "/tracks" answers the tracks of these keys ("42" or "42:7").
    void setTrack(const QString &key, Json track) { _tracks.insert(key, std::move(track)); }
    void setAlbum(const QString &albumId, Json result) { _albums.insert(albumId, std::move(result)); }
    void setDownloadInfo(const QString &trackId, Json variants) { _downloads.insert(trackId, std::move(variants)); }
    // A download-info document served at "/media/<name>".
    void setMediaDocument(const QString &name, QByteArray xml) { _media.insert(name, std::move(xml)); }
    QUrl mediaUrl(const QString &name) const { return _server.url(QStringLiteral("/media/") + name); }

    // Requests of one route, in order.
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        return _server.requestsTo(method, path);
    }
    int tokenRequests(const QString &grantType) const;

    static Json track(const QString &id, const QString &title, const QString &albumId = {});

private:
    FakeResponse tokenAnswer(const RecordedRequest &request);
    FakeResponse apiAnswer(const RecordedRequest &request);
    FakeResponse issueToken();

    FakeHttpServer _server;
    int _deviceCount = 0;
    int _deviceExpiresIn = 300;
    int _deviceInterval = 5;
    bool _confirmed = false;
    int _tokenLifetime = 3600;
    bool _refuseRefresh = false;
    QString _accessToken;
    QString _refreshToken;
    int _issued = 0;
    int _refreshes = 0;
    Json _account;
    QHash<QString, Json> _tracks;
    QHash<QString, Json> _albums;
    QHash<QString, Json> _downloads;
    QHash<QString, QByteArray> _media;
};
