#pragma once

#include "features/stream_markers/domain/stream_marker_repository.h"

class LumoraDatabase;

// Stream markers in the account database: one row per marker in
// stream_markers and one per platform position in
// stream_marker_platform_offsets (deleted with the marker). Every value is
// bound as a parameter.
class SqliteStreamMarkerRepository final : public StreamMarkerRepository {
public:
    explicit SqliteStreamMarkerRepository(LumoraDatabase &database) : _database(database) {}

    QCoro::Task<void> upsert(StreamMarker marker) override;
    QCoro::Task<void> remove(QString markerId) override;
    QCoro::Task<std::optional<StreamMarker>> findById(QString markerId) override;
    QCoro::Task<QList<StreamMarker>> forSession(QString sessionId) override;

private:
    LumoraDatabase &_database;
};
