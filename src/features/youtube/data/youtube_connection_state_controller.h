#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "core/platform/domain/platform_connection_update.h"
#include "features/youtube/domain/youtube_records.h"

#include <QObject>

#include <optional>

class Clock;
class YouTubeTemporaryDiagnostics;

// The YouTube connector's current connection. Every update builds a new
// connection from the current one and the given values, makes it current and
// emits it on changed(), always (a synchronous broadcast). A status change,
// or an update that gives a last error, is written to the diagnostics log as
// "client_status".
class YouTubeConnectionStateController : public QObject {
    Q_OBJECT

public:
    using Update = PlatformConnectionUpdate;

    explicit YouTubeConnectionStateController(YouTubeTemporaryDiagnostics &diagnostics, QObject *parent = nullptr);

    const PlatformConnection &connection() const { return _connection; }
    void update(const Update &values);
    // Nothing is emitted afterwards.
    void dispose() { _disposed = true; }

signals:
    void changed(const PlatformConnection &connection);

private:
    YouTubeTemporaryDiagnostics &_diagnostics;
    PlatformConnection _connection{StreamPlatform::youtube};
    bool _disposed = false;
};
