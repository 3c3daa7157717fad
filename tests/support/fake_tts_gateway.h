#pragma once

#include "support/fake_http_server.h"

#include <QString>

// The product API's hosted speech endpoints ("tts/voices", "tts/synthesize")
// on a FakeHttpServer. By default the catalog answers a small valid list and
// synthesis answers a canonical WAV that echoes the request id; one-shot
// answers (401 then 200, error bodies, a wrong request-id header, slow or
// held answers, wrong media types) can be scripted before.
class FakeTtsGateway {
public:
    static constexpr const char *voicesPath = "/api/v1/tts/voices";
    static constexpr const char *synthesizePath = "/api/v1/tts/synthesize";

    explicit FakeTtsGateway(Clock *clock = nullptr);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return _server; }

    void setCatalog(Json catalog) { _catalog = std::move(catalog); }
    void setWav(QByteArray wav) { _wav = std::move(wav); }
    // The next synthesis (or catalog) request gets this answer. A synthesis
    // answer built with echoRequestId() carries the request id that was sent.
    void answerNextSynthesis(FakeResponse response, bool echoRequestId = true);
    void answerNextCatalog(FakeResponse response);

    QList<RecordedRequest> synthesisRequests() const;
    QList<RecordedRequest> catalogRequests() const;

    static Json defaultCatalog();
    // A canonical 44-byte-header PCM WAV with `dataBytes` of silence.
    static QByteArray wav(quint32 byteRate, quint32 dataBytes);

private:
    struct Scripted {
        FakeResponse response;
        bool echo = true;
    };
    FakeHttpServer _server;
    Json _catalog = defaultCatalog();
    QByteArray _wav = wav(48000, 48000);
    QList<Scripted> _synthesis;
};
