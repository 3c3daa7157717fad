/*
 * Lists voices and synthesizes speech over the Gemini HTTP API. Both calls first obtain a checked
 * key, build a request and race the exchange against a time limit; synthesis can also be cancelled
 * through its token. Answers are read defensively: JSON fields are looked up by type, and audio
 * without a WAV header gets one before its playing time is measured. A shared flag outlives the
 * object, so a coroutine that resumes after destruction can stop before using members.
 */
#include "features/tts/data/gemini_tts_provider.h"

#include "features/tts/domain/wav_duration.h"
#include "core/common/first_of.h"
#include "features/tts/domain/tts_provider_exception.h"

#include <QUrlQuery>
#include <QtEndian>

#include <cmath>

namespace {

NetworkException timedOut()
{
    return NetworkException(QStringLiteral("Gemini TTS request timed out."), QNetworkReply::TimeoutError);
}

// A missing field and one of another type both give nothing, so callers can move on to the next
// place a value may stand. The type check must come before get_ref, which throws on a mismatch.
std::optional<QString> geminiStringAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return fromJsonString(it->get_ref<const std::string &>());
}

// RIFF numbers are little-endian whatever the machine's byte order, hence the explicit conversion
// here and in appendU16.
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

// Built outside the coroutines, so no temporary lives in a co_await expression.
QCoro::Task<HttpResponse> boundedExchange(QCoro::Task<HttpResponse> exchange, const CancellationToken &token,
                                          Clock &clock, Clock::Duration timeout)
{
    return firstOf<HttpResponse>(std::move(exchange), token, clock, timeout,
                                 [] { return std::make_exception_ptr(timedOut()); });
}

} // namespace

GeminiTtsProvider::GeminiTtsProvider(KeyGetter key, TextGetter model, TextGetter style, Clock &clock, QUrl host,
                                     HostCheck check)
    : _key(std::move(key)), _model(std::move(model)), _style(std::move(style)), _clock(clock), _host(std::move(host))
{
    // Set before a request can be sent, so the limit holds for voice pages and audio alike.
    _http->setMaxAnswerBytes(maxAnswerBytes);
    const bool https = _host.isValid() && _host.scheme() == QLatin1String("https") && !_host.host().isEmpty();
    // The test mode adds plain http and nothing else; it does not check that the address is a
    // loopback one.
    const bool allowed = https || (check == HostCheck::allowInsecureForTests && _host.isValid()
                                   && _host.scheme() == QLatin1String("http"));
    if (!allowed)
        throw ArgumentError(QStringLiteral("The Gemini API host must be an https address."));
}

GeminiTtsProvider::~GeminiTtsProvider() { *_alive = false; }

// Both public calls start here, so a closed provider or a blank key fails before a request is
// built. The getter is asked anew each time, and the key is trimmed because pasted blanks would
// otherwise end up in the header.
QString GeminiTtsProvider::checkedKey() const
{
    if (_closed)
        throw TtsProviderException(QStringLiteral("Gemini TTS is closed."));
    const std::optional<QString> key = _key ? _key() : std::nullopt;
    const QString trimmed = key ? key->trimmed() : QString();
    if (trimmed.isEmpty())
        throw TtsProviderException(QStringLiteral("Set a Gemini API key in TTS settings."));
    return trimmed;
}

QNetworkRequest GeminiTtsProvider::request(const QString &path, const QUrlQuery &query, const QString &key) const
{
    QUrl url = _host;
    QString base = url.path();
    // The paths passed in begin with a slash, so trailing ones are cut from the host's path:
    // "/proxy/" and "/v1beta/voices" become "/proxy/v1beta/voices".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(query.isEmpty() ? QString() : query.toString(QUrl::FullyEncoded));
    QNetworkRequest network(url);
    network.setRawHeader("x-goog-api-key", key.toUtf8());
    return network;
}

QString GeminiTtsProvider::httpErrorText(int status)
{
    switch (status) {
    case 400: return QStringLiteral("Gemini rejected the voice, model or text settings.");
    case 401:
    case 403: return QStringLiteral("Gemini API key is invalid or lacks TTS access.");
    case 404: return QStringLiteral("The selected Gemini TTS model or voice is unavailable.");
    case 429: return QStringLiteral("Gemini TTS rate limit exceeded. Please try again later.");
    default: break;
    }
    // Server errors such as 503 share one text; a status without a text of its own, such as 418,
    // is named by number.
    if (status >= 500)
        return QStringLiteral("Gemini TTS is temporarily unavailable.");
    return QStringLiteral("Gemini TTS request failed (HTTP %1).").arg(status);
}

QCoro::Task<QList<GeminiVoice>> GeminiTtsProvider::listVoices()
{
    const QString key = checkedKey();
    const std::shared_ptr<bool> alive = _alive;
    Clock &clock = _clock;
    // Starting from the built-in list keeps those voices first, and a voice from the API can only
    // relabel or extend it.
    QList<GeminiVoice> voices = builtInGeminiVoices();
    std::optional<QString> pageToken;
    // At most three pages are read, even if the service keeps handing out tokens.
    for (int page = 0; page < 3; ++page) {
        // Checked again on each round because the wait of the previous page may have outlived the
        // object. The flag must be tested first: _closed is a member and is only readable while
        // the object lives.
        if (!*alive || _closed)
            throw TtsProviderException(QStringLiteral("Gemini TTS is closed."));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page_size"), QStringLiteral("1000"));
        if (pageToken)
            query.addQueryItem(QStringLiteral("page_token"), *pageToken);
        QCoro::Task<HttpResponse> exchange = _http->send(request(QStringLiteral("/v1beta/voices"), query, key), "GET");
        // An empty token is passed, so a voice page ends by its answer, an error or the time
        // limit.
        QCoro::Task<HttpResponse> race = boundedExchange(std::move(exchange), CancellationToken(), clock, voicePageTimeout);
        const HttpResponse response = co_await std::move(race);
        if (response.statusCode != 200)
            throw TtsProviderException(httpErrorText(response.statusCode));
        Json body;
        try {
            body = parseJson(response.bodyText());
        } catch (const std::exception &) {
            // A parse error becomes a null value, so the object check below reports broken JSON
            // and a wrong top-level type with the same message.
            body = nullptr;
        }
        if (!body.is_object())
            throw TtsProviderException(QStringLiteral("Gemini voice catalog response is malformed."));
        if (const auto list = body.find("voices"); list != body.end() && list->is_array()) {
            for (const Json &element : *list) {
                if (!element.is_object())
                    continue;
                auto nameIt = element.find("id");
                // "name" is consulted only when "id" is missing or null. An "id" of another type
                // makes the entry be skipped.
                if (nameIt == element.end() || nameIt->is_null())
                    nameIt = element.find("name");
                if (nameIt == element.end() || !nameIt->is_string())
                    continue;
                const QString name = fromJsonString(nameIt->get_ref<const std::string &>());
                const Json *label = nullptr;
                // The first spelling with a non-null value decides. If that value is not a string,
                // the whole entry is dropped; without a label, the name serves as one.
                for (const char *labelKey : {"displayName", "display_name"}) {
                    if (const auto it = element.find(labelKey); it != element.end() && !it->is_null()) {
                        label = &*it;
                        break;
                    }
                }
                if (name.isEmpty() || !isValidGeminiVoiceName(name) || (label && !label->is_string()))
                    continue;
                const GeminiVoice voice{QStringLiteral("gemini:") + name,
                                        label ? fromJsonString(label->get_ref<const std::string &>()) : name};
                const auto existing = std::find_if(voices.begin(), voices.end(),
                                                   [&](const GeminiVoice &v) { return v.id == voice.id; });
                // A known id keeps its place in the list and takes the new label, so no voice
                // appears twice.
                if (existing != voices.end())
                    existing->label = voice.label;
                else
                    voices.append(voice);
            }
        }
        // Both spellings of the token are accepted. A missing or empty one marks the last page and
        // ends the loop.
        pageToken = geminiStringAt(body, "nextPageToken");
        if (!pageToken)
            pageToken = geminiStringAt(body, "next_page_token");
        if (!pageToken || pageToken->isEmpty())
            break;
    }
    co_return voices;
}

QCoro::Task<TtsAudio> GeminiTtsProvider::synthesize(TtsCancellationToken token, TtsSynthesisRequest request)
{
    const QString key = checkedKey();
    if (!request.voiceId || !request.voiceId->startsWith(QLatin1String("gemini:")))
        throw ArgumentError(QStringLiteral("Invalid Gemini voice selection."));
    // Cuts the seven characters of "gemini:", so "gemini:Kore" becomes "Kore".
    const QString voiceName = request.voiceId->mid(7);
    if (!isValidGeminiVoiceName(voiceName))
        throw ArgumentError(QStringLiteral("Unsupported Gemini voice ID."));
    const QString text = request.text.trimmed();
    if (text.isEmpty())
        throw ArgumentError(QStringLiteral("Speech text must not be empty."));
    // The last check before the request is built; an utterance cancelled by now costs no network
    // call.
    token.throwIfCancelled();
    const QString style = (_style ? _style() : QString()).trimmed();

    Json content = Json::object();
    content["type"] = "text";
    content["text"] = text;
    // The annotation is left out altogether without a style, and a longer style is cut to its
    // first 400 characters.
    if (!style.isEmpty())
        content["annotations"] = Json::array({Json{{"type", "speech_metadata"}, {"style", toJsonString(style.left(400))}}});
    Json body = Json::object();
    body["model"] = _model ? _model() : GeminiTtsSettings::defaultModel();
    body["input"] = Json::array({Json{{"type", "user_input"}, {"content", Json::array({content})}}});
    body["response_format"] = Json{{"type", "audio"}, {"mime_type", "audio/wav"}};
    body["generation_config"] = Json{{"speech_config", Json::array({Json{{"voice", toJsonString(voiceName)}}})}};

    // The parameter named request hides the member function, so this-> is needed to reach it.
    QNetworkRequest post = this->request(QStringLiteral("/v1beta/interactions"), {}, key);
    post.setRawHeader("Content-Type", "application/json");
    // Taken before the wait, since the object may be destroyed while the exchange runs.
    const std::shared_ptr<bool> alive = _alive;
    Clock &clock = _clock;
    QCoro::Task<HttpResponse> exchange = _http->send(post, "POST", dumpJsonBytes(body));
    QCoro::Task<HttpResponse> race = boundedExchange(std::move(exchange), token, clock, synthesisTimeout);
    const HttpResponse response = co_await std::move(race);
    // The order matters: cancellation is reported ahead of a closed provider or a refused answer,
    // and the flag is tested before _counter is touched further down.
    token.throwIfCancelled();
    if (!*alive)
        throw TtsProviderException(QStringLiteral("Gemini TTS is closed."));
    if (response.statusCode != 200)
        throw TtsProviderException(httpErrorText(response.statusCode));
    const Json answer = parseJson(response.body);
    if (!answer.is_object())
        throw TtsProviderException(QStringLiteral("Gemini returned an invalid audio response."));
    const std::optional<QString> data = extractAudioData(answer);
    if (!data)
        throw TtsProviderException(QStringLiteral("Gemini returned no audio."));
    QByteArray bytes = QByteArray::fromBase64(data->toLatin1());
    if (bytes.isEmpty())
        throw TtsProviderException(QStringLiteral("Gemini returned empty audio."));
    // Raw samples carry no format information, so a header is put in front to let a player and
    // wavDuration() read them.
    if (!isWav(bytes))
        bytes = wrapPcmAsWav(bytes);
    // Counts successful syntheses only, so the ids run gemini-1, gemini-2 and so on for one
    // provider object.
    ++_counter;
    co_return TtsAudio(QStringLiteral("gemini-%1").arg(_counter), bytes, wavDuration(bytes));
}

QCoro::Task<void> GeminiTtsProvider::dispose()
{
    // Set before closing the client, so a voice listing that resumes afterwards asks for no
    // further page.
    _closed = true;
    _http->close();
    co_return;
}

// Looks for the base64 text in the direct "output_audio" field first, then in the list of steps.
// An entry of an unexpected shape is passed over rather than treated as an error.
std::optional<QString> GeminiTtsProvider::extractAudioData(const Json &answer)
{
    if (const auto audio = answer.find("output_audio"); audio != answer.end() && audio->is_object()) {
        if (const std::optional<QString> data = geminiStringAt(*audio, "data"))
            return data;
    }
    const auto steps = answer.find("steps");
    if (steps == answer.end() || !steps->is_array())
        return std::nullopt;
    // Steps and their items are searched from the back, so the latest audio wins. With audio in
    // the second and fourth output steps, the fourth is returned.
    for (auto step = steps->rbegin(); step != steps->rend(); ++step) {
        if (!step->is_object() || geminiStringAt(*step, "type") != QStringLiteral("model_output"))
            continue;
        const auto content = step->find("content");
        if (content == step->end() || !content->is_array())
            continue;
        for (auto item = content->rbegin(); item != content->rend(); ++item) {
            if (!item->is_object() || geminiStringAt(*item, "type") != QStringLiteral("audio"))
                continue;
            if (const std::optional<QString> data = geminiStringAt(*item, "data"))
                return data;
        }
    }
    return std::nullopt;
}

QByteArray GeminiTtsProvider::wrapPcmAsWav(const QByteArray &pcm)
{
    // Used for both size fields below, which are 32 bits wide in a WAV header.
    const auto n = static_cast<quint32>(pcm.size());
    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 bytes of header plus the
    // samples.
    appendU32(wav, n + 36);
    wav.append("WAVE");
    wav.append("fmt ");
    // The format chunk has 16 bytes: PCM, one channel, 24000 samples per second, 48000 bytes per
    // second, 2 bytes per frame, 16 bits per sample. The byte rate is 24000 * 2, so a change to
    // one of these values must be carried through to the others.
    appendU32(wav, 16);
    appendU16(wav, 1);
    appendU16(wav, 1);
    appendU32(wav, 24000);
    appendU32(wav, 48000);
    appendU16(wav, 2);
    appendU16(wav, 16);
    wav.append("data");
    appendU32(wav, n);
    wav.append(pcm);
    return wav;
}

// 44 bytes is the length of the canonical header, so something shorter is not taken for WAV even
// if it starts with the right letters.
bool GeminiTtsProvider::isWav(const QByteArray &bytes) { return bytes.size() >= 44 && bytes.startsWith("RIFF"); }

std::chrono::microseconds GeminiTtsProvider::wavDuration(const QByteArray &bytes)
{
    constexpr std::chrono::microseconds fallback = std::chrono::milliseconds(500);
    if (!isWav(bytes))
        return fallback;
    // The rate that wrapPcmAsWav() writes, used when no readable format chunk precedes the data.
    quint32 byteRate = 48000;
    std::optional<quint32> dataSize;
    qint64 offset = 12;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const quint32 size = wavU32At(bytes, offset + 4);
        // The byte rate lies 8 bytes into the chunk body, 16 after the chunk start. Both
        // conditions keep the four-byte read inside the chunk and the buffer.
        if (id == "fmt " && size >= 12 && offset + 20 <= bytes.size())
            byteRate = wavU32At(bytes, offset + 16);
        if (id == "data") {
            dataSize = size;
            break;
        }
        // Skips the 8-byte chunk header, the body and the padding byte of an odd size. The sum is
        // 64 bits wide, so a huge declared size ends the loop instead of wrapping.
        offset += 8 + qint64(size) + (size % 2);
    }
    // Zero sizes fall back too, which also rules out a division by zero.
    if (!dataSize || *dataSize == 0 || byteRate == 0)
        return fallback;
    // 120000 bytes at 48000 per second give 2,500,000 microseconds, or 2.5 seconds.
    return std::chrono::microseconds(std::llround(double(*dataSize) * 1'000'000.0 / double(byteRate)));
}
