/*
 * Merges partial updates into the one current YouTube connection, then logs and broadcasts the
 * outcome.
 */
#include "features/youtube/data/youtube_connection_state_controller.h"

#include "features/youtube/data/youtube_temporary_diagnostics.h"

YouTubeConnectionStateController::YouTubeConnectionStateController(YouTubeTemporaryDiagnostics &diagnostics,
                                                                   QObject *parent)
    : QObject(parent), _diagnostics(diagnostics)
{
}

void YouTubeConnectionStateController::update(const Update &values)
{
    // Read before the assignment below, which overwrites the connection this status comes from.
    const PlatformConnectionStatus previous = _connection.status();
    _connection = values.appliedTo(_connection);
    const PlatformConnectionStatus status = _connection.status();
    if (status != previous || values.lastError)
        _diagnostics.record(QStringLiteral("client_status"), Json{{"status", toName(status)},
                                                                  {"previousStatus", toName(previous)},
                                                                  {"hasError", values.lastError.has_value()}});
    // Disposing silences only the signal; the connection is still replaced and the log still
    // written. A slot that calls connection() already sees the new state.
    if (!_disposed)
        emit changed(_connection);
}
