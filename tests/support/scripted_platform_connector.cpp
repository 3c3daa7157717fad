/*
 * A platform connector whose behaviour a test dictates. connect() and disconnect() count the call,
 * then throw a prepared failure or change the connection through the base class. goLive(),
 * goOffline() and play() let the test push states, events and stream failures directly, as a
 * platform would.
 */
#include "scripted_platform_connector.h"

ScriptedPlatformConnector::ScriptedPlatformConnector(StreamPlatform platform, PlatformConnectionStatus status,
                                                     QObject *parent)
    : PlatformConnector(PlatformConnection(platform, status, QStringLiteral("Fake %1").arg(displayLabel(platform))),
                        parent)
{
}

ScriptedPlatformConnector::~ScriptedPlatformConnector() = default;

QCoro::Task<void> ScriptedPlatformConnector::connect()
{
    ++_connectCalls;
    // The exchange empties the stored failure, so it hits one call and the next goes through. The
    // call was already counted.
    if (auto failure = std::exchange(_connectFailure, nullptr))
        std::rethrow_exception(failure);
    // A hook replaces the default change altogether, so it must set the connected status itself if
    // the test needs it.
    if (_onConnect) {
        _onConnect(*this);
    } else {
        PlatformConnection::Changes changes;
        changes.status = PlatformConnectionStatus::connected;
        changes.clearLastError = true;
        updateConnection(changes);
    }
    co_return;
}

QCoro::Task<void> ScriptedPlatformConnector::disconnect()
{
    ++_disconnectCalls;
    // A prepared failure leaves the connection as it was, since goOffline() is not reached.
    if (auto failure = std::exchange(_disconnectFailure, nullptr))
        std::rethrow_exception(failure);
    goOffline();
    co_return;
}

QCoro::Task<void> ScriptedPlatformConnector::dispose()
{
    ++_disposeCalls;
    co_return;
}

void ScriptedPlatformConnector::goLive(const QString &liveSessionId, std::optional<UtcTime> startedAt)
{
    // Builds the whole connection anew: account name and viewer count carry over, while session
    // and start time come from the arguments.
    const PlatformConnection &current = connection();
    setConnection(PlatformConnection(platform(), PlatformConnectionStatus::connected, current.accountName(),
                                     current.viewerCount(), current.viewerCountAvailable(), liveSessionId, startedAt));
}

void ScriptedPlatformConnector::goOffline()
{
    PlatformConnection::Changes changes;
    changes.status = PlatformConnectionStatus::disconnected;
    changes.clearLiveSessionId = true;
    updateConnection(changes);
}

void ScriptedPlatformConnector::play(const QList<Step> &steps)
{
    for (const Step &step : steps) {
        std::visit(
            [this](const auto &s) {
                using S = std::decay_t<decltype(s)>;
                // The last branch takes whatever step type is left, as a failure of the event
                // stream; a new step type needs its own branch before it.
                if constexpr (std::is_same_v<S, EmitEvent>)
                    publishEvent(s.event);
                else if constexpr (std::is_same_v<S, ChangeConnection>)
                    updateConnection(s.changes);
                else if constexpr (std::is_same_v<S, FailConnectionStream>)
                    emit connectionStreamFailed(s.error);
                else
                    emit eventStreamFailed(s.error);
            },
            step);
    }
}

#include "moc_scripted_platform_connector.cpp"
