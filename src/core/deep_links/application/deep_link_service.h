#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class DeepLinkReceiver;

// Receives "lumora:" addresses and hands them to whoever listens. The
// `linkReceived` signal is a broadcast delivered on a later turn of the event
// loop; an address that arrives while nobody listens is not queued, but the
// latest address is kept until it is taken or consumed, so a listener that
// subscribes late calls takeLatestUri() once after subscribing, and a
// listener that handles an address calls consume() with it.
class DeepLinkService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *scheme = "lumora";

    explicit DeepLinkService(DeepLinkReceiver *receiver = nullptr, QObject *parent = nullptr);

    // Starts listening to the receiver: its addresses go to
    // acceptExternalUri(), its errors to `linkFailed`.
    QCoro::Task<void> initialize();

    // The address becomes the latest one and is broadcast (unless disposed).
    void acceptExternalUri(const QUrl &url);
    // Each argument that parses as a "lumora:" address is accepted; other
    // arguments are not deep links. Returns how many were accepted.
    int acceptArguments(const QStringList &arguments);
    static QList<QUrl> deepLinksIn(const QStringList &arguments);

    // The latest address, which is then forgotten.
    std::optional<QUrl> takeLatestUri();
    // Forgets the latest address when it equals `url`.
    void consume(const QUrl &url);

    // Stops the broadcast and the receiver's subscription.
    void dispose();

signals:
    void linkReceived(const QUrl &url);
    void linkFailed(const QString &error);

private:
    QPointer<DeepLinkReceiver> _receiver;
    std::optional<QUrl> _latest;
    bool _closed = false;
    QList<QMetaObject::Connection> _subscriptions;
};
