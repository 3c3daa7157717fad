#pragma once

#include "features/music_links/domain/music_link_request.h"
#include "features/music_links/domain/music_link_settings.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// The link settings and link requests as stored.
struct MusicLinkStoredState {
    MusicLinkSettings settings;
    QList<MusicLinkRequest> history; // oldest first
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
    // Never fails: a missing, unreadable or malformed file (one bad history
    // entry included) gives the default state. Entries that are not objects
    // are skipped, entries with an empty id dropped, the first
    // `historyLimit` kept.
    QCoro::Task<MusicLinkStoredState> read() const;
    // Writes the settings and the newest `historyLimit` requests, replacing
    // the file atomically. Fails with a StateError naming the file.
    QCoro::Task<void> write(MusicLinkStoredState state) const;

private:
    QString _directory;
};
