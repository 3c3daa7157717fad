#include "features/widgets/application/widget_runtime_core.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/domain/widget_definition_registry.h"

WidgetRuntimeCore::WidgetRuntimeCore(WidgetRuntimeCoreCollaborators collaborators, QObject *parent)
    : QObject(parent), _collaborators(std::move(collaborators))
{
    if (_collaborators.bus)
        _collaborators.bus->subscribe(this, [this](const UnifiedEvent &event) { remember(event); });
}

Json WidgetRuntimeCore::resetMessage() { return Json{{"type", "reset"}, {"protocolVersion", 1}}; }

QCoro::Task<void> WidgetRuntimeCore::showTestData(QString instanceId, std::optional<AlertEventKind> kind,
                                                  std::optional<AlertRuleSettings> rule)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<WidgetInstance> instance = co_await _collaborators.instances->findById(instanceId);
    if (!alive)
        co_return;
    if (!instance || !instance->isAvailable())
        throw StateError(QStringLiteral("Widget instance is unavailable."));
    const WidgetDefinition &definition = _collaborators.registry->resolve(instance->widgetType());
    QList<Json> messages = co_await _collaborators.testData->create(kind, definition, *instance, rule);
    if (!alive)
        co_return;
    _testData.insert(instanceId, messages);
    messages.prepend(resetMessage());
    Q_EMIT rendererMessages(instanceId, messages);
    report(QStringLiteral("Widget test data enabled for %1.").arg(instanceId));
}

QCoro::Task<void> WidgetRuntimeCore::clearTestData(QString instanceId)
{
    if (_testData.remove(instanceId) == 0)
        co_return;
    Q_EMIT rendererMessages(instanceId, {resetMessage()});
    report(QStringLiteral("Widget test data cleared for %1.").arg(instanceId));
}

void WidgetRuntimeCore::updateTwitchUserAvatar(const QString &userId, const QUrl &avatarUrl)
{
    if (_disposed || userId.isEmpty() || avatarUrl.scheme() != QStringLiteral("https") || avatarUrl.host().isEmpty())
        return;
    QStringList eventIds;
    for (const UnifiedEvent &event : _recentChat) {
        if (event.platform() == StreamPlatform::twitch && event.user().platformUserId() == userId)
            eventIds.append(event.eventId());
    }
    if (!eventIds.isEmpty())
        Q_EMIT twitchAvatarUpdated(userId, avatarUrl, eventIds);
}

QCoro::Task<void> WidgetRuntimeCore::dispose()
{
    _disposed = true;
    _lifetime.dispose();
    if (_collaborators.bus)
        disconnect(_collaborators.bus, nullptr, this, nullptr);
    _recentChat.clear();
    _testData.clear();
    co_return;
}

void WidgetRuntimeCore::remember(const UnifiedEvent &event)
{
    if (_disposed || event.type() != UnifiedEventType::chatMessage)
        return;
    _recentChat.push_back(event);
    while (_recentChat.size() > static_cast<std::size_t>(rememberedChatLimit))
        _recentChat.pop_front();
}

void WidgetRuntimeCore::report(const QString &line) const
{
    if (_collaborators.diagnostic)
        _collaborators.diagnostic(line);
}

#include "moc_widget_runtime_core.cpp"
