#pragma once

#include "connector_fault_peer.h"
#include "features/youtube/data/youtube_event_normalizer.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "support/fake_youtube_api.h"
#include "support/recording_system_browser.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <random>

class LumoraDatabase;
class VirtualClock;
class YouTubeLiveChatCursorStore;
class YouTubePlatformConnector;

// The YouTube side of the fault suite: the product API's streamed live chat,
// a JSON array of pages ("[page,page,…]") held open per request. Page i
// holds message i and the token "p<i+1>" of the page after it; a request
// with pageToken "p<k>" starts at page k, as YouTube's streamList does. It
// resumes: the connector asks again from the newest token it has kept, so
// order is checked. A resend is page i sent again, token and all, so it
// also winds the connector's token back, which only means more replays.
// Pages go out split at random bytes; a graceful close ends the array and
// the body, which the connector takes as a rollover.
class YouTubeFaultPeer final : public ConnectorFaultPeer {
public:
    explicit YouTubeFaultPeer(VirtualClock &clock);
    ~YouTubeFaultPeer() override;

    QString name() const override { return QStringLiteral("YouTube"); }
    StreamPlatform platform() const override { return StreamPlatform::youtube; }
    bool resumesInOrder() const override { return true; }
    PlatformConnector &connector() override;
    void prepare() override;
    bool channelOpen() const override;
    bool connectorWaitingToReconnect() const override;
    // Up only once a reconnect attempt has ended: a break inside the attempt
    // would count against the attempts the connector allows itself.
    bool connectorChannelUp() override;
    int channelsOpened() const override;
    int connectionAttempts() const override;
    int resumeIndex(int next) const override;
    void send(int index) override;
    void sendTorn(int index) override;
    void close(bool graceful) override;
    QString platformEventIdOf(int index) const override;
    // "stream online", sent once when the connector first sees the broadcast live.
    bool isConnectorOwnEvent(const QString &platformEventId) const override;

    // Message `index` as a live chat item.
    static Json itemAt(int index);
    // The page that carries message `index`.
    static Json pageAt(int index);

private:
    // The bytes that go before the next page on the current stream: the
    // array's opening bracket on a fresh stream, else the separator.
    QByteArray lead();
    void sendInPieces(const QByteArray &bytes);

    VirtualClock &_clock;
    QTemporaryDir _directory;
    FakeYouTubeApi _api;
    RecordingSystemBrowser _browser;
    std::unique_ptr<LumoraDatabase> _database;
    std::unique_ptr<YouTubeLiveChatCursorStore> _cursors;
    YouTubeTemporaryDiagnostics _diagnostics;
    YouTubeEventNormalizer _normalizer;
    QPointer<YouTubePlatformConnector> _connector;
    QPointer<FakeEventStream> _opened; // the stream whose array has begun
    std::mt19937 _random{2027};
};
