#pragma once

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_public_event_serializer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class IdentityResolver;
class MessageModerationController;
class PinnedMessageController;
class QWebSocket;
class UnifiedEventBus;
class WidgetAlertQueueRuntime;
class WidgetDefinition;
class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetRuntimeTestDataFactory;
class WidgetSessionStateRuntime;
struct MessageModerationChange;
struct UserOverrideChange;
struct WidgetAlertQueueMessage;
struct WidgetInstanceChange;
struct WidgetSessionStateChange;

// What the widget runtime core is built with.
struct WidgetRuntimeCoreCollaborators {
    WidgetAlertQueueRuntime *alertQueue = nullptr;
    // The live workspace's current events (the chat history a new chat renderer receives).
    std::function<QList<UnifiedEvent>()> liveEvents{};
    // May replace a viewer by a richer cached copy (the Twitch connector's).
    std::function<PlatformUser(const PlatformUser &)> userLookup{};
    UnifiedEventBus *bus = nullptr;
    IdentityResolver *identityResolver = nullptr;
    WidgetInstanceService *instances = nullptr;
    MessageModerationController *messageModeration = nullptr;
    std::function<void(const QString &line)> diagnostic{};
    PinnedMessageController *pinnedMessages = nullptr;
    const WidgetDefinitionRegistry *registry = nullptr;
    WidgetSessionStateRuntime *sessionState = nullptr;
    WidgetRuntimeTestDataFactory *testData = nullptr;
    Clock *clock = nullptr;
};

// The hub between the desktop and the renderer pages. It authenticates
// every renderer WebSocket (hello with the instance's access key within 5
// seconds), sends each new connection the widget's current picture (welcome,
// state, pinned message, active alert, chat history), and fans every
// relevant change out to the open connections of the instances concerned:
// public events, removals, settings and theme updates, rankings and music
// state, the pinned message, alerts and avatar corrections. Frames that
// arrive for a connection while its picture is being sent wait in its
// bootstrap queue, so a page always sees the welcome first and newer live
// frames after the picture.
class WidgetRuntimeCore : public QObject {
    Q_OBJECT

public:
    static constexpr int rememberedChatLimit = 500;

    explicit WidgetRuntimeCore(WidgetRuntimeCoreCollaborators collaborators, QObject *parent = nullptr);
    ~WidgetRuntimeCore() override;

    // Takes over one upgraded WebSocket (it becomes the core's child) and
    // completes when the connection has finished.
    QCoro::Task<void> accept(QWebSocket *socket);

    // Builds the instance's sample data, holds it and sends the renderers a
    // reset followed by it. Fails with StateError "Widget instance is
    // unavailable." for a missing instance or one with a load error.
    QCoro::Task<void> showTestData(QString instanceId, std::optional<AlertEventKind> kind,
                                   std::optional<AlertRuleSettings> rule);
    // Drops the sample data; when there was some and renderers are open,
    // sends them a reset, the current state with the settings and the chat
    // history.
    QCoro::Task<void> clearTestData(QString instanceId);
    bool isTestDataActive(const QString &instanceId) const { return _testData.contains(instanceId); }
    QList<Json> testDataFor(const QString &instanceId) const { return _testData.value(instanceId); }

    // What a web address in an event sent from now on becomes: the
    // placeholder of the streamer's language.
    void setLinkPlaceholder(const QString &placeholder) { _serializer.setLinkPlaceholder(placeholder); }

    // A Twitch viewer's avatar became known: with a non-empty id and an
    // https address, announced for that viewer's remembered chat messages.
    void updateTwitchUserAvatar(const QString &userId, const QUrl &avatarUrl);

    // Ends every subscription and closes every renderer with 1001
    // "Desktop shutting down", waiting for the closes.
    QCoro::Task<void> dispose();

    int openConnectionCount(const QString &instanceId) const;
    // Pages connected but not yet past their hello.
    int awaitingHelloCount() const;
    // Drops one page to make room for a newer one: first a page already
    // refused (or closed for falling behind) that is only waiting for its
    // close handshake, else the page that has waited longest without saying
    // anything. Before a page is dropped, `takeInPendingInput` reads in what
    // has arrived for it, so a hello that has arrived whole is handled and
    // the page keeps its place; part of a frame is no hello. False when no
    // page may go.
    bool evictForNewcomer(const std::function<void(const QWebSocket *)> &takeInPendingInput);
    // Cuts off a page whose unsent bytes (the answers to its pings
    // included) have passed the backlog bound.
    void enforceBacklog(const QPointer<QWebSocket> &socket);
    int rememberedChatCount() const { return static_cast<int>(_recentChat.size()); }

Q_SIGNALS:
    // A renderer passed its hello and received its initial picture.
    void rendererConnected(const QString &instanceId);

private:
    struct Connection;

    // Sends the frame to a snapshot of the sockets; a bootstrap send skips
    // the bootstrap queue.
    void sendTo(const QList<QPointer<QWebSocket>> &sockets, const Json &frame, bool bootstrap);
    // Writes one frame text unless the page has fallen behind; a page whose
    // unsent bytes would pass the backlog bound is closed instead.
    void deliver(const QPointer<QWebSocket> &socket, const QString &text);
    void fallBehind(const QPointer<QWebSocket> &socket);
    void sendToInstance(const QString &instanceId, const Json &frame);
    void sendToAll(const Json &frame);
    QList<QPointer<QWebSocket>> socketsOf(const QString &instanceId) const;
    QCoro::Task<void> sendCurrentState(WidgetInstance instance, QList<QPointer<QWebSocket>> sockets,
                                       bool initialConnection, bool restoreSettings);
    void replayChatHistory(const WidgetInstance &instance, const QList<QPointer<QWebSocket>> &sockets);
    bool publishes(const WidgetInstance &instance, const WidgetDefinition &definition, const UnifiedEvent &event) const;
    Json eventFrameFor(const UnifiedEvent &event) const;
    void routeEvent(const UnifiedEvent &event);
    void remember(const UnifiedEvent &event);
    void registerSocket(const WidgetInstance &instance, QWebSocket *socket);
    void unregisterSocket(const QString &instanceId, QWebSocket *socket);
    QCoro::Task<void> closeAndWait(QPointer<QWebSocket> socket, int code, QString reason);

    void handleModerationChange(const MessageModerationChange &change);
    void handleOverrideChange(const UserOverrideChange &change);
    void handleInstanceChange(const WidgetInstanceChange &change);
    void handleSessionStateChange(const WidgetSessionStateChange &change);
    void handlePinnedMessageChange();
    void handleAlertMessage(const WidgetAlertQueueMessage &message);
    void report(const QString &line) const;

    WidgetRuntimeCoreCollaborators _collaborators;
    WidgetPublicEventSerializer _serializer;
    // Open, authenticated sockets per instance; an entry exists only while it has sockets.
    QHash<QString, QList<QPointer<QWebSocket>>> _sockets;
    // The instances that have sockets, kept current from the instance changes.
    QHash<QString, WidgetInstance> _liveInstances;
    QHash<QWebSocket *, QStringList> _bootstrapQueues;
    // Connected pages waiting for their hello, oldest first.
    QList<QPointer<QWebSocket>> _awaitingHello;
    // Pages closed for not reading; nothing more is written to them.
    QSet<QWebSocket *> _fallenBehind;
    // Pages refused or fallen behind, waiting for their close handshake.
    QList<QPointer<QWebSocket>> _closing;
    QHash<QString, QList<Json>> _testData;
    // Recent chat message ids with their sender's user key, oldest first.
    QList<QPair<QString, QString>> _recentChat;
    // The ids of `_recentChat`: a new message, which is most of them, is
    // told apart without comparing it with every remembered one.
    QSet<QString> _recentChatIds;
    QList<QMetaObject::Connection> _subscriptions;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
