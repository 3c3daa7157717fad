#pragma once

#include "core/common/json.h"

#include <QList>

// The sample music state shown while demo data is loaded: request maps in
// the music queue widget's item shape (an empty now-playing map means none).
struct MusicDemoSnapshot {
    Json nowPlaying;
    QList<Json> queue;
    QList<Json> history;
    double volume = 0.72;
    bool paused = false;
    bool muted = false;

    bool hasNowPlaying() const { return nowPlaying.is_object() && !nowPlaying.empty(); }
};
