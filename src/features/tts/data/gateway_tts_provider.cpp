/*
 * Speaks text through the gateway API and reports how each finished request went. A synthesis
 * races the API call against the cancellation token, then publishes diagnostics and returns the
 * audio with its playing time. Gateway errors also reach the owner's callbacks before they are
 * thrown on. The object may be destroyed while a request waits, so a shared flag tells the resumed
 * coroutine whether members may still be used.
 */
#include "features/tts/data/gateway_tts_provider.h"

#include "core/common/first_of.h"
#include "features/tts/domain/tts_provider_exception.h"

#include <QtEndian>

#include <cmath>

namespace {

// Checks no bounds: the caller must make sure that four bytes exist at the offset.
quint32 readU32(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + offset));
}

} // namespace

GatewayTtsProvider::GatewayTtsProvider(std::unique_ptr<TtsGatewayApi> api, Clock &clock, Translate translate)
    : _api(std::move(api)), _clock(clock), _translate(std::move(translate))
{
}

// A waiting synthesize() holds its own reference to this flag, so it can read it after the object
// is gone.
GatewayTtsProvider::~GatewayTtsProvider() { *_alive = false; }

QCoro::Task<TtsVoiceCatalog> GatewayTtsProvider::getVoices() { return _api->getVoices(); }

void GatewayTtsProvider::publish(const GatewayTtsDiagnostics &diagnostics)
{
    // Stored before the callback runs, so lastDiagnostics() already returns the new value inside
    // it.
    _lastDiagnostics = diagnostics;
    if (onDiagnostics)
        onDiagnostics(diagnostics);
}

QCoro::Task<TtsAudio> GatewayTtsProvider::synthesize(TtsCancellationToken token, TtsSynthesisRequest request)
{
    if (_disposed)
        throw TtsProviderException(QStringLiteral("GatewayTtsProvider is disposed."));
    // A missing id and a blank one are treated alike and refused before a request is made.
    const QString voiceId = request.voiceId.value_or(QString()).trimmed();
    if (voiceId.isEmpty())
        throw TtsGatewayException(TtsGatewayErrorCode::voiceNotFound,
                                  _translate ? _translate(QStringLiteral("ui.noValidStandardTTSVoiceIsSelected_d58b4b"))
                                             : QStringLiteral("ui.noValidStandardTTSVoiceIsSelected_d58b4b"));
    token.throwIfCancelled();
    // Local copies, because after the co_await the members may no longer exist.
    const std::shared_ptr<bool> alive = _alive;
    Clock &clock = _clock;
    const Clock::Duration started = clock.monotonicNow();
    try {
        QCoro::Task<TtsGatewaySynthesisResponse> call = _api->synthesize(request.text, voiceId);
        const CancellationToken watched = token;
        QCoro::Task<TtsGatewaySynthesisResponse> race =
            firstOf<TtsGatewaySynthesisResponse>(std::move(call), watched, clock);
        const TtsGatewaySynthesisResponse response = co_await std::move(race);
        // A cancellation that arrives together with the answer still wins: the audio is dropped
        // and no diagnostics are published.
        token.throwIfCancelled();
        if (!*alive)
            throw TtsCancelledException();
        GatewayTtsDiagnostics diagnostics;
        diagnostics.provider = response.provider;
        diagnostics.requestId = response.requestId;
        diagnostics.latency = clock.monotonicNow() - started;
        diagnostics.bytes = static_cast<int>(response.bytes.size());
        publish(diagnostics);
        co_return TtsAudio(response.requestId, response.bytes, wavDuration(response.bytes));
    } catch (const TtsGatewayException &error) {
        // An error after cancellation is reported as a cancellation, without callbacks or
        // diagnostics.
        if (token.isCancelled())
            throw TtsCancelledException();
        // With the provider gone, the error is passed on without touching a member.
        if (!*alive)
            throw;
        if (error.code() == TtsGatewayErrorCode::temporarilyUnavailable && onTemporarilyUnavailable)
            onTemporarilyUnavailable(error);
        else if (error.code() == TtsGatewayErrorCode::voiceNotFound && onVoiceUnavailable)
            onVoiceUnavailable();
        GatewayTtsDiagnostics diagnostics;
        // The provider name is carried over from the last published diagnostics.
        diagnostics.provider = _lastDiagnostics.provider;
        diagnostics.requestId = error.requestId();
        // The code sent by the service takes precedence; without one, the text form of the error
        // code is used.
        diagnostics.errorCode = error.wireCode() ? error.wireCode() : std::optional<QString>(toWire(error.code()));
        diagnostics.latency = clock.monotonicNow() - started;
        publish(diagnostics);
        throw;
    }
}

QCoro::Task<void> GatewayTtsProvider::dispose()
{
    // A repeated call does nothing, so the API is disposed once.
    if (_disposed)
        co_return;
    _disposed = true;
    _api->dispose();
}

std::chrono::microseconds GatewayTtsProvider::wavDuration(const QByteArray &bytes)
{
    constexpr std::chrono::microseconds fallback = std::chrono::milliseconds(500);
    if (bytes.size() < 44 || !bytes.startsWith("RIFF"))
        return fallback;
    // In the canonical header the byte rate stands at offset 28; the size check above covers this
    // read.
    const quint32 byteRate = readU32(bytes, 28);
    qint64 offset = 12;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const quint32 size = readU32(bytes, offset + 4);
        // 96000 data bytes at 48000 bytes per second give 2,000,000 microseconds.
        if (id == "data" && byteRate > 0)
            return std::chrono::microseconds(std::llround(double(size) * 1'000'000.0 / double(byteRate)));
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14. The 64-bit
        // offset keeps a huge size from wrapping around.
        offset += 8 + qint64(size) + (size % 2);
    }
    return fallback;
}
