#pragma once

#include "core/common/lifetime_guard.h"
#include "features/moderation/domain/moderator_device.h"
#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class ModerationManagementApi;

// The observable state of the streamer's moderator management, over its
// client, which it owns and closes when disposed.
//
// A load never fails to its caller (its failure becomes errorMessage());
// a second load while one runs returns at once. Changes run one at a time:
// a second change fails at once with StateError "Another moderation action
// is already running." and touches nothing. A change records its failure
// text and rethrows the failure. A load answered before a change finished
// is dropped rather than undo that change. changed() fires on every change
// of the room, the flags or the error, never after dispose(); results that
// arrive after the controller was destroyed are dropped.
class ModerationManagementController final : public QObject {
    Q_OBJECT

public:
    explicit ModerationManagementController(std::unique_ptr<ModerationManagementApi> api, QObject *parent = nullptr);
    ~ModerationManagementController() override;

    const std::optional<ModeratorRoomSnapshot> &room() const { return _room; }
    bool isLoading() const { return _loading; }
    bool isMutating() const { return _mutating; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    // How many loads replaced the room with the service's answer; a load
    // dropped for a change that finished meanwhile does not count.
    quint64 roomLoads() const { return _roomLoads; }

    QCoro::Task<void> load();
    QCoro::Task<ModeratorUser> createModerator(QString name, ModeratorScopeSet scopes);
    QCoro::Task<ModeratorUser> updateModerator(QString id, bool enabled, QString name, ModeratorScopeSet scopes);
    QCoro::Task<void> deleteModerator(QString id);
    QCoro::Task<QList<ModeratorDevice>> loadDevices(QString moderatorId);
    // The stored device list of that moderator, empty when none is stored.
    QList<ModeratorDevice> devicesFor(const QString &moderatorId) const { return _devices.value(moderatorId); }
    // Revokes, then reads the moderator's devices again and updates its count.
    QCoro::Task<void> revokeDevice(QString moderatorId, QString deviceId);
    QCoro::Task<ModeratorEnrollment> createEnrollment(QString moderatorId);

    // Closes the client; nothing is announced afterwards.
    void dispose();
    bool isDisposed() const { return _disposed; }

    static QString loadFailedText() { return QStringLiteral("Could not load moderation settings."); }
    static QString actionFailedText() { return QStringLiteral("The moderation action could not be completed."); }
    static QString busyText() { return QStringLiteral("Another moderation action is already running."); }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void beginMutation();
    void endMutation();
    void failMutation(const std::exception_ptr &failure);
    void replaceModerator(const ModeratorUser &moderator);
    void setRoom(ModeratorRoomSnapshot room);

    std::unique_ptr<ModerationManagementApi> _api;
    std::optional<ModeratorRoomSnapshot> _room;
    QHash<QString, QList<ModeratorDevice>> _devices;
    std::optional<QString> _errorMessage;
    bool _loading = false;
    bool _mutating = false;
    bool _disposed = false;
    // Grows with every change a finished change made to the room.
    quint64 _roomRevision = 0;
    quint64 _roomLoads = 0;
    LifetimeGuard _lifetime;
};
