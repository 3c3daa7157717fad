#pragma once

#include "features/music_links/domain/music_link_request.h"
#include "features/music_links/domain/music_link_settings.h"
#include "features/music/data/music_json_file.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// The link settings and link requests as stored.
struct MusicLinkStoredState {
    MusicLinkSettings settings;
    QList<MusicLinkRequest> history; // oldest first
    int skippedEntries = 0;          // stored entries that could not be read
};

// Keeps the link settings and link requests in "music_link_requests.json"
// ({"settings", "history"}) in the given application data folder. At most
// `historyLimit` requests are kept.
class MusicLinkRequestStore {
public:
    static constexpr const char *fileName = "music_link_requests.json";
    static constexpr int historyLimit = 250;

    explicit MusicLinkRequestStore(QString directory);

    QString filePath() const;
    // Never fails: a missing or unreadable file gives the default state; an
    // entry that cannot be read is skipped (and reported once), the rest and
    // the settings are kept; entries with an empty id are dropped, the first
    // `historyLimit` kept.
    QCoro::Task<MusicLinkStoredState> read() const;
    // Writes the settings and the newest `historyLimit` requests, replacing
    // the file atomically; writes land in call order. Fails with a
    // StateError naming the file.
    QCoro::Task<void> write(MusicLinkStoredState state) const;
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _file.idle(); }

private:
    MusicJsonFile _file;
};
