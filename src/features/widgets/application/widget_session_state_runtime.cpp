#include "features/widgets/application/widget_session_state_runtime.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_instance_service.h"

WidgetSessionStateRuntime::WidgetSessionStateRuntime(WidgetSessionStateInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs))
{
    if (_inputs.activeSessionId)
        _sessionId = _inputs.activeSessionId();
    if (_inputs.subscribeMusicStateChanges)
        _subscriptions.append(_inputs.subscribeMusicStateChanges(this, [this] { requestRefresh(); }));
    if (_inputs.subscribeSessionIds) {
        _subscriptions.append(_inputs.subscribeSessionIds(this, [this](const std::optional<QString> &sessionId) {
            if (_disposed || sessionId == _sessionId)
                return;
            _sessionId = sessionId;
            report(QStringLiteral("Widget session changed to %1.").arg(sessionId.value_or(QStringLiteral("none"))));
            Q_EMIT sessionChanged(_sessionId);
            requestRefresh();
        }));
    }
}

void WidgetSessionStateRuntime::requestRefresh()
{
    if (_disposed)
        return;
    if (_refreshing) {
        _refreshAgain = true;
        return;
    }
    refresh();
}

QCoro::Task<void> WidgetSessionStateRuntime::refresh()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed || !_inputs.instances || !_inputs.widgetState)
        co_return;
    _refreshing = true;
    do {
        _refreshAgain = false;
        try {
            const QList<WidgetInstance> instances = co_await _inputs.instances->all();
            if (!alive)
                co_return;
            for (const WidgetInstance &instance : instances) {
                if (!instance.isAvailable() || instance.widgetType() != QStringLiteral("spotifyQueue"))
                    continue;
                const std::optional<WidgetStateSnapshot> snapshot = co_await _inputs.widgetState(instance);
                if (!alive)
                    co_return;
                if (snapshot)
                    Q_EMIT stateChanged(instance.id(), *snapshot);
            }
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            report(QStringLiteral("Widget state refresh failed: %1").arg(exceptionText(error)));
        }
    } while (_refreshAgain && !_disposed);
    _refreshing = false;
}

QCoro::Task<void> WidgetSessionStateRuntime::dispose()
{
    _disposed = true;
    _lifetime.dispose();
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    co_return;
}

void WidgetSessionStateRuntime::report(const QString &line) const
{
    if (_inputs.diagnostic)
        _inputs.diagnostic(line);
}

#include "moc_widget_session_state_runtime.cpp"
