/*
 * Runs the YouTube broadcast actions through the base class's runExclusive, which receives each
 * connector call as a function to start.
 */
#include "app/runtime/youtube_runtime_controller.h"

#include "features/youtube/data/youtube_platform_connector.h"

#include <utility>

// Pairs with the header's extern template, which stops including files from instantiating the base
// themselves; without this line linking would fail.
template class ConnectorRuntimeController<YouTubePlatformConnector>;

YouTubeRuntimeController::YouTubeRuntimeController(YouTubePlatformConnector &connector,
                                                   ActionErrorCallback onActionError, QObject *parent)
    : ConnectorRuntimeController(connector, std::move(onActionError), parent)
{
}

QCoro::Task<void> YouTubeRuntimeController::selectBroadcast(QString broadcastId)
{
    // The id is captured by value because the parameter ends when this function returns.
    return runExclusive([this, broadcastId] { return _connector.selectBroadcast(broadcastId); });
}

QCoro::Task<void> YouTubeRuntimeController::refreshBroadcastChoices()
{
    return runExclusive([this] { return _connector.refreshBroadcastChoices(); });
}

#include "moc_youtube_runtime_controller.cpp"
