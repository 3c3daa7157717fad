/*
 * Turns receiver signals and program arguments into one stream of link signals. Both paths meet in
 * acceptExternalUri(), which records the address at once and posts the broadcast to the event
 * loop. Closing is final: after dispose(), initialize() connects nothing.
 */
#include "core/deep_links/application/deep_link_service.h"

#include "core/deep_links/domain/deep_link_receiver.h"

DeepLinkService::DeepLinkService(DeepLinkReceiver *receiver, QObject *parent)
    : QObject(parent), _receiver(receiver)
{
}

QCoro::Task<void> DeepLinkService::initialize()
{
    // A filled list means the connections exist; connecting again would announce each link twice.
    if (_receiver && _subscriptions.isEmpty() && !_closed) {
        _subscriptions.append(connect(_receiver, &DeepLinkReceiver::linkReceived, this,
                                      &DeepLinkService::acceptExternalUri));
        _subscriptions.append(connect(_receiver, &DeepLinkReceiver::failed, this, [this](const QString &error) {
            if (!_closed)
                emit linkFailed(error);
        }));
    }
    co_return;
}

void DeepLinkService::acceptExternalUri(const QUrl &url)
{
    // Recorded before the closed check, so an address arriving after dispose() can still be taken.
    _latest = url;
    if (_closed)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, url] {
            // dispose() may have run since this call was posted, so the flag is read again.
            if (!_closed)
                emit linkReceived(url);
        },
        Qt::QueuedConnection);
}

QList<QUrl> DeepLinkService::deepLinksIn(const QStringList &arguments)
{
    QList<QUrl> links;
    for (const QString &argument : arguments) {
        const QUrl url(argument.trimmed(), QUrl::StrictMode);
        // " LUMORA:open " passes after trimming; "--minimized" has no scheme and is skipped.
        if (url.isValid() && url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            links.append(url);
    }
    return links;
}

int DeepLinkService::acceptArguments(const QStringList &arguments)
{
    const QList<QUrl> links = deepLinksIn(arguments);
    for (const QUrl &url : links)
        acceptExternalUri(url);
    return static_cast<int>(links.size());
}

std::optional<QUrl> DeepLinkService::takeLatestUri()
{
    return std::exchange(_latest, std::nullopt);
}

void DeepLinkService::consume(const QUrl &url)
{
    // A newer address that arrived during handling differs from `url` and stays.
    if (_latest && *_latest == url)
        _latest.reset();
}

void DeepLinkService::dispose()
{
    _closed = true;
    for (const auto &subscription : _subscriptions)
        disconnect(subscription);
    _subscriptions.clear();
}

#include "moc_deep_link_service.cpp"
