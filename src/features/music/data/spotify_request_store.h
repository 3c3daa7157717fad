#pragma once

#include "features/music/domain/spotify_request_settings.h"
#include "features/music/domain/spotify_song_request.h"
#include "features/music/data/music_json_file.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// The Spotify request settings and history as stored.
struct SpotifyRequestStoredState {
    SpotifyRequestSettings settings;
    QList<SpotifySongRequest> history; // oldest first
    int skippedEntries = 0;            // stored entries that could not be read
};

// Keeps the Spotify request settings and history in
// "spotify_song_requests.json" ({"settings", "history"}) in the given
// application data folder. At most `historyLimit` requests are kept.
class SpotifyRequestStore {
public:
    static constexpr const char *fileName = "spotify_song_requests.json";
    static constexpr int historyLimit = 250;

    explicit SpotifyRequestStore(QString directory);

    QString filePath() const;
    // Never fails: a missing or unreadable file gives the default settings
    // and no history; an entry that cannot be read is skipped (and reported
    // once), the rest and the settings are kept. Entries with an empty id
    // are dropped; the first `historyLimit` are kept.
    QCoro::Task<SpotifyRequestStoredState> read() const;
    // Writes the settings and the newest `historyLimit` requests, replacing
    // the file atomically; writes land in call order. Fails with a
    // StateError naming the file.
    QCoro::Task<void> write(QList<SpotifySongRequest> requests, SpotifyRequestSettings settings) const;
    QCoro::Task<void> idle() const { return _file.idle(); }

private:
    MusicJsonFile _file;
};
