#pragma once

#include "core/events/domain/platform_user.h"

#include <QHash>
#include <QString>

#include <functional>

class Clock;
class LumoraImageLoader;
class LumoraThemeScope;
class LumoraToastController;
class StreamWorkspaceFacade;
class SystemBrowser;
class Translator;

// The services every element of the stream workspace is built with, handed
// down by the screen. The facade is the one way to read and change state;
// the rest are the application's process-wide services. The pointers may be
// null where a service is not available (no image loader: avatars and
// artwork show their placeholders; no browser: links cannot open).
struct StreamWorkspaceContext {
    StreamWorkspaceFacade &facade;
    LumoraThemeScope &theme;
    const Translator &translator;
    Clock &clock;
    LumoraToastController *toasts = nullptr;
    LumoraImageLoader *images = nullptr;
    SystemBrowser *browser = nullptr;
    // Opens the viewer settings dialog for a viewer (built with the chat rows).
    std::function<void(const PlatformUser &)> openViewerSettings;

    QString text(const QString &key) const;
    QString text(const QString &key, const QHash<QString, QString> &arguments) const;
    // A transient message at the bottom of the window.
    void showSnack(const QString &key) const;
};

// Whether a viewer can be opened in the viewer settings: it has a platform user id.
inline bool streamViewerHasIdentity(const PlatformUser &user)
{
    return !user.platformUserId().trimmed().isEmpty();
}
