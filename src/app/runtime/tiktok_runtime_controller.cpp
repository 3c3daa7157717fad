/*
 * Passes the screens' commands and reads on to the TikTok connector. Linking and the test-target
 * commands go through runExclusive, while initialize and the getters call the connector directly.
 * A change of the live viewers becomes notify(), after which listeners read the new list through
 * liveViewers(); dispose() ends that subscription.
 */
#include "app/runtime/tiktok_runtime_controller.h"

#include "features/tiktok/application/tiktok_platform_connector.h"

#include <utility>

// The header declares this instantiation extern with the connector merely forward-declared, so it
// is emitted here, where the full type is included.
template class ConnectorRuntimeController<TikTokPlatformConnector>;

TikTokRuntimeController::TikTokRuntimeController(TikTokPlatformConnector &connector,
                                                 ActionErrorCallback onActionError,
                                                 std::function<void()> onTikTokLinked, QObject *parent)
    : ConnectorRuntimeController(connector, std::move(onActionError), parent), _onTikTokLinked(std::move(onTikTokLinked))
{
    _liveViewersSubscription = QObject::connect(&_connector, &TikTokPlatformConnector::liveViewersChanged, this,
                                                [this](const QList<PlatformUser> &) { notify(); });
}

QCoro::Task<void> TikTokRuntimeController::link()
{
    return runExclusive([this]() -> QCoro::Task<void> {
        // Taken before the await because the controller may be destroyed while linking runs; its
        // members may be touched afterwards only if the token still holds.
        const LifetimeToken alive = aliveToken();
        co_await _connector.link();
        if (!alive)
            co_return;
        const TikTokLinkState &state = _connector.linkState();
        // Being linked is not enough: a link that still needs reauthorization skips the callback.
        if (state.linked() && !state.reauthorizationRequired() && _onTikTokLinked)
            _onTikTokLinked();
    });
}

QCoro::Task<void> TikTokRuntimeController::connectForTesting(QString username)
{
    return runExclusive([this, username] { return _connector.connectForTesting(username); });
}

QCoro::Task<void> TikTokRuntimeController::clearTestTarget()
{
    return runExclusive([this] { return _connector.clearTestTarget(); });
}

QCoro::Task<void> TikTokRuntimeController::initialize() { return _connector.initialize(); }

std::optional<QString> TikTokRuntimeController::testTarget() const { return _connector.testTarget(); }

const TikTokLinkState &TikTokRuntimeController::linkState() const { return _connector.linkState(); }

bool TikTokRuntimeController::isLinking() const { return _connector.isLinking(); }

std::optional<QString> TikTokRuntimeController::transportDiagnostic() const
{
    return _connector.transportDiagnostic();
}

const QList<PlatformUser> &TikTokRuntimeController::liveViewers() const { return _connector.liveViewers(); }

void TikTokRuntimeController::dispose()
{
    // Cut before the base class disposes, so a later viewer change no longer reaches notify().
    QObject::disconnect(_liveViewersSubscription);
    PlatformRuntimeController::dispose();
}

#include "moc_tiktok_runtime_controller.cpp"
