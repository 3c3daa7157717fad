#pragma once

#include "features/music_links/domain/music_link_track.h"

#include <QWidget>

#include <functional>

class LumoraButton;
struct MusicViewContext;

// A track that the streamer resolved by hand on a music page: its tile, title,
// author, provider and length, and the action that queues it.
class MusicResolvedTrackPreview final : public QWidget {
    Q_OBJECT

public:
    MusicResolvedTrackPreview(const MusicViewContext &context, const MusicLinkTrack &track, bool queueEnabled,
                              std::function<void()> onQueue, QWidget *parent = nullptr);

    LumoraButton *queueButton() const { return _queue; }
    // "3:05", or "" without a length.
    static QString durationText(std::optional<qint64> durationMs);

private:
    LumoraButton *_queue;
};
