#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One audio output. "auto" stands for the system default device.
struct TtsAudioOutputDevice {
    static QString autoId() { return QStringLiteral("auto"); }
    // The localization key of the default device's label.
    static QString defaultLabelKey() { return QStringLiteral("ui.defaultWindowsDevice_2d0529"); }
    static TtsAudioOutputDevice defaultDevice() { return {autoId(), defaultLabelKey(), true}; }

    QString id;
    QString label;
    bool isDefault = false;

    friend bool operator==(const TtsAudioOutputDevice &, const TtsAudioOutputDevice &) = default;
};

Q_DECLARE_METATYPE(TtsAudioOutputDevice)
