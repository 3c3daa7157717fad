/*
 * Keeps a connector's state and sends changes through one setter, which stores the connection
 * before it emits, so a listener that calls connection() already reads the new state. Partial
 * changes are first turned into a full copy and then take the same path.
 */
#include "core/platform/domain/platform_connector.h"

#include "core/events/domain/event_model_meta_types.h"

#include <utility>

PlatformConnector::PlatformConnector(PlatformConnection initial, QObject *parent)
    : QObject(parent), _connection(std::move(initial))
{
    registerEventModelMetaTypes();
}

PlatformConnector::~PlatformConnector() = default;

void PlatformConnector::setConnection(const PlatformConnection &connection)
{
    if (connection.platform() == _connection.platform()) {
        _connection = connection;
    } else {
        qWarning("[PlatformConnector] a %s connector reported a %s connection; the platform is kept",
                 qPrintable(toName(_connection.platform())), qPrintable(toName(connection.platform())));
        // Takes over each field except the platform, so platform() keeps its answer even after a
        // mismatched report.
        _connection = PlatformConnection(_connection.platform(), connection.status(), connection.accountName(),
                                         connection.viewerCount(), connection.viewerCountAvailable(),
                                         connection.liveSessionId(), connection.streamStartedAt(),
                                         connection.lastError());
    }
    // Emitted without comparing old and new, so setting an equal state notifies the listeners
    // again.
    emit connectionChanged(_connection);
}

void PlatformConnector::updateConnection(const PlatformConnection::Changes &changes)
{
    setConnection(_connection.copyWith(changes));
}

void PlatformConnector::publishEvent(const NormalizedPlatformEvent &event) { emit eventEmitted(event); }

#include "moc_platform_connector.cpp"
