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
//
// A run tag (one per playground run) goes into every event and live session
// id: the counters start again with each new connector, and without the tag
// a later run's first chat would carry the id of a stored one and be taken
// for a repeated delivery.
class FakePlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    // How long connect() pretends to dial.
    static constexpr std::chrono::milliseconds connectDelay{220};

    // An empty `runTag` gives the bare ids ("twitch-event-1", "twitch-debug-live-1").
    FakePlatformConnector(StreamPlatform platform, Clock &clock, QString runTag = {}, QObject *parent = nullptr);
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
    QString eventIdFor(qint64 eventCounter) const;
    void emitEvent(EventPayloadPtr payload, UnifiedEventType type, const QString &userName,
                   QList<PlatformUserRole> roles = {PlatformUserRole::viewer});

    Clock &_clock;
    QString _runTag;
    qint64 _eventCounter = 0;
    qint64 _liveCounter = 1;
    // Bumped by disconnect() and dispose(): a connect dialling under an
    // older attempt number gives up instead of going connected.
    quint64 _connectAttempt = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
