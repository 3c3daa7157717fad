#include "features/tiktok/application/tiktok_connection_state_controller.h"

TikTokConnectionStateController::TikTokConnectionStateController(QObject *parent)
    : QObject(parent), _connection(StreamPlatform::tiktok)
{
}

void TikTokConnectionStateController::update(const Update &changes)
{
    const PlatformConnection &current = _connection;
    std::optional<QString> accountName = changes.accountName ? changes.accountName : current.accountName();
    if (changes.clearAccountName)
        accountName.reset();
    std::optional<QString> liveSessionId = changes.liveSessionId ? changes.liveSessionId : current.liveSessionId();
    if (changes.clearLiveSessionId)
        liveSessionId.reset();
    std::optional<QString> lastError = changes.lastError ? changes.lastError : current.lastError();
    if (changes.clearLastError)
        lastError.reset();
    _connection = PlatformConnection(StreamPlatform::tiktok, changes.status.value_or(current.status()), accountName,
                                     changes.viewerCount.value_or(current.viewerCount()),
                                     changes.viewerCountAvailable.value_or(current.viewerCountAvailable()),
                                     liveSessionId, std::nullopt, lastError);
    if (!_disposed)
        emit changed(_connection);
}
