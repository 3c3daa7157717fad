/*
 * Serves widget renderer pages over WebSocket. accept() carries one page from its hello to its
 * disconnect, while the change handlers turn events, settings, moderation, pinned messages and
 * alerts into frames for the registered pages. Frames pass through sendTo(), which queues them for
 * a page still being brought up to date, and deliver(), which closes a page that reads too slowly.
 * An entry in _testData replaces an instance's live content until clearTestData() restores it.
 * accept() and the test data coroutines check a lifetime token after waiting, because this object
 * may be destroyed meanwhile.
 */
#include "features/widgets/application/widget_runtime_core.h"

#include "core/common/clock.h"
#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/domain/user_override.h"
#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/application/widget_session_state_runtime.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/domain/widget_instance_change.h"
#include "features/widgets/domain/widget_runtime_protocol.h"

#include <QWebSocket>

#include <algorithm>
#include <typeinfo>

namespace {

// The hello did not arrive in time.
class WidgetHelloTimeout : public std::exception {
public:
    const char *what() const noexcept override { return "HELLO timeout"; }
};

// The page's key was right but its instance cannot be used.
class WidgetUnavailableRefusal : public std::exception {
public:
    const char *what() const noexcept override { return "Widget unavailable"; }
};

// Error frames go out before a refusal's close; no backlog can build up yet.
void writeWidgetRuntimeFrame(QWebSocket *socket, const Json &frame)
{
    // A socket that is gone or no longer connected gets nothing, so the refusal paths can call
    // this without checking first.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(dumpJsonText(frame));
}

// A WebSocket message may span several frames and Qt limits the two separately, so both get the
// same bound; with only the frame limit, many small frames could still add up to a huge message.
void limitWidgetRuntimeIncoming(QWebSocket *socket, qint64 bytes)
{
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(bytes));
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(bytes));
}

} // namespace

// Subscribes to whichever sources are given; a missing one just means its updates never arrive.
// The clock, the registry, the instance service and the test data factory are used unchecked by
// accept() or showTestData(), so those calls need them. The connections are kept in _subscriptions
// so that dispose() can cut them before this object is destroyed.
WidgetRuntimeCore::WidgetRuntimeCore(WidgetRuntimeCoreCollaborators collaborators, QObject *parent)
    : QObject(parent), _collaborators(std::move(collaborators))
{
    WidgetRuntimeCoreCollaborators &c = _collaborators;
    if (c.bus) {
        _subscriptions.append(c.bus->subscribe(this, [this](const UnifiedEvent &event) {
            // Remembered even when no page takes the event, so that a later avatar or permission
            // change can still find the message by its user.
            remember(event);
            routeEvent(event);
        }));
    }
    if (c.instances) {
        _subscriptions.append(connect(c.instances, &WidgetInstanceService::changed, this,
                                      [this](const WidgetInstanceChange &change) { handleInstanceChange(change); }));
    }
    if (c.sessionState) {
        _subscriptions.append(connect(c.sessionState, &WidgetSessionStateRuntime::changed, this,
                                      [this](const WidgetSessionStateChange &change) { handleSessionStateChange(change); }));
    }
    if (c.messageModeration) {
        _subscriptions.append(connect(c.messageModeration, &MessageModerationController::changed, this,
                                      [this](const MessageModerationChange &change) { handleModerationChange(change); }));
    }
    if (c.identityResolver) {
        _subscriptions.append(connect(c.identityResolver, &IdentityResolver::overrideChanged, this,
                                      [this](const UserOverrideChange &change) { handleOverrideChange(change); }));
    }
    if (c.pinnedMessages) {
        _subscriptions.append(connect(c.pinnedMessages, &PinnedMessageController::changed, this,
                                      [this] { handlePinnedMessageChange(); }));
    }
    if (c.alertQueue) {
        _subscriptions.append(connect(c.alertQueue, &WidgetAlertQueueRuntime::message, this,
                                      [this](const WidgetAlertQueueMessage &message) { handleAlertMessage(message); }));
    }
}

WidgetRuntimeCore::~WidgetRuntimeCore() = default;

// Counts the registered pages of one instance. A page that is closing still counts until its
// accept() has cleaned up after it; one that has not passed the key check does not count yet.
int WidgetRuntimeCore::openConnectionCount(const QString &instanceId) const
{
    return static_cast<int>(_sockets.value(instanceId).size());
}

// Entries are weak pointers and may outlive their sockets, so the null ones are left out of the
// count.
int WidgetRuntimeCore::awaitingHelloCount() const
{
    int count = 0;
    for (const QPointer<QWebSocket> &socket : _awaitingHello)
        count += socket ? 1 : 0;
    return count;
}

// Runs one connection from start to end: wait for the hello, check version, instance and key, then
// either register the page and bring it up to date or note a refusal. A registered page keeps the
// coroutine suspended until its socket disconnects; a refused one is told why and closed. Both
// ways end in the same cleanup. The core takes over the socket, which is deleted at the end, so
// the caller must not delete it or use it after the task completes.
QCoro::Task<void> WidgetRuntimeCore::accept(QWebSocket *rawSocket)
{
    const LifetimeToken alive = _lifetime.token();
    const QPointer<QWebSocket> socket(rawSocket);
    if (!rawSocket)
        co_return;
    rawSocket->setParent(this);
    // Holds until the hello has been taken in, when the limit for the time after it replaces this
    // one.
    limitWidgetRuntimeIncoming(rawSocket, WidgetRuntimeProtocol::maxIncomingBytesBeforeHello);
    // A socket handed over after dispose() is turned away here, since nothing would close it
    // later.
    if (_disposed) {
        rawSocket->close(QWebSocketProtocol::CloseCodeGoingAway, QString::fromLatin1(WidgetRuntimeProtocol::shuttingDownClose.reason));
        rawSocket->deleteLater();
        co_return;
    }
    Clock &clock = *_collaborators.clock;

    // Everything the socket tells us goes through these; the context object
    // ends the subscriptions when the connection is handled.
    auto subscriptions = std::make_unique<QObject>();
    // The handlers below capture copies that share one state with these, so settling a copy
    // resumes the wait in this coroutine. hello ends with the first message or a failure; finished
    // ends with the disconnect.
    const Completion hello;
    const Completion finished;
    auto firstMessage = std::make_shared<QString>();
    // The first message ends the wait for a hello at once (the waiter
    // resumes later): from then on the page is no newcomer's to drop.
    // Whatever the page sends after its hello, before the welcome or after
    // it, is ignored; only the size limits still apply to it.
    const auto helloArrived = [this, alive, socket] {
        // The socket is a child of this object, and QObject deletes children after the members of
        // the derived class are gone. The token keeps a late signal from touching a destroyed
        // list.
        if (alive)
            _awaitingHello.removeAll(socket);
    };
    connect(rawSocket, &QWebSocket::textMessageReceived, subscriptions.get(),
            [hello, firstMessage, helloArrived](const QString &text) {
                // Only the first message counts. Without this check a second one, arriving before
                // the coroutine resumes, would overwrite the text about to be decoded.
                if (hello.isSettled())
                    return;
                *firstMessage = text;
                helloArrived();
                hello.complete();
            });
    connect(rawSocket, &QWebSocket::binaryMessageReceived, subscriptions.get(),
            [hello, helloArrived](const QByteArray &) {
                if (hello.isSettled())
                    return;
                helloArrived();
                hello.fail(std::make_exception_ptr(FormatException(QStringLiteral("HELLO must be JSON text."))));
            });
    connect(rawSocket, &QWebSocket::disconnected, subscriptions.get(), [hello, finished] {
        // Ends the wait of a page that leaves without a word; for a page past its hello, finished
        // is the part that matters, since it lets accept() go on to the cleanup.
        hello.fail(std::make_exception_ptr(FormatException(QStringLiteral("Socket closed before HELLO."))));
        finished.complete();
    });
    connect(rawSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), subscriptions.get(), [hello, socket](QAbstractSocket::SocketError) {
        hello.fail(std::make_exception_ptr(
            StateError(socket ? socket->errorString() : QStringLiteral("The renderer socket failed."))));
    });
    // The socket may have dropped before the handlers were connected. Its disconnected signal
    // would then never be seen, so both completions are settled by hand.
    if (rawSocket->state() != QAbstractSocket::ConnectedState) {
        hello.fail(std::make_exception_ptr(FormatException(QStringLiteral("Socket closed before HELLO."))));
        finished.complete();
    }
    // Lives in this coroutine's frame, so the pings stop by themselves when the connection has
    // been handled.
    const std::unique_ptr<ScheduledTimer> ping =
        clock.periodic(std::chrono::seconds(WidgetRuntimeProtocol::pingIntervalSeconds), [socket] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->ping();
        });
    std::unique_ptr<ScheduledTimer> helloTimer =
        clock.singleShot(std::chrono::seconds(WidgetRuntimeProtocol::helloTimeoutSeconds),
                         [hello] { hello.fail(std::make_exception_ptr(WidgetHelloTimeout())); });
    // From here evictForNewcomer() may drop the page. New pages go to the end, so the list runs
    // from the longest waiting to the newest.
    _awaitingHello.append(socket);

    enum class Refusal { none, timeout, format, unsupported, unauthenticated, deleted, keyNotFound, unavailable, failure };
    // The outcome is only noted inside the try and acted on after it, because C++ does not allow
    // co_await in a catch handler and the closes below have to be awaited.
    Refusal refusal = Refusal::none;
    QString failureType;
    QString instanceId;
    QString unavailableReason;
    bool registered = false;
    try {
        // Returns on the first text message and throws what the handlers or the timer failed it
        // with: a timeout, a format error or a socket error.
        co_await hello.wait();
        if (!alive)
            co_return;
        // Stops the timeout; from here on the page waits for the core, not the other way round.
        helloTimer.reset();
        _awaitingHello.removeAll(socket);
        // The socket may have gone between the message and this resumption, hence the check.
        if (socket)
            limitWidgetRuntimeIncoming(socket, WidgetRuntimeProtocol::maxIncomingBytesAfterHello);
        const WidgetHelloMessage message = WidgetHelloMessage::decode(*firstMessage);
        instanceId = message.instanceId;
        // Decided before any lookup, so a page speaking another protocol version costs no access
        // to the instances or their keys.
        if (message.protocolVersion != WidgetRuntimeProtocol::version) {
            refusal = Refusal::unsupported;
        } else {
            const std::optional<WidgetInstance> instance = co_await _collaborators.instances->findById(instanceId);
            if (!alive)
                co_return;
            // Stays empty when there is no instance, so the comparison below still has something
            // to run on.
            std::optional<QString> storedKey;
            if (instance) {
                storedKey = co_await _collaborators.instances->accessKeyFor(instanceId);
                if (!alive)
                    co_return;
            }
            // The comparison runs whatever was found, so its time tells nothing.
            const bool keyStored = storedKey && !storedKey->isEmpty();
            // keyStored stands last on purpose: placed in front, it would short-circuit the
            // comparison away. It also makes an empty stored key match nothing, whatever the page
            // sent.
            const bool keyMatches =
                WidgetRuntimeProtocol::accessKeysMatch(storedKey.value_or(QString()), message.accessKey) && keyStored;
            // Empty for a widget type the registry does not know, which is refused below as
            // unavailable.
            const std::optional<WidgetDefinition> definition =
                instance ? _collaborators.registry->tryResolve(instance->widgetType()) : std::nullopt;
            if (!instance && _collaborators.instances->wasDeleted(instanceId)) {
                // Deleted by this account: no key will ever match again.
                refusal = Refusal::deleted;
            } else if (!instance || !keyStored) {
                // Also covers an instance that exists but has no key or an empty one. Tested
                // before keyMatches, which is false in that case too and would otherwise report a
                // wrong key.
                refusal = Refusal::keyNotFound;
            } else if (!keyMatches) {
                refusal = Refusal::unauthenticated;
            } else if (!instance->isAvailable() || !definition) {
                // Comes after the key checks, so only a page that presented the right key learns
                // that the widget exists but cannot be used.
                refusal = Refusal::unavailable;
                unavailableReason = instance->loadError().value_or(QStringLiteral("Unknown widget type."));
            } else if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                // Registering comes before the first frame is sent. A change that happens during
                // the awaits below then finds the page and is queued for it instead of being lost.
                // When the socket is no longer connected, this branch is skipped and the code
                // falls through to the cleanup with no refusal.
                registerSocket(*instance, socket);
                registered = true;
                // Goes through deliver() directly, past the page's queue, so the welcome is the
                // first frame the page gets.
                deliver(socket, dumpJsonText(WidgetWelcomeMessage{*instance, definition->renderer(), std::nullopt}.toJson()));
                const QList<QPointer<QWebSocket>> only{socket};
                // An instance showing test data shows it to a page that connects later as well;
                // the live state and chat history are left out until clearTestData() restores
                // them.
                if (const auto testData = _testData.constFind(instanceId); testData != _testData.cend()) {
                    for (const Json &frame : *testData)
                        sendTo(only, frame, true);
                } else {
                    // May suspend. Live frames for this page wait in its bootstrap queue
                    // meanwhile, while the frames of the current state are sent past it. The
                    // settings are not repeated, because the welcome was built from the same
                    // instance.
                    co_await sendCurrentState(*instance, only, true, false);
                    if (!alive)
                        co_return;
                    replayChatHistory(*instance, only);
                }
                // take() also ends the queueing: with the entry gone, sendTo() delivers to this
                // page at once. Nothing suspends between here and the end of the loop, so no newer
                // frame can overtake a queued one.
                const QStringList queued = _bootstrapQueues.take(socket.data());
                for (const QString &text : queued)
                    deliver(socket, text);
                report(QStringLiteral("Widget WebSocket connected for instance %1.").arg(instanceId));
                Q_EMIT rendererConnected(instanceId);
                // Keeps the connection's locals, among them the ping timer and the signal
                // handlers, until the page disconnects.
                co_await finished.wait();
                if (!alive)
                    co_return;
            }
        }
    } catch (const WidgetHelloTimeout &) {
        refusal = Refusal::timeout;
    } catch (const FormatException &) {
        // Besides text that does not decode, this catches a binary first message and a socket that
        // closed before its hello. In the latter case the frame and the close below find no open
        // connection and do nothing.
        refusal = Refusal::format;
    } catch (const std::exception &error) {
        refusal = Refusal::failure;
        // Only the type name is kept, so the report line carries nothing of the error's own text.
        failureType = QString::fromLatin1(typeid(error).name());
    }
    if (!alive)
        co_return;
    // The exception paths skip the lines in the try that do this, so it is repeated here; doing it
    // twice does no harm.
    helloTimer.reset();
    _awaitingHello.removeAll(socket);
    _awaitingHello.removeAll(nullptr);
    // A refused page still holds a connection while its close is under way. Listing it here makes
    // it the first choice when evictForNewcomer() needs a place.
    if (refusal != Refusal::none && socket)
        _closing.append(socket);

    // Apart from the deleted and failure cases, each refusal sends an error frame first and then
    // closes with its own code and reason. The frame has to come first, as nothing can be sent
    // once the close has begun. The report follows the close, so it may come some seconds after
    // the decision.
    switch (refusal) {
    case Refusal::none: break;
    case Refusal::timeout:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::helloTimeoutFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::helloTimeoutClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::helloTimeoutClose.reason));
        report(QStringLiteral("Widget renderer refused: no HELLO within %1 seconds.").arg(WidgetRuntimeProtocol::helloTimeoutSeconds));
        break;
    case Refusal::format:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::invalidMessageFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::invalidMessageClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::invalidMessageClose.reason));
        report(QStringLiteral("Widget renderer refused: invalid HELLO."));
        break;
    case Refusal::unsupported:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::unsupportedProtocolFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::unsupportedProtocolClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::unsupportedProtocolClose.reason));
        report(QStringLiteral("Widget protocol mismatch for instance %1.").arg(instanceId));
        break;
    case Refusal::unauthenticated:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::authenticationFailedFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::authenticationFailedClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::authenticationFailedClose.reason));
        report(QStringLiteral("Widget authentication failed."));
        break;
    case Refusal::deleted:
        // As a page connected at the deletion is told: the widget is gone, not its key wrong.
        co_await closeAndWait(socket, WidgetRuntimeProtocol::widgetDeletedClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::widgetDeletedClose.reason));
        report(QStringLiteral("Widget renderer refused: instance %1 was deleted.").arg(instanceId));
        break;
    case Refusal::keyNotFound:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::authenticationFailedFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::accessKeyNotFoundClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::accessKeyNotFoundClose.reason));
        report(QStringLiteral("Widget renderer refused: no access key is known for instance %1 now.").arg(instanceId));
        break;
    case Refusal::unavailable:
        writeWidgetRuntimeFrame(socket, WidgetRuntimeProtocol::widgetUnavailableFrame());
        co_await closeAndWait(socket, WidgetRuntimeProtocol::widgetUnavailableClose.code,
                              QString::fromLatin1(WidgetRuntimeProtocol::widgetUnavailableClose.reason));
        report(QStringLiteral("Widget renderer refused: instance %1 is unavailable (%2).").arg(instanceId, unavailableReason));
        break;
    case Refusal::failure:
        // Reported before the close, unlike the other refusals. The page may already be registered
        // here, as when reading the current state throws, so the cleanup below still has to
        // unregister it.
        report(QStringLiteral("Widget WebSocket failure: %1.").arg(failureType));
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            co_await closeAndWait(socket, WidgetRuntimeProtocol::runtimeFailureClose.code,
                                  QString::fromLatin1(WidgetRuntimeProtocol::runtimeFailureClose.reason));
        break;
    }
    if (!alive)
        co_return;

    // rawSocket may be dangling by now: the socket can be destroyed during the waits above. It
    // serves only as a key from here on and must not be dereferenced; the guarded pointer is the
    // one to use for calls.
    _bootstrapQueues.remove(rawSocket);
    _fallenBehind.remove(rawSocket);
    _closing.removeIf([rawSocket](const QPointer<QWebSocket> &open) { return !open || open.data() == rawSocket; });
    // Cuts the handlers before the socket goes, so nothing it still emits reaches them.
    subscriptions.reset();
    if (registered) {
        // Needed on failures too, not only after a normal disconnect; otherwise the instance would
        // keep a dead entry and count as connected.
        unregisterSocket(instanceId, rawSocket);
        report(QStringLiteral("Widget WebSocket disconnected for instance %1.").arg(instanceId));
    }
    // Deferred, because the coroutine may have been resumed from within one of the socket's own
    // signals.
    if (socket)
        socket->deleteLater();
}

QCoro::Task<void> WidgetRuntimeCore::closeAndWait(QPointer<QWebSocket> socket, int code, QString reason)
{
    // Already closed, so no disconnected signal would come and waiting would only run into the
    // time limit. The arguments are taken by value because some callers drop the task, and the
    // coroutine then outlives their variables.
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    const Completion closed;
    QObject context;
    // The wait ends with whichever comes first: the disconnect, the socket's destruction or the
    // five second limit. The context object lives in this coroutine's frame and takes the
    // connections with it.
    connect(socket, &QWebSocket::disconnected, &context, [closed] { closed.complete(); });
    connect(socket, &QObject::destroyed, &context, [closed] { closed.complete(); });
    // A peer that never answers the close handshake is cut off.
    const std::unique_ptr<ScheduledTimer> limit =
        _collaborators.clock->singleShot(std::chrono::seconds(5), [closed] { closed.complete(); });
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    // close() can finish at once. The state is checked so the wait does not depend on a signal
    // that may already have passed.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        closed.complete();
    co_await closed.wait();
    // Still open here means the limit ran out. Nothing after the wait uses this object's members,
    // which is why no lifetime token is needed.
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
}

void WidgetRuntimeCore::registerSocket(const WidgetInstance &instance, QWebSocket *socket)
{
    // Three entries that belong together: the page among the instance's sockets, the instance as
    // the handlers will consult it, and an empty queue whose mere presence makes sendTo() hold
    // back live frames until accept() takes it out.
    _sockets[instance.id()].append(QPointer<QWebSocket>(socket));
    _liveInstances.insert(instance.id(), instance);
    _bootstrapQueues.insert(socket, {});
}

void WidgetRuntimeCore::unregisterSocket(const QString &instanceId, QWebSocket *socket)
{
    const auto found = _sockets.find(instanceId);
    // Nothing is left to do when dispose() has already cleared the lists.
    if (found == _sockets.end())
        return;
    found->removeIf([socket](const QPointer<QWebSocket> &open) { return !open || open.data() == socket; });
    // An instance without pages has no entry in either map. routeEvent() relies on that when it
    // takes an empty _sockets to mean that nobody is listening.
    if (found->isEmpty()) {
        _sockets.erase(found);
        _liveInstances.remove(instanceId);
    }
}

QList<QPointer<QWebSocket>> WidgetRuntimeCore::socketsOf(const QString &instanceId) const
{
    // A copy, so the caller can go on iterating when a send or a close changes the list.
    return _sockets.value(instanceId);
}

// Serializes the frame once for all sockets. With bootstrap set it goes out directly; otherwise a
// page that still has a bootstrap queue gets it appended there, behind the state that is being
// sent to it, and any other page gets it now.
void WidgetRuntimeCore::sendTo(const QList<QPointer<QWebSocket>> &sockets, const Json &frame, bool bootstrap)
{
    if (sockets.isEmpty())
        return;
    const QString text = dumpJsonText(frame);
    for (const QPointer<QWebSocket> &socket : sockets) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const auto queue = _bootstrapQueues.find(socket.data());
        if (bootstrap || queue == _bootstrapQueues.end())
            deliver(socket, text);
        else
            queue->append(text);
    }
}

void WidgetRuntimeCore::deliver(const QPointer<QWebSocket> &socket, const QString &text)
{
    // A page marked as fallen behind gets no more frames while its close is under way, so it
    // neither adds to the backlog nor is closed a second time.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState || _fallenBehind.contains(socket.data()))
        return;
    // Counted in UTF-16 units: a cheap upper bound of the frame's bytes for
    // the text the core sends, which is almost all ASCII.
    if (socket->bytesToWrite() + text.size() > WidgetRuntimeProtocol::maxOutgoingBacklogBytes) {
        // The frame that would cross the limit is dropped and the page closed, since going on with
        // a gap would leave it showing a wrong state. Were the limit 1000, a page with 900 bytes
        // waiting would take a text of 100 units, but a text of 101 would end it.
        fallBehind(socket);
        return;
    }
    socket->sendTextMessage(text);
}

void WidgetRuntimeCore::enforceBacklog(const QPointer<QWebSocket> &socket)
{
    // Looks only at what is already queued, however it got there, and at sockets in the middle of
    // closing too, which deliver() no longer considers.
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState
        || socket->bytesToWrite() <= WidgetRuntimeProtocol::maxOutgoingBacklogBytes)
        return;
    // A close frame would wait behind the backlog of a page that keeps
    // sending and reads nothing: it is cut off at once.
    report(QStringLiteral("Widget renderer stopped reading; cutting it off after %1 bytes were queued.")
               .arg(socket->bytesToWrite()));
    socket->abort();
}

void WidgetRuntimeCore::fallBehind(const QPointer<QWebSocket> &socket)
{
    // Marked before the close starts, so that deliver() refuses further frames from this moment.
    // The entry in _closing lets a newcomer take the place early. accept() removes both when the
    // connection ends.
    _fallenBehind.insert(socket.data());
    _closing.append(socket);
    report(QStringLiteral("Widget renderer stopped reading; closing it after %1 bytes were queued.")
               .arg(socket->bytesToWrite()));
    // Not awaited: the close runs on by itself, and its time limit aborts the socket if the close
    // frame stays stuck behind the backlog.
    closeAndWait(socket, WidgetRuntimeProtocol::backlogExceededClose.code,
                 QString::fromLatin1(WidgetRuntimeProtocol::backlogExceededClose.reason));
}

// Frees at most one place and returns whether it did. Pages already being closed go first, as they
// lose nothing by it; after them the page that has waited longest without a hello. A registered
// page that keeps up is never dropped, so false means the newcomer finds no place here.
bool WidgetRuntimeCore::evictForNewcomer(const std::function<void(const QWebSocket *)> &takeInPendingInput)
{
    // Copies: aborting a socket ends its connection at once, which edits the lists.
    _closing.removeAll(nullptr);
    const QList<QPointer<QWebSocket>> closing = _closing;
    for (const QPointer<QWebSocket> &socket : closing) {
        if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
            continue;
        report(QStringLiteral("Widget renderer cut off during its close: a newer page needed its place."));
        socket->abort();
        return true;
    }
    _awaitingHello.removeAll(nullptr);
    const QList<QPointer<QWebSocket>> waiting = _awaitingHello;
    for (const QPointer<QWebSocket> &socket : waiting) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        // A hello that has arrived whole is handled now and keeps the page
        // its place; a page that has sent only part of a frame has not said
        // hello and may go, like a request head that never completes.
        takeInPendingInput(socket.data());
        // The input just taken in may have carried the hello, which removes the page from
        // _awaitingHello, or may have ended or destroyed the socket. Either way this page is not
        // the one to drop, and the next is tried.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || !_awaitingHello.contains(socket))
            continue;
        report(QStringLiteral("Widget renderer dropped: a newer page needed its place before it said HELLO."));
        socket->abort();
        return true;
    }
    return false;
}

void WidgetRuntimeCore::sendToInstance(const QString &instanceId, const Json &frame)
{
    sendTo(socketsOf(instanceId), frame, false);
}

void WidgetRuntimeCore::sendToAll(const Json &frame)
{
    // Collected into one list so that sendTo() serializes the frame a single time for all
    // instances. Pages showing test data are included.
    QList<QPointer<QWebSocket>> all;
    for (const QList<QPointer<QWebSocket>> &sockets : std::as_const(_sockets))
        all.append(sockets);
    sendTo(all, frame, false);
}

// Sends what a page must show right now, as far as it applies to the widget: settings if asked
// for, the session state, the pinned message and the alert on screen. initialConnection sends past
// the page's bootstrap queue; restoreSettings serves clearTestData(), whose pages get no new
// welcome. Instance and sockets are taken by value because the coroutine can suspend.
QCoro::Task<void> WidgetRuntimeCore::sendCurrentState(WidgetInstance instance, QList<QPointer<QWebSocket>> sockets,
                                                      bool initialConnection, bool restoreSettings)
{
    const LifetimeToken alive = _lifetime.token();
    if (restoreSettings)
        sendTo(sockets, WidgetRuntimeProtocol::settingsUpdateFrame(instance), initialConnection);
    if (_collaborators.sessionState) {
        // The only wait here. Pages that disconnect meanwhile are skipped by sendTo().
        const std::optional<WidgetStateSnapshot> snapshot = co_await _collaborators.sessionState->snapshotFor(instance);
        if (!alive)
            co_return;
        if (snapshot)
            sendTo(sockets, snapshot->toRuntimeMessage(), initialConnection);
    }
    if (instance.widgetType() == QStringLiteral("chat") && _collaborators.pinnedMessages)
        sendTo(sockets, WidgetRuntimeProtocol::pinnedMessageFrame(_collaborators.pinnedMessages->current()),
               initialConnection);
    if (instance.widgetType() == QStringLiteral("alerts") && _collaborators.alertQueue) {
        if (const std::optional<WidgetAlertPresentation> active = _collaborators.alertQueue->activeFor(instance.id()))
            sendTo(sockets, WidgetAlertQueueMessage{WidgetAlertQueueMessageType::alertShow, *active}.toRuntimeMessage(),
                   initialConnection);
    }
}

// Sends the chat messages and events a page would still be showing had it been connected all
// along. It applies the filter live events pass, then the widget's message lifetime and its
// maximum count. Does nothing for other widget types or without a source of live events.
void WidgetRuntimeCore::replayChatHistory(const WidgetInstance &instance, const QList<QPointer<QWebSocket>> &sockets)
{
    if (instance.widgetType() != QStringLiteral("chat") || !_collaborators.liveEvents)
        return;
    const std::optional<WidgetDefinition> definition = _collaborators.registry->tryResolve(instance.widgetType());
    const WidgetSettingsPtr &settingsPtr = instance.settings();
    const auto *settings = settingsAs<ChatWidgetSettings>(settingsPtr);
    if (!definition || !settings)
        return;
    const UtcTime now = _collaborators.clock->now();
    const qint64 lifetimeMs = static_cast<qint64>(settings->messageLifetimeSeconds()) * 1000;
    QList<UnifiedEvent> kept;
    for (const UnifiedEvent &event : _collaborators.liveEvents()) {
        if (!publishes(instance, *definition, event))
            continue;
        // A lifetime of 0 means messages never expire. With 30 seconds, lifetimeMs is 30000: an
        // event received 30,000,000 microseconds ago gives 30000 and is left out, one received
        // 29,999,999 ago gives 29999 and stays.
        if (lifetimeMs != 0 && (now.micros() - event.receivedAt().micros()) / 1000 >= lifetimeMs)
            continue;
        kept.append(event);
    }
    // The source's order is not relied on. Sorting has to come before the cut below, which takes
    // the end of the list for the newest.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    // Keeps the newest: of 25 events with a maximum of 10, mid(15) leaves the last ten.
    if (kept.size() > settings->maxVisibleMessages())
        kept = kept.mid(kept.size() - settings->maxVisibleMessages());
    for (const UnifiedEvent &event : std::as_const(kept)) {
        // Puts the message back among the recent ones, so that a later avatar or permission change
        // reaches it even if it had been dropped from there.
        remember(event);
        // Sent past the bootstrap queue, so the history arrives before the live frames that were
        // held back during the connection.
        sendTo(sockets, eventFrameFor(event), true);
    }
}

// Decides whether an event may appear on this instance's pages. Live routing and the history
// replay both ask here, so a page that reconnects is not shown what a connected one would have
// been refused.
bool WidgetRuntimeCore::publishes(const WidgetInstance &instance, const WidgetDefinition &definition,
                                  const UnifiedEvent &event) const
{
    if (!definition.subscribesTo(event.type()))
        return false;
    // Such widgets take no single events; their content comes as state snapshots through
    // handleSessionStateChange() or as alert frames through handleAlertMessage().
    if (definition.hasCapability(WidgetCapability::sessionState) || definition.hasCapability(WidgetCapability::queuedAlerts))
        return false;
    if (event.type() == UnifiedEventType::chatMessage) {
        if (_collaborators.messageModeration && _collaborators.messageModeration->isPubliclySuppressed(event.eventId()))
            return false;
        if (_collaborators.identityResolver) {
            const std::optional<UserOverride> override = _collaborators.identityResolver->overrideFor(event.user());
            // Only an explicit false hides the user's messages. An override that leaves the
            // setting open, or no override at all, lets them through.
            if (override && override->widgetMessagesEnabled() == std::optional<bool>(false))
                return false;
        }
    }
    if (!definition.allowsEvent(event))
        return false;
    const WidgetSettingsPtr &settingsPtr = instance.settings();
    // The platform choice and the switch for events exist only in chat settings. Chat messages
    // pass whatever showEvents() says; other event types need it on.
    if (const auto *chat = settingsAs<ChatWidgetSettings>(settingsPtr)) {
        if (!chat->platforms().contains(event.platform()))
            return false;
        if (event.type() != UnifiedEventType::chatMessage && !chat->showEvents())
            return false;
    }
    return true;
}

Json WidgetRuntimeCore::eventFrameFor(const UnifiedEvent &event) const
{
    // The lookup, when there is one, can supply a fuller user than the event carries. It runs
    // first so that the identity is resolved from that user.
    const PlatformUser user = _collaborators.userLookup ? _collaborators.userLookup(event.user()) : event.user();
    const ResolvedPlatformUser resolved =
        _collaborators.identityResolver
            ? _collaborators.identityResolver->resolve(user)
            : ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName(),
                                   user.avatarUrl(), user.roles(), user.badges());
    return WidgetRuntimeProtocol::eventFrame(_serializer.serialize(event, resolved));
}

// Offers one live event to each instance that has pages. It also serves messages that moderation
// makes visible again, which did not just arrive on the bus.
void WidgetRuntimeCore::routeEvent(const UnifiedEvent &event)
{
    if (_disposed || _sockets.isEmpty())
        return;
    std::optional<Json> frame;
    // A copy of the keys, so that the loop does not depend on _sockets staying unchanged while
    // frames are sent.
    const QStringList instanceIds = _sockets.keys();
    for (const QString &instanceId : instanceIds) {
        // Not kept for later: clearTestData() replays the chat history, which brings back what was
        // missed.
        if (_testData.contains(instanceId))
            continue;
        const auto instance = _liveInstances.constFind(instanceId);
        if (instance == _liveInstances.cend() || !instance->isAvailable())
            continue;
        const std::optional<WidgetDefinition> definition = _collaborators.registry->tryResolve(instance->widgetType());
        if (!definition || !publishes(*instance, *definition, event))
            continue;
        // Built for the first instance that takes the event and reused for the others; when none
        // does, resolving and serializing are saved.
        if (!frame)
            frame = eventFrameFor(event);
        sendToInstance(instanceId, *frame);
        // Needed for a message that moderation released: it may have been dropped from the recent
        // ones since it arrived.
        remember(event);
        report(QStringLiteral("Widget public event routed: %1.").arg(toName(event.type())));
    }
}

void WidgetRuntimeCore::remember(const UnifiedEvent &event)
{
    // Only chat messages are tracked, since the removals after a permission change and the avatar
    // updates work on them. _recentChat holds pairs of event id and user key, oldest first, and
    // _recentChatIds the same ids for a quick lookup; both must change together.
    if (_disposed || event.type() != UnifiedEventType::chatMessage)
        return;
    const QString &eventId = event.eventId();
    if (_recentChatIds.contains(eventId)) {
        // Remembered again (routed to a page, shown again): it moves to the
        // end, where it usually is already.
        const auto same = std::find_if(_recentChat.rbegin(), _recentChat.rend(),
                                       [&eventId](const QPair<QString, QString> &entry) { return entry.first == eventId; });
        // Searched from the end. A reverse iterator's base() points one element past the one it
        // denotes, so it is advanced by one first: a hit on the last of three entries becomes the
        // forward iterator to index 2.
        if (same != _recentChat.rend())
            _recentChat.erase(std::next(same).base());
    } else {
        _recentChatIds.insert(eventId);
    }
    _recentChat.append({eventId, event.user().key()});
    // The oldest go first, from both containers. A message dropped here is no longer reached by
    // avatar updates or permission changes.
    while (_recentChat.size() > rememberedChatLimit) {
        _recentChatIds.remove(_recentChat.first().first);
        _recentChat.removeFirst();
    }
}

void WidgetRuntimeCore::handleModerationChange(const MessageModerationChange &change)
{
    if (_disposed)
        return;
    // A message made visible goes through the normal routing with all its checks. A hidden one is
    // taken off every registered page, because no record is kept of which pages showed it.
    if (change.disposition == MessageModerationDisposition::visible)
        routeEvent(change.event);
    else
        sendToAll(WidgetRuntimeProtocol::eventRemovedFrame(change.event.eventId()));
}

void WidgetRuntimeCore::handleOverrideChange(const UserOverrideChange &change)
{
    // Only switching a user's widget messages off has an effect here. Switching them on again
    // brings nothing back by itself; it counts for the events that follow and for later replays.
    if (_disposed || !change.override || change.override->widgetMessagesEnabled() != std::optional<bool>(false))
        return;
    bool removed = false;
    for (auto entry = _recentChat.begin(); entry != _recentChat.end();) {
        if (entry->second != change.key) {
            ++entry;
            continue;
        }
        // The id is used for the frame and the lookup set before the entry is erased, and erase()
        // returns the next entry, so the loop neither skips one nor touches a removed one.
        sendToAll(WidgetRuntimeProtocol::eventRemovedFrame(entry->first));
        _recentChatIds.remove(entry->first);
        entry = _recentChat.erase(entry);
        removed = true;
    }
    if (removed)
        report(QStringLiteral("Widget public messages removed after user widget permission changed."));
}

void WidgetRuntimeCore::handleInstanceChange(const WidgetInstanceChange &change)
{
    if (_disposed)
        return;
    const QString id = change.instance.id();
    switch (change.kind) {
    // The test data and the stored instance go at once, so no live event is routed to the pages
    // while they close. Their entries in _sockets stay until each page's accept() unregisters it
    // after the disconnect.
    case WidgetInstanceChangeKind::deleted: {
        _testData.remove(id);
        _liveInstances.remove(id);
        for (const QPointer<QWebSocket> &socket : socketsOf(id))
            closeAndWait(socket, WidgetRuntimeProtocol::widgetDeletedClose.code,
                         QString::fromLatin1(WidgetRuntimeProtocol::widgetDeletedClose.reason));
        break;
    }
    case WidgetInstanceChangeKind::settings:
        // Refreshed only when present, since _liveInstances holds instances with registered pages
        // and nothing would remove an entry added for one without. The frame goes out even while
        // test data is shown.
        if (_liveInstances.contains(id))
            _liveInstances.insert(id, change.instance);
        sendToInstance(id, WidgetRuntimeProtocol::settingsUpdateFrame(change.instance));
        break;
    case WidgetInstanceChangeKind::theme:
        if (_liveInstances.contains(id))
            _liveInstances.insert(id, change.instance);
        sendToInstance(id, WidgetRuntimeProtocol::themeUpdateFrame(change.instance));
        break;
    case WidgetInstanceChangeKind::created:
    case WidgetInstanceChangeKind::renamed:
        // No frame is sent: only the stored copy is kept current.
        if (_liveInstances.contains(id))
            _liveInstances.insert(id, change.instance);
        break;
    }
}

void WidgetRuntimeCore::handleSessionStateChange(const WidgetSessionStateChange &change)
{
    // A snapshot skipped during test data is not lost, because clearTestData() asks for a fresh
    // one.
    if (_disposed || _testData.contains(change.instanceId))
        return;
    sendToInstance(change.instanceId, change.snapshot.toRuntimeMessage());
}

void WidgetRuntimeCore::handlePinnedMessageChange()
{
    if (_disposed || !_collaborators.pinnedMessages)
        return;
    // One frame serves all chat instances, since the pinned message does not depend on the
    // instance.
    const Json frame = WidgetRuntimeProtocol::pinnedMessageFrame(_collaborators.pinnedMessages->current());
    for (auto instance = _liveInstances.cbegin(); instance != _liveInstances.cend(); ++instance) {
        if (_testData.contains(instance.key()) || instance->widgetType() != QStringLiteral("chat")
            || !instance->isAvailable())
            continue;
        sendToInstance(instance.key(), frame);
    }
}

void WidgetRuntimeCore::handleAlertMessage(const WidgetAlertQueueMessage &message)
{
    // While test data is shown, live alerts are kept off the page. If one is still active when the
    // test data is cleared, sendCurrentState() shows it.
    if (_disposed || _testData.contains(message.alert.instanceId))
        return;
    sendToInstance(message.alert.instanceId, message.toRuntimeMessage());
}

void WidgetRuntimeCore::updateTwitchUserAvatar(const QString &userId, const QUrl &avatarUrl)
{
    // Only an absolute https address is passed on to the pages; anything else is dropped without a
    // report.
    if (_disposed || userId.isEmpty() || !avatarUrl.isValid() || avatarUrl.scheme() != QStringLiteral("https")
        || avatarUrl.host().isEmpty())
        return;
    const QString key = platformUserKey(StreamPlatform::twitch, userId);
    QStringList eventIds;
    // Pages know messages by event id, not by user, so the user's remembered messages are
    // collected first and one frame names them all. With none remembered there is nothing on the
    // pages to update.
    for (const auto &[eventId, userKey] : std::as_const(_recentChat)) {
        if (userKey == key)
            eventIds.append(eventId);
    }
    if (eventIds.isEmpty())
        return;
    const Json frame = WidgetRuntimeProtocol::userAvatarUpdateFrame(eventIds, avatarUrl.toString(QUrl::FullyEncoded));
    for (auto sockets = _sockets.cbegin(); sockets != _sockets.cend(); ++sockets) {
        if (!_testData.contains(sockets.key()))
            sendTo(*sockets, frame, false);
    }
}

// Replaces the live content of an instance with generated frames, on its connected pages now and
// on later ones through accept(). Throws StateError when the instance is missing or unavailable.
// Calling it again replaces the earlier set.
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
    const QList<Json> frames = co_await _collaborators.testData->create(kind, definition, *instance, rule);
    if (!alive)
        co_return;
    // Stored only once the frames exist, so live content goes on while they are being made and
    // stays if making them throws. From this line on the live handlers pass the instance by.
    _testData.insert(instanceId, frames);
    const QList<QPointer<QWebSocket>> sockets = socketsOf(instanceId);
    // Clears the page first, so the test frames do not mix with the live content already on it. A
    // page still being brought up to date gets the reset and the frames through its queue, in the
    // same order.
    sendTo(sockets, WidgetRuntimeProtocol::resetFrame(), false);
    for (const Json &frame : frames)
        sendTo(sockets, frame, false);
    report(QStringLiteral("Widget test data enabled for %1.").arg(instanceId));
}

QCoro::Task<void> WidgetRuntimeCore::clearTestData(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    // Removing the entry switches the live frames on again at once, before the restore below.
    // Nothing happens when no test data was shown.
    if (_testData.remove(instanceId) == 0)
        co_return;
    // Without a connected page there is nothing to restore and nothing to say.
    const QList<QPointer<QWebSocket>> sockets = socketsOf(instanceId);
    if (sockets.isEmpty())
        co_return;
    // Goes out before the lookup, so the test content is gone from the pages even if the instance
    // turns out to be missing or unavailable.
    sendTo(sockets, WidgetRuntimeProtocol::resetFrame(), false);
    const std::optional<WidgetInstance> instance = co_await _collaborators.instances->findById(instanceId);
    if (!alive)
        co_return;
    if (instance && instance->isAvailable()) {
        // Sends the settings again along with the state, as the pages keep their connection and
        // get no new welcome. The chat history follows, as it does when a page connects.
        co_await sendCurrentState(*instance, sockets, false, true);
        if (!alive)
            co_return;
        replayChatHistory(*instance, sockets);
    }
    report(QStringLiteral("Widget test data cleared for %1.").arg(instanceId));
}

// Stops the handlers, forgets all state and closes the registered pages, completing when those
// closes are done. A second call returns at once without waiting for the first.
QCoro::Task<void> WidgetRuntimeCore::dispose()
{
    if (_disposed)
        co_return;
    // Set before anything can suspend, so handlers and accept() turn work away while the pages are
    // still closing.
    _disposed = true;
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    // Gathered before the maps are cleared, since these guarded pointers are then the only way
    // left to reach the pages.
    QList<QPointer<QWebSocket>> all;
    for (const QList<QPointer<QWebSocket>> &sockets : std::as_const(_sockets))
        all.append(sockets);
    _sockets.clear();
    _liveInstances.clear();
    _bootstrapQueues.clear();
    _awaitingHello.clear();
    _closing.clear();
    _testData.clear();
    _recentChat.clear();
    _recentChatIds.clear();
    std::vector<QCoro::Task<void>> closes;
    // A QCoro task starts running when it is called, so all closes are under way before the first
    // is awaited. Ten pages that never answer take about five seconds together, not fifty.
    for (const QPointer<QWebSocket> &socket : std::as_const(all))
        closes.push_back(closeAndWait(socket, WidgetRuntimeProtocol::shuttingDownClose.code,
                                      QString::fromLatin1(WidgetRuntimeProtocol::shuttingDownClose.reason)));
    for (QCoro::Task<void> &close : closes)
        co_await close;
}

void WidgetRuntimeCore::report(const QString &line) const
{
    // The diagnostic sink is optional; without one the lines are dropped.
    if (_collaborators.diagnostic)
        _collaborators.diagnostic(line);
}

#include "moc_widget_runtime_core.cpp"
