/*
 * Stands between the studio's port and the preview session it owns. The constructor forwards the
 * session's signals as the port's own, while state() and fixtures() convert the session's types on
 * each call, so the adapter holds no copy that could go stale.
 */
#include "features/widgets/application/widget_preview_session_adapter.h"

WidgetPreviewSessionAdapter::WidgetPreviewSessionAdapter(std::unique_ptr<WidgetPreviewSession> session,
                                                         QObject *parent)
    : WidgetPreviewSessionPort(parent), _session(std::move(session))
{
    connect(_session.get(), &WidgetPreviewSession::changed, this, &WidgetPreviewSessionPort::changed);
    // Direct, so a listener of the port sees each frame during the session's send and in the same
    // order.
    connect(_session.get(), &WidgetPreviewSession::message, this, &WidgetPreviewSessionPort::message,
            Qt::DirectConnection);
}

WidgetPreviewSessionPort::State WidgetPreviewSessionAdapter::state() const
{
    switch (_session->state()) {
    case WidgetPreviewState::loading: return State::loading;
    case WidgetPreviewState::ready: return State::ready;
    case WidgetPreviewState::error: return State::error;
    case WidgetPreviewState::unsupported: return State::unsupported;
    case WidgetPreviewState::disposed: return State::disposed;
    }
    // Reached only by a value outside the enum; leaving out a default label lets the compiler warn
    // when a state is added.
    return State::error;
}

QList<WidgetPreviewSessionPort::Fixture> WidgetPreviewSessionAdapter::fixtures() const
{
    QList<Fixture> fixtures;
    for (const WidgetPreviewFixture &fixture : _session->fixtures())
        fixtures.append(Fixture{fixture.eventType, fixture.labelKey, fixture.iconName});
    return fixtures;
}

void WidgetPreviewSessionAdapter::sendAlertFixture(AlertEventKind kind)
{
    // The presentation arrives later; the session drops it when a newer
    // alert, a reset or the close came first.
    QCoro::Task<void> sending = _session->sendAlertFixture(kind);
    // Dropping the task does not stop it: a QCoro task runs on without its handle.
    Q_UNUSED(sending);
}
