#pragma once

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/alert_rule_settings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <optional>

class IdentityResolver;
class MessageModerationController;
class PinnedMessageController;
class UnifiedEventBus;
class WidgetAlertQueueRuntime;
class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetRuntimeTestDataFactory;
class WidgetSessionStateRuntime;

// What the widget runtime core is built with.
struct WidgetRuntimeCoreCollaborators {
    WidgetAlertQueueRuntime *alertQueue = nullptr;
    std::function<QList<UnifiedEvent>()> liveEvents;
    std::function<PlatformUser(const PlatformUser &)> twitchUserResolver;
    UnifiedEventBus *bus = nullptr;
    IdentityResolver *identityResolver = nullptr;
    WidgetInstanceService *instances = nullptr;
    MessageModerationController *messageModeration = nullptr;
    std::function<void(const QString &line)> diagnostic;
    PinnedMessageController *pinnedMessages = nullptr;
    const WidgetDefinitionRegistry *registry = nullptr;
    WidgetSessionStateRuntime *sessionState = nullptr;
    WidgetRuntimeTestDataFactory *testData = nullptr;
};

// The heart of the overlay widget runtime: it remembers the recent chat
// messages from the bus (at most `rememberedChatLimit`), keeps the sample
// data a widget shows while the streamer tries it, and hands every message
// meant for a widget's renderers to `rendererMessages`.
class WidgetRuntimeCore : public QObject {
    Q_OBJECT

public:
    static constexpr int rememberedChatLimit = 500;

    explicit WidgetRuntimeCore(WidgetRuntimeCoreCollaborators collaborators, QObject *parent = nullptr);

    // Builds the instance's sample data, holds it and sends the renderers a
    // reset followed by it. Fails with StateError "Widget instance is
    // unavailable." for a missing instance or one with a load error.
    QCoro::Task<void> showTestData(QString instanceId, std::optional<AlertEventKind> kind,
                                   std::optional<AlertRuleSettings> rule);
    // Drops the instance's sample data and sends its renderers a reset;
    // nothing when it holds none.
    QCoro::Task<void> clearTestData(QString instanceId);
    bool isTestDataActive(const QString &instanceId) const { return _testData.contains(instanceId); }
    QList<Json> testDataFor(const QString &instanceId) const { return _testData.value(instanceId); }

    // A Twitch viewer's new avatar: with a non-empty id and an https address,
    // announces it for that viewer's remembered chat messages; nothing
    // otherwise, or when none is remembered.
    void updateTwitchUserAvatar(const QString &userId, const QUrl &avatarUrl);

    QCoro::Task<void> dispose();

    // {"type": "reset", "protocolVersion": 1}
    static Json resetMessage();

Q_SIGNALS:
    void rendererMessages(const QString &instanceId, const QList<Json> &messages);
    void twitchAvatarUpdated(const QString &userId, const QUrl &avatarUrl, const QStringList &eventIds);

private:
    void remember(const UnifiedEvent &event);
    void report(const QString &line) const;

    WidgetRuntimeCoreCollaborators _collaborators;
    std::deque<UnifiedEvent> _recentChat;
    QHash<QString, QList<Json>> _testData;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
