#pragma once

#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Where stream markers are kept.
class StreamMarkerRepository {
public:
    virtual ~StreamMarkerRepository() = default;

    // Stores the marker and replaces its platform rows, all or nothing.
    virtual QCoro::Task<void> upsert(StreamMarker marker) = 0;
    // Removes the marker with its platform rows; an unknown id is no error.
    virtual QCoro::Task<void> remove(QString markerId) = 0;
    virtual QCoro::Task<std::optional<StreamMarker>> findById(QString markerId) = 0;
    // Ordered by marked time, then creation time.
    virtual QCoro::Task<QList<StreamMarker>> forSession(QString sessionId) = 0;
};
