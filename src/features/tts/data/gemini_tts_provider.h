#pragma once

#include "core/common/clock.h"
#include "core/net/http_client.h"
#include "features/tts/domain/gemini_tts_settings.h"
#include "features/tts/domain/tts_provider.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The speech engine of the streamer's own Gemini key: voice ids that start
// with "gemini:". It reads the key, model and style through getters at every
// call, so a changed setting applies to the next request. Requests go to the
// Gemini API host with the key in "x-goog-api-key" (never in the address,
// never logged); each request is bounded on the clock (12 s per voice page,
// 45 s per utterance). The host must be https; only tests may lift that for
// a loopback fake.
class GeminiTtsProvider final : public TtsProvider {
public:
    static constexpr Clock::Duration voicePageTimeout = std::chrono::seconds(12);
    static constexpr Clock::Duration synthesisTimeout = std::chrono::seconds(45);
    // Synthesised speech comes back as base64 audio inside JSON: minutes of
    // it fit far below this.
    static constexpr qint64 maxAnswerBytes = 32 * 1024 * 1024;
    static QUrl defaultHost() { return QUrl(QStringLiteral("https://generativelanguage.googleapis.com")); }

    using KeyGetter = std::function<std::optional<QString>()>;
    using TextGetter = std::function<QString()>;

    enum class HostCheck { httpsOnly, allowInsecureForTests };

    // Throws ArgumentError when the host is not an https address (unless a
    // test allows its loopback fake).
    GeminiTtsProvider(KeyGetter key, TextGetter model, TextGetter style, Clock &clock, QUrl host = defaultHost(),
                      HostCheck check = HostCheck::httpsOnly);
    ~GeminiTtsProvider() override;

    // The 30 built-in voices, then the API's own, in order.
    QCoro::Task<QList<GeminiVoice>> listVoices();
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override;
    QCoro::Task<void> dispose() override;

    static std::optional<QString> extractAudioData(const Json &answer);
    // 16-bit mono PCM at 24 kHz behind a canonical 44-byte header.
    static QByteArray wrapPcmAsWav(const QByteArray &pcm);
    static bool isWav(const QByteArray &bytes);
    // 500 ms for anything without a usable "data" chunk.
    static std::chrono::microseconds wavDuration(const QByteArray &bytes);
    // The English text of a refused answer.
    static QString httpErrorText(int status);

private:
    QString checkedKey() const;
    QNetworkRequest request(const QString &path, const QUrlQuery &query, const QString &key) const;

    KeyGetter _key;
    TextGetter _model;
    TextGetter _style;
    Clock &_clock;
    QUrl _host;
    std::unique_ptr<HttpClient> _http = std::make_unique<HttpClient>();
    int _counter = 0;
    bool _closed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
