/*
 * Serves canned speech answers over an HTTP test server, with one handler for the voice catalog
 * and one for synthesis. The synthesis handler uses up scripted answers first, in the order they
 * were added, and falls back to the stored WAV once that list is empty. Both handlers read the
 * members at request time, so a catalog or WAV set later applies to the requests that follow. They
 * capture this object's address, so it must stay where it was built.
 */
#include "support/fake_tts_gateway.h"

#include <QtEndian>

namespace {

void appendU32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendU16(QByteArray &bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

} // namespace

FakeTtsGateway::FakeTtsGateway(Clock *clock) : _server(clock)
{
    _server.route("GET", QString::fromLatin1(voicesPath),
                  [this](const RecordedRequest &) { return FakeResponse::json(200, _catalog); });
    _server.route("POST", QString::fromLatin1(synthesizePath), [this](const RecordedRequest &request) {
        QByteArray requestId;
        // A body that does not parse, or whose requestId is not a string, leaves the id empty and
        // the request is still answered.
        try {
            requestId = QByteArray::fromStdString(request.json().value("requestId", std::string()));
        } catch (const std::exception &) {
        }
        if (!_synthesis.isEmpty()) {
            const Scripted next = _synthesis.takeFirst();
            // Without the echo the response goes out as scripted, which lets a test send a wrong
            // id or none.
            return next.echo ? next.response.withHeader("x-lumora-tts-request-id", requestId) : next.response;
        }
        FakeResponse answer = FakeResponse::text(200, _wav, "audio/wav");
        return answer.withHeader("x-lumora-tts-request-id", requestId).withHeader("x-lumora-tts-provider", "fake-engine");
    });
}

QString FakeTtsGateway::baseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

void FakeTtsGateway::answerNextSynthesis(FakeResponse response, bool echoRequestId)
{
    _synthesis.append({std::move(response), echoRequestId});
}

void FakeTtsGateway::answerNextCatalog(FakeResponse response)
{
    // Queued on the server itself, because a catalog answer needs nothing from the request, unlike
    // a synthesis answer that echoes an id.
    _server.enqueue("GET", QString::fromLatin1(voicesPath), std::move(response));
}

QList<RecordedRequest> FakeTtsGateway::synthesisRequests() const
{
    return _server.requestsTo("POST", QString::fromLatin1(synthesizePath));
}

QList<RecordedRequest> FakeTtsGateway::catalogRequests() const
{
    return _server.requestsTo("GET", QString::fromLatin1(voicesPath));
}

Json FakeTtsGateway::defaultCatalog()
{
    Json catalog = Json::object();
    catalog["provider"] = "fake-engine";
    catalog["tiers"] = Json::array({Json{{"id", "basic"}, {"label", "Basic"}}, Json{{"id", "premium"}, {"label", "Premium"}}});
    catalog["voices"] = Json::array({
        Json{{"id", "en-nova"}, {"provider", "fake"}, {"name", "en-US-Nova"}, {"languageCodes", Json::array({"en-US"})}},
        Json{{"id", "ru-olga"}, {"provider", "fake"}, {"name", "ru-RU-Olga"}, {"languageCodes", Json::array({"ru-RU"})},
             {"tierId", "premium"}},
    });
    return catalog;
}

QByteArray FakeTtsGateway::wav(quint32 byteRate, quint32 dataBytes)
{
    QByteArray bytes("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36: 48000
    // data bytes give 48036.
    appendU32(bytes, 36 + dataBytes);
    bytes.append("WAVEfmt ");
    appendU32(bytes, 16);
    appendU16(bytes, 1);
    appendU16(bytes, 1);
    // Mono 16-bit samples take 2 bytes each, so the sample rate is half the byte rate: 48000 bytes
    // per second means 24000 Hz, and 48000 data bytes last one second.
    appendU32(bytes, byteRate / 2);
    appendU32(bytes, byteRate);
    appendU16(bytes, 2);
    appendU16(bytes, 16);
    bytes.append("data");
    appendU32(bytes, dataBytes);
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}
