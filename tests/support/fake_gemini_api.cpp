/*
 * Scripts two routes on a FakeHttpServer: each starts with a standing 200 answer, and enqueued
 * answers are used up once, in order, before the standing one applies again.
 */
#include "support/fake_gemini_api.h"

FakeGeminiApi::FakeGeminiApi(Clock *clock) : _server(clock)
{
    _server.route("GET", QString::fromLatin1(voicesPath), FakeResponse::json(200, Json{{"voices", Json::array()}}));
    _server.route("POST", QString::fromLatin1(interactionsPath),
                  FakeResponse::json(200, audioAnswer(QByteArray(24000, '\x01'))));
}

void FakeGeminiApi::enqueueVoicePage(FakeResponse response)
{
    _server.enqueue("GET", QString::fromLatin1(voicesPath), std::move(response));
}

void FakeGeminiApi::enqueueSpeech(FakeResponse response)
{
    _server.enqueue("POST", QString::fromLatin1(interactionsPath), std::move(response));
}

QList<RecordedRequest> FakeGeminiApi::voiceRequests() const
{
    return _server.requestsTo("GET", QString::fromLatin1(voicesPath));
}

QList<RecordedRequest> FakeGeminiApi::speechRequests() const
{
    return _server.requestsTo("POST", QString::fromLatin1(interactionsPath));
}

Json FakeGeminiApi::audioAnswer(const QByteArray &audio)
{
    // Base64 lets raw bytes travel in a JSON string: 24000 bytes become 32000 characters.
    return Json{{"output_audio", Json{{"data", audio.toBase64().toStdString()}}}};
}
