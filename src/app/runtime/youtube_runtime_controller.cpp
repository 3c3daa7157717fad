#include "app/runtime/youtube_runtime_controller.h"

#include "features/youtube/data/youtube_platform_connector.h"

#include <utility>

YouTubeRuntimeController::YouTubeRuntimeController(YouTubePlatformConnector &connector,
                                                 ActionErrorCallback onActionError, QObject *parent)
    : PlatformRuntimeController(std::move(onActionError), parent), _connector(connector)
{
}

QCoro::Task<void> YouTubeRuntimeController::link()
{
    return runExclusive([this] { return _connector.link(); });
}

QCoro::Task<void> YouTubeRuntimeController::unlink()
{
    return runExclusive([this] { return _connector.unlink(); });
}

QCoro::Task<void> YouTubeRuntimeController::refresh()
{
    return runExclusive([this] { return _connector.refreshLinkState(); });
}

QCoro::Task<void> YouTubeRuntimeController::connect()
{
    return runExclusive([this] { return _connector.connect(); });
}

QCoro::Task<void> YouTubeRuntimeController::disconnect()
{
    return runExclusive([this] { return _connector.disconnect(); });
}

QCoro::Task<void> YouTubeRuntimeController::retry()
{
    return runExclusive([this] { return _connector.retry(); });
}

QCoro::Task<void> YouTubeRuntimeController::selectBroadcast(QString broadcastId)
{
    return runExclusive([this, broadcastId] { return _connector.selectBroadcast(broadcastId); });
}

QCoro::Task<void> YouTubeRuntimeController::refreshBroadcastChoices()
{
    return runExclusive([this] { return _connector.refreshBroadcastChoices(); });
}

void YouTubeRuntimeController::cancelLink()
{
    _connector.cancelLink();
    notify();
}

#include "moc_youtube_runtime_controller.cpp"
