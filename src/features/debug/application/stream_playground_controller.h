#pragma once

#include "core/common/lumora_exception.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"
#include "core/sessions/domain/lumora_session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clock;
class FakePlatformConnector;
class LumoraCoreRuntime;
class LumoraDatabase;
class CoreRuntimeError;
class Translator;

// What the playground needs from the application around it.
struct StreamPlaygroundEnvironment {
    Clock *clock = nullptr;
    // Opens the database the account's own core uses (the real file).
    std::function<QCoro::Task<std::unique_ptr<LumoraDatabase>>()> openDatabase;
    // The platforms of the signed-in account that are live or on their way
    // (none, or no function, without an account). The playground's start
    // closes every open session of the file, so it refuses to start while
    // the streamer's own broadcast could be one of them.
    std::function<QList<StreamPlatform>()> accountActivePlatforms;
    // The language of the status messages; without one a message reads as its key.
    const Translator *translator = nullptr;
};

// The playground's refusal to start beside the account's own broadcast:
// its start closes every open session of the database, the live one too.
class StreamPlaygroundRefusal final : public StateError {
public:
    explicit StreamPlaygroundRefusal(QList<StreamPlatform> platforms);
    // The account's platforms that are live or on their way, in platform order.
    const QList<StreamPlatform> &platforms() const { return _platforms; }

private:
    QList<StreamPlatform> _platforms;
};

// A second, complete core of the event road for the developer playground:
// its own runtime over the application's database, fed by four fake
// platforms instead of the real connectors. Everything it produces
// (events, sessions, platform streams, viewer overrides) is ordinary data
// of that database and stays after it closes. Observers redraw on changed().
class StreamPlaygroundController final : public QObject {
    Q_OBJECT

public:
    static constexpr int loadedEventLimit = 100;
    static constexpr int liveEventLimit = 250;
    static constexpr std::chrono::milliseconds reconnectPause{120};
    static inline const QString blacklistWord = QStringLiteral("spoiler");
    static inline const QString demoOverrideName = QStringLiteral("RenamedUser");

    // Refuses (StreamPlaygroundRefusal) while a platform of the account is active; a
    // failure to open the database is passed on as it is; a failure while
    // building the core closes the database and is passed on.
    static QCoro::Task<std::unique_ptr<StreamPlaygroundController>> create(StreamPlaygroundEnvironment environment);
    ~StreamPlaygroundController() override;

    QList<UnifiedEvent> events() const { return _events; }
    QList<LumoraSession> sessions() const;
    QList<PlatformConnection> connections() const { return _connections; }
    QSet<QString> blacklist() const;
    int storedOverrideCount() const;
    qint64 totalViewers() const;
    const std::optional<LumoraSession> &activeSession() const { return _activeSession; }
    const std::optional<QString> &statusMessage() const { return _statusMessage; }
    QString databasePath() const;
    ResolvedPlatformUser resolveUser(const PlatformUser &user) const;
    FakePlatformConnector &connectorFor(StreamPlatform platform) const;

    QCoro::Task<> connectAll();
    QCoro::Task<> disconnectAll();
    QCoro::Task<> togglePlatform(StreamPlatform platform);
    QCoro::Task<> rotateLiveId(StreamPlatform platform);
    QCoro::Task<> simulateReconnectSameLive(StreamPlatform platform);
    QCoro::Task<> reloadRecentFromDatabase();
    // Disconnects the fakes (the active session ends and is stored), waits
    // for the pending writes, disposes the core and closes the database.
    // Idempotent. The controller may be deleted while it runs.
    QCoro::Task<> shutdown();

    void renameDemoUser(StreamPlatform platform);
    void emitChat(StreamPlatform platform, const QString &text);
    void emitBlockedChat(StreamPlatform platform);
    void emitBurst();
    void emitBan(StreamPlatform platform);
    void emitLikes(StreamPlatform platform);
    void emitSubscription(StreamPlatform platform);
    void emitFollow(StreamPlatform platform);
    void emitGift(StreamPlatform platform);
    void clearLiveView();

Q_SIGNALS:
    void changed();

private:
    struct Core;

    StreamPlaygroundController(std::shared_ptr<Core> core, Clock &clock, const Translator *translator);
    QString text(const char *key, const QHash<QString, QString> &arguments = {}) const;
    QCoro::Task<> initialize();
    void handleCoreError(const CoreRuntimeError &error);
    void runFakeAction(StreamPlatform platform, const std::function<void(FakePlatformConnector &)> &action);
    void replaceEvents(QList<UnifiedEvent> events);
    void appendEvent(const UnifiedEvent &event);
    void setStatus(std::optional<QString> message, bool notify);

    std::shared_ptr<Core> _core;
    Clock &_clock;
    const Translator *_translator;
    QList<UnifiedEvent> _events;
    QList<PlatformConnection> _connections;
    std::optional<LumoraSession> _activeSession;
    std::optional<QString> _statusMessage;
    QList<QMetaObject::Connection> _subscriptions;
    bool _shutDown = false;
};
