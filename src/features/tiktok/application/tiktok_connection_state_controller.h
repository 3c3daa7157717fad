#pragma once

#include "core/platform/domain/platform_connection_update.h"

#include <QObject>

#include <optional>

// The single source of the TikTok connection state: every change of the
// connector and of its live connection goes through update(), which emits
// the new connection synchronously (even when nothing changed).
class TikTokConnectionStateController : public QObject {
    Q_OBJECT

public:
    // Absent fields keep their value; a clear flag empties its field whatever
    // value is given. The stream start time is never set for TikTok: a given
    // one is ignored.
    using Update = PlatformConnectionUpdate;

    explicit TikTokConnectionStateController(QObject *parent = nullptr);

    const PlatformConnection &connection() const { return _connection; }
    void update(const Update &changes);
    // No change is emitted afterwards.
    void dispose() { _disposed = true; }

signals:
    void changed(const PlatformConnection &connection);

private:
    PlatformConnection _connection;
    bool _disposed = false;
};
