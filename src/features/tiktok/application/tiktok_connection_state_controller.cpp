/*
 * Applies each update to the held connection after removing any stream start time; after dispose()
 * the state still changes but no signal is emitted.
 */
#include "features/tiktok/application/tiktok_connection_state_controller.h"

TikTokConnectionStateController::TikTokConnectionStateController(QObject *parent)
    : QObject(parent), _connection(StreamPlatform::tiktok)
{
}

void TikTokConnectionStateController::update(const Update &changes)
{
    Update withoutStreamStart = changes;
    withoutStreamStart.streamStartedAt.reset();
    _connection = withoutStreamStart.appliedTo(_connection);
    if (!_disposed)
        emit changed(_connection);
}
