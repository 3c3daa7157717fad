#pragma once

#include "support/fake_http_server.h"

#include <QString>

// The Gemini API's voice list ("/v1beta/voices") and interactions
// ("/v1beta/interactions") on a FakeHttpServer. By default the voice list is
// one empty page and speech answers 0.5 s of raw PCM in "output_audio";
// pages and answers can be scripted.
class FakeGeminiApi {
public:
    static constexpr const char *voicesPath = "/v1beta/voices";
    static constexpr const char *interactionsPath = "/v1beta/interactions";

    explicit FakeGeminiApi(Clock *clock = nullptr);

    QUrl host() const { return _server.baseUrl(); }
    FakeHttpServer &server() { return _server; }

    void enqueueVoicePage(FakeResponse response);
    void enqueueSpeech(FakeResponse response);

    QList<RecordedRequest> voiceRequests() const;
    QList<RecordedRequest> speechRequests() const;

    // {"output_audio": {"data": base64}}
    static Json audioAnswer(const QByteArray &audio);

private:
    FakeHttpServer _server;
};
