#pragma once

#include "features/music/application/spotify_desktop_media_controller.h"

#include <QList>
#include <QString>

#include <functional>

// The Spotify desktop program as the request controller sees it: records
// every command and answers with the scripted results. `onPlay` and
// `onOpen` let a test make the player react (start the selected track).
class FakeSpotifyDesktopControl final : public SpotifyDesktopMediaController {
public:
    QCoro::Task<bool> sendAppCommand() override
    {
        ++playCommands;
        if (onPlay)
            onPlay();
        co_return playResult;
    }
    QCoro::Task<bool> setVolume(double volume) override
    {
        volumes.append(volume);
        co_return volumeResult;
    }
    QCoro::Task<bool> openTrackUri(QString uri) override
    {
        openedUris.append(uri);
        if (onOpen)
            onOpen(uri);
        co_return openResult;
    }

    bool playResult = true;
    bool volumeResult = true;
    bool openResult = true;
    std::function<void()> onPlay;
    std::function<void(const QString &)> onOpen;
    int playCommands = 0;
    QList<double> volumes;
    QStringList openedUris;
};
