#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>

class Clock;
class CredentialStore;
class FileSaves;
class HostedWidgetRendererAssetProvider;
class ImportedWidgetThemeCatalog;
class LocalWidgetHost;
class LumoraCoreRuntime;
class LumoraDatabase;
class MusicRequestCoordinator;
class WidgetAlertQueueRuntime;
class WidgetManagementController;
class WidgetRuntimeCore;
class WidgetSessionStateRuntime;
struct WidgetRuntimeStatus;

// The overlay widget engine of one account, composed in its fixed order:
// the definitions, the instances and their access keys, the media library,
// the theme catalogs, the alert queue, the session state of the stateful
// widgets, the runtime core, the renderer assets, the loopback host and the
// management facade the widgets screen talks to. Every diagnostic line of
// the engine is discarded in this build.
class WidgetStack {
public:
    struct Inputs {
        LumoraDatabase &database;
        Clock &clock;
        CredentialStore &credentials;
        LumoraCoreRuntime &runtime;
        MusicRequestCoordinator &music;
        // The folder of the database file: "widget_media" and
        // "widget_themes" live beside it.
        QString dataFolder;
        QUrl bootstrapAddress;
        QStringList extraAllowedOrigins;
        quint16 firstHostPort = 17816;
        // The live workspace's real events (empty before the controller exists).
        std::function<QList<UnifiedEvent>()> liveEvents;
        // A Twitch viewer replaced by the Twitch connector's cached record.
        std::function<PlatformUser(const PlatformUser &)> twitchUserResolver;
        // Where the host's remembered port file tells a refused save.
        FileSaves *saves = nullptr;
    };

    // Builds the stack; waits for the alert queue's initialisation.
    static QCoro::Task<std::unique_ptr<WidgetStack>> create(Inputs inputs);
    ~WidgetStack();
    WidgetStack(const WidgetStack &) = delete;
    WidgetStack &operator=(const WidgetStack &) = delete;

    WidgetRuntimeCore &runtimeCore() const;
    WidgetManagementController &management() const;
    LocalWidgetHost &host() const;
    WidgetAlertQueueRuntime &alertQueue() const;
    // Running: a bound server; host 127.0.0.1; the bound port, else the
    // first port; "portUnavailable" while a start has failed.
    WidgetRuntimeStatus runtimeStatus() const;

    // Starts the loopback host; a failure leaves the status "portUnavailable".
    QCoro::Task<void> startHost();
    // The shutdown of the widgets: management, the host, the runtime core,
    // the alert queue, the session state and the instances, in that order.
    QCoro::Task<void> shutdown();

private:
    struct Parts;
    explicit WidgetStack(std::unique_ptr<Parts> parts);

    std::unique_ptr<Parts> _parts;
};
