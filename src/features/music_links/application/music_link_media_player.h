#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class MusicLinkWebView;

// The audio-only media player of one Yandex Music request.
class MusicLinkMediaPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the address without starting playback.
    virtual QCoro::Task<void> open(QUrl address) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    virtual QCoro::Task<void> setVolume(double percent) = 0;
    virtual QCoro::Task<void> setMuted(bool muted) = 0;

    virtual bool isPlaying() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual std::optional<qint64> durationMs() const = 0;
    virtual double volumePercent() const = 0;

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void durationChanged(qint64 durationMs);
    void errorOccurred(const QString &message);
};

// Makes the web views and media players of the link player.
class MusicLinkPlaybackBackends {
public:
    virtual ~MusicLinkPlaybackBackends() = default;
    // Completes once web views can be made (the shared browser environment).
    virtual QCoro::Task<void> ensureWebViewsReady() = 0;
    virtual MusicLinkWebView *createWebView() = 0;
    virtual MusicLinkMediaPlayer *createMediaPlayer() = 0;
};
