#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"
#include "features/music/domain/music_demo_snapshot.h"
#include "features/stream/domain/stream_top_entries.h"

#include <QList>

// Realistic sample content for the stream workspace, built from the
// current time: 20 chat messages and 5 other events of 15 sample viewers on
// three platforms, TikTok rankings, live viewers, three live connections
// and a music queue. Nothing of it is stored.
struct DemoWorkspaceData {
    QList<UnifiedEvent> events;
    QList<StreamTopLikerEntry> topLikers;
    QList<StreamTopDonatorEntry> topDonators;
    QList<PlatformUser> liveViewers;
    QList<PlatformConnection> connections;
    MusicDemoSnapshot music;

    static DemoWorkspaceData build(UtcTime now);
    // The two sample messages marked Important when demo data is loaded.
    static QStringList initialImportantIds();
};
