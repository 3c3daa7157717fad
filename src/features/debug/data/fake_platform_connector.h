#pragma once

#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_connector.h"

#include <QList>

class Clock;

// A connector for one platform that talks to no network and stores nothing,
// for the stream playground: connect() goes live after a short delay with a
// stable live session id and a fixed viewer count, and the emitters publish
// synthetic events shaped like the real normalizers' output. The live
// session id survives a disconnect, so a reconnect resumes the same
// broadcast; rotateLiveSessionId() starts a new one.
class FakePlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    // How long connect() pretends to dial.
    static constexpr std::chrono::milliseconds connectDelay{220};

    FakePlatformConnector(StreamPlatform platform, Clock &clock, QObject *parent = nullptr);
    ~FakePlatformConnector() override;

    QCoro::Task<void> connect() override;
    // Also cancels a connect that is still dialling: it never ends connected.
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> dispose() override;

    // A new live session id for the next connect; refused while connected.
    void rotateLiveSessionId();

    // Each publishes one event; refused while not connected.
    void emitChat(const QString &text);
    void emitSubscription();
    void emitFollow();
    void emitLikes();
    void emitGift();
    void emitBan();

    // The platform's demo viewer ("GamingPro" on Twitch) and its user id.
    static QString demoUserBaseName(StreamPlatform platform);
    static QString demoUserId(StreamPlatform platform, const QString &displayName);
    static qint64 connectedViewerCount(StreamPlatform platform);

private:
    QString liveSessionIdFor(qint64 liveCounter) const;
    void emitEvent(EventPayloadPtr payload, UnifiedEventType type, const QString &userName,
                   QList<PlatformUserRole> roles = {PlatformUserRole::viewer});

    Clock &_clock;
    qint64 _eventCounter = 0;
    qint64 _liveCounter = 1;
    // Bumped by disconnect() and dispose(): a connect dialling under an
    // older attempt number gives up instead of going connected.
    quint64 _connectAttempt = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
