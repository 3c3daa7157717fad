#pragma once

#include "app/runtime/connector_runtime_controller.h"
#include "core/events/domain/platform_user.h"

#include <QList>
#include <QString>

#include <optional>

class TikTokLinkState;
class TikTokPlatformConnector;
extern template class ConnectorRuntimeController<TikTokPlatformConnector>;

// The screens' one way to act on the TikTok connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class TikTokRuntimeController final : public ConnectorRuntimeController<TikTokPlatformConnector> {
    Q_OBJECT

public:
    // `onTikTokLinked` runs after a link that ends linked without needing
    // reauthorization (the application sets up the TikTok panels then).
    TikTokRuntimeController(TikTokPlatformConnector &connector, ActionErrorCallback onActionError,
                            std::function<void()> onTikTokLinked, QObject *parent = nullptr);

    // Also runs `onTikTokLinked` after a link that ends fully linked.
    QCoro::Task<void> link();
    QCoro::Task<void> connectForTesting(QString username);
    QCoro::Task<void> clearTestTarget();
    // Not guarded by the busy flag: its failure goes to the caller.
    QCoro::Task<void> initialize();

    std::optional<QString> testTarget() const;
    const TikTokLinkState &linkState() const;
    bool isLinking() const;
    std::optional<QString> transportDiagnostic() const;
    const QList<PlatformUser> &liveViewers() const;

    void dispose() override;

private:
    std::function<void()> _onTikTokLinked;
    QMetaObject::Connection _liveViewersSubscription;
};
