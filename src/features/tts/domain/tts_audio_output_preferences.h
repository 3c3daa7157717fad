#pragma once

#include "core/common/json.h"

#include <QString>

// The streamer's output device and volume for chat speech, kept in
// "tts_audio_output_preferences.json".
class TtsAudioOutputPreferences {
public:
    static constexpr int schemaVersion = 2;
    static QString defaultDeviceLabel() { return QStringLiteral("Default Windows device"); }

    // "auto", the default label, full volume.
    TtsAudioOutputPreferences();
    // A device choice; the label falls back as on reading; the volume is clamped.
    TtsAudioOutputPreferences(QString selectedDeviceId, QString selectedDeviceLabel, double volume);

    const QString &selectedDeviceId() const { return _selectedDeviceId; }
    const QString &selectedDeviceLabel() const { return _selectedDeviceLabel; }
    double volume() const { return _volume; }

    TtsAudioOutputPreferences copyWith(double volume) const;

    Json toJson() const;
    static TtsAudioOutputPreferences fromJson(const Json &json);
    // NaN and infinities give 1.0; others are clamped to 0..1.
    static double normalizeVolume(double volume);

private:
    QString _selectedDeviceId;
    QString _selectedDeviceLabel;
    double _volume = 1.0;
};
