#pragma once

#include "features/links/application/lumora_links_platform_source.h"

#include <QObject>

class PlatformScreenFacade;

// The links page's view of the account's platform links: each connector's
// link state through the platform runtime controllers.
class LinksPlatformSource final : public QObject, public LumoraLinksPlatformSource {
    Q_OBJECT

public:
    explicit LinksPlatformSource(PlatformScreenFacade &facade, QObject *parent = nullptr)
        : QObject(parent), _facade(facade)
    {
    }

    QList<LumoraLinksPlatformLink> platformLinks() const override;
    QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) override;

private:
    PlatformScreenFacade &_facade;
};
