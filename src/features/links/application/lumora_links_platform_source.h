#pragma once

#include "features/links/domain/lumora_links_platforms.h"

#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

// What the links page needs of the signed-in account's platform side: the
// link state of each platform and a notification when any may have changed.
// The application implements it over its platform runtime controllers.
class LumoraLinksPlatformSource {
public:
    virtual ~LumoraLinksPlatformSource() = default;

    virtual QList<LumoraLinksPlatformLink> platformLinks() const = 0;
    // Calls `listener` after every change, until `context` is destroyed or
    // the returned connection is disconnected.
    virtual QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) = 0;
};
