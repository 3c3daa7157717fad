/*
 * Filters the command lines of later launches down to deep links and hands them to the service,
 * queuing them while none is attached.
 */
#include "app/presentation/launch_argument_router.h"

#include "core/deep_links/application/deep_link_service.h"

#include <QUrl>

void LaunchArgumentRouter::accept(const QStringList &arguments)
{
    _activated = true;
    if (_activateWindow)
        _activateWindow();
    // The QPointer also turns null when the service is destroyed, so arguments then queue again
    // until the next attach.
    if (!_deepLinks) {
        _pending.append(arguments);
        return;
    }
    deliver(arguments);
}

void LaunchArgumentRouter::attachDeepLinkService(DeepLinkService *service)
{
    _deepLinks = service;
    const QStringList pending = std::exchange(_pending, {});
    if (_deepLinks)
        deliver(pending);
}

void LaunchArgumentRouter::deliver(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String(DeepLinkService::scheme), Qt::CaseInsensitive) == 0)
            _deepLinks->acceptExternalUri(url);
    }
}
