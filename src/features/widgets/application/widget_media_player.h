#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// An audio player for the media library's previews and duration probes.
// Operations complete when the player has taken them; signals arrive on the
// UI thread.
class WidgetMediaPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~WidgetMediaPlayer() override = default;

    // Opens a local file without starting it; completes once the media is
    // loaded (its duration known when it has one), or fails.
    virtual QCoro::Task<void> open(QString filePath) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> stop() = 0;
    // 0..100.
    virtual QCoro::Task<void> setVolume(double percent) = 0;
    virtual std::optional<double> durationSeconds() const = 0;
    // Releases the player; later operations fail.
    virtual QCoro::Task<void> dispose() = 0;

Q_SIGNALS:
    // The opened media played to its end.
    void completed();
    void errorOccurred(const QString &message);
    void durationChanged(double seconds);
};

// Makes a player with the given title.
using WidgetMediaPlayerFactory = std::function<std::unique_ptr<WidgetMediaPlayer>(const QString &title)>;
