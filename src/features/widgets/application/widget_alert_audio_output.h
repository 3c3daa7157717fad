#pragma once

#include <QString>

#include <QCoroTask>

// Plays an alert's sound once on the desktop. A new play replaces the
// sound playing; stop() ends it. Failures never reach the caller.
class WidgetAlertAudioOutput {
public:
    virtual ~WidgetAlertAudioOutput() = default;
    virtual QCoro::Task<bool> play(QString assetId, double volume) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> dispose() = 0;
};
