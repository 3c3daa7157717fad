#pragma once

#include "features/widgets/application/widget_alert_audio_output.h"

#include "core/common/lifetime_guard.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class TtsAudioPlayer;

// Plays the sound of an alert on the desktop: the media library's file of
// the sound, read into memory and played by one media player at the given
// volume (0 to 1). A new sound replaces the one playing. Failures never
// reach the caller: they are reported to the diagnostic sink.
class PlayerWidgetAlertAudioOutput final : public WidgetAlertAudioOutput {
public:
    using FileLookup = std::function<QCoro::Task<std::optional<QString>>(QString assetId)>;
    using DiagnosticSink = std::function<void(const QString &line)>;
    using PlayerFactory = std::function<std::unique_ptr<TtsAudioPlayer>()>;

    // The player comes from `playerFactory` when the first sound plays;
    // without one, libmpv on the system's default audio output.
    PlayerWidgetAlertAudioOutput(FileLookup fileLookup, DiagnosticSink diagnostic, PlayerFactory playerFactory = {});
    ~PlayerWidgetAlertAudioOutput() override;

    // True when the sound was handed to the player.
    QCoro::Task<bool> play(QString assetId, double volume) override;
    // Ends the sound; a play still looking up its file gives up.
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

private:
    void report(const QString &line) const;

    FileLookup _fileLookup;
    DiagnosticSink _diagnostic;
    PlayerFactory _playerFactory;
    std::unique_ptr<TtsAudioPlayer> _player;
    // Raised by every play and stop: a play whose lookup ends after a later
    // play or stop gives up instead of sounding.
    quint64 _generation = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
