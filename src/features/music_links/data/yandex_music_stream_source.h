#pragma once

#include <QString>

#include <QCoroTask>

// Where a Yandex Music track's signed stream address comes from: the
// account's Yandex Music client. The link features only need these two
// questions of it; the application hands the real client in.
class YandexMusicStreamSource {
public:
    struct PlaybackSource {
        QString streamUrl;
        // Only a short preview of the track (no full playback for this account).
        bool preview = false;
    };

    virtual ~YandexMusicStreamSource() = default;

    // The playback source of the track with that id; fails with the
    // client's error.
    virtual QCoro::Task<PlaybackSource> playbackSource(QString trackId) = 0;
    // Whether the client holds a session with a non-blank access token.
    virtual bool hasToken() const = 0;
};
