// The local product service's hosted speech paths: the voice catalog and a
// synthesis that answers silence as long as a voice would take to read the
// text, so a running program plays each utterance for a realistic time.

#include "support/local_product_service.h"

#include "core/common/json.h"
#include "support/fake_tts_gateway.h"

#include <algorithm>

namespace {

// 24 kHz, 16-bit mono.
constexpr quint32 speechByteRate = 48000;
// About the pace of a hosted voice, within what one chat line takes.
constexpr int speechMsPerCharacter = 60;
constexpr int shortestSpeechMs = 500;
constexpr int longestSpeechMs = 8000;

} // namespace

std::optional<FakeResponse> LocalProductService::speech(const RecordedRequest &request, const QString &api)
{
    if (request.method == "GET" && api == u"tts/voices")
        return FakeResponse::json(200, FakeTtsGateway::defaultCatalog());
    if (request.method != "POST" || api != u"tts/synthesize")
        return std::nullopt;
    Json body;
    try {
        body = request.json();
    } catch (const std::exception &) {
    }
    if (!body.is_object() || !body.contains("requestId") || !body["requestId"].is_string() || !body.contains("text")
        || !body["text"].is_string())
        return FakeResponse::json(400, Json{{"code", "TTS_INVALID_REQUEST"}, {"message", "requestId and text are required."}});
    const QString text = jsonStringValue(body["text"]);
    const int ms = std::clamp(static_cast<int>(text.size()) * speechMsPerCharacter, shortestSpeechMs, longestSpeechMs);
    // Whole samples of silence.
    const quint32 dataBytes = static_cast<quint32>(static_cast<qint64>(speechByteRate) * ms / 1000) & ~1u;
    ++_syntheses;
    return FakeResponse::text(200, FakeTtsGateway::wav(speechByteRate, dataBytes), "audio/wav")
        .withHeader("x-lumora-tts-request-id", jsonStringValue(body["requestId"]).toUtf8())
        .withHeader("x-lumora-tts-provider", "local-service");
}
