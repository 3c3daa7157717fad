#pragma once

#include "core/common/clock.h"
#include "features/tts/domain/system_voice_backend.h"
#include "features/tts/domain/tts_provider.h"
#include "features/tts/domain/windows_tts_audio_cache.h"

#include <QList>

#include <functional>
#include <memory>
#include <set>

class SystemVoiceProcess;

// The speech engine of the voices installed on the computer (ids starting
// with "windows:"). Every job runs in a process of the platform backend
// (PowerShell on Windows, espeak-ng on Linux) inside its own temporary
// directory, which is removed on every path; a process that outlives its
// time-out (20 s for the list, 45 s for speech, on the clock) or whose
// token is cancelled is killed. Repeated texts come from an in-memory cache.
class WindowsSapiTtsProvider final : public TtsProvider {
public:
    static constexpr Clock::Duration listTimeout = std::chrono::seconds(20);
    static constexpr Clock::Duration speechTimeout = std::chrono::seconds(45);
    static QString tempDirectoryPrefix() { return QStringLiteral("lumora_windows_tts_"); }

    using RateGetter = std::function<int()>;

    // Job folders go into `temporaryRoot` (the system's temporary directory
    // when empty).
    WindowsSapiTtsProvider(RateGetter rate, std::unique_ptr<SystemVoiceBackend> backend, Clock &clock,
                           QString temporaryRoot = {});
    ~WindowsSapiTtsProvider() override;

    // Sorted by locale, then name (code-unit order).
    QCoro::Task<QList<WindowsSapiVoice>> listVoices();
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken token, TtsSynthesisRequest request) override;
    QCoro::Task<void> dispose() override;

    // The voices of a backend's list that have a usable id, name and locale, sorted.
    static QList<WindowsSapiVoice> usableVoices(QList<WindowsSapiVoice> voices);

    const WindowsTtsAudioCache &cache() const { return _cache; }
    int runningProcesses() const { return static_cast<int>(_running.size()); }

private:
    RateGetter _rate;
    std::unique_ptr<SystemVoiceBackend> _backend;
    Clock &_clock;
    QString _temporaryRoot;
    WindowsTtsAudioCache _cache;
    int _counter = 0;
    bool _disposed = false;
    std::set<std::shared_ptr<SystemVoiceProcess>> _running;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
