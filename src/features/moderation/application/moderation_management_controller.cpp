/*
 * Carries out the moderation management calls and keeps a local copy of the room and the device
 * lists. Each change goes from beginMutation() through the service call to endMutation() or
 * failMutation(), and only one runs at a time. A failed call is both kept as a message and thrown
 * on to the caller, while load() only keeps the message. The coroutines take a lifetime token
 * before waiting and check it before touching members again, as the controller may be gone by
 * then.
 */
#include "features/moderation/application/moderation_management_controller.h"

#include "features/moderation/data/moderation_management_api.h"

#include <algorithm>

namespace {

// The text a failure of a load or change shows: the service's own message,
// the time-out's, else the caller's generic one.
QString managementFailureText(const std::exception_ptr &failure, const QString &generic)
{
    // Rethrowing is the way to sort a stored exception by type; the pointer must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const ModerationManagementApiException &error) {
        return error.message();
    } catch (const ModerationManagementTimeoutException &error) {
        return error.message();
    } catch (...) {
        return generic;
    }
}

} // namespace

ModerationManagementController::ModerationManagementController(std::unique_ptr<ModerationManagementApi> api,
                                                               QObject *parent)
    : QObject(parent), _api(std::move(api))
{
}

ModerationManagementController::~ModerationManagementController() { _lifetime.dispose(); }

void ModerationManagementController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _api->dispose();
}

void ModerationManagementController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// load() compares the revision to learn whether the room was replaced while it waited.
void ModerationManagementController::setRoom(ModeratorRoomSnapshot room)
{
    _room = std::move(room);
    ++_roomRevision;
}

QCoro::Task<void> ModerationManagementController::load()
{
    if (_loading)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _loading = true;
    _errorMessage.reset();
    notify();
    // Suppose the revision is 4 here and a moderator is created during the wait, making it 5. The
    // answer may predate that change, so it is dropped and the newer local room stays. Without a
    // local room the answer is taken in any case. _roomLoads counts just the answers taken.
    const quint64 revisionAtStart = _roomRevision;
    std::optional<ModeratorRoomSnapshot> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await _api->room();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        _errorMessage = managementFailureText(failure, loadFailedText());
    else if (_roomRevision == revisionAtStart || !_room) {
        setRoom(std::move(*loaded));
        ++_roomLoads;
    }
    _loading = false;
    notify();
}

void ModerationManagementController::beginMutation()
{
    // Throws before anything is changed. Callers call it outside their try block, so a refused
    // change never reaches failMutation(), which would clear the busy flag of the change still
    // running.
    if (_mutating)
        throw StateError(busyText());
    _mutating = true;
    _errorMessage.reset();
    notify();
}

void ModerationManagementController::endMutation()
{
    _mutating = false;
    notify();
}

void ModerationManagementController::failMutation(const std::exception_ptr &failure)
{
    // Message and flag are both set before the single notification, so listeners see them
    // together.
    _errorMessage = managementFailureText(failure, actionFailedText());
    _mutating = false;
    notify();
}

// Matches by id: a known moderator keeps its place in the list, an unknown one is appended. With
// no room loaded nothing is stored.
void ModerationManagementController::replaceModerator(const ModeratorUser &moderator)
{
    if (!_room)
        return;
    ModeratorRoomSnapshot room = *_room;
    bool replaced = false;
    for (ModeratorUser &existing : room.moderators) {
        if (existing.id == moderator.id) {
            existing = moderator;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        room.moderators.append(moderator);
    setRoom(std::move(room));
}

// Name and scopes are taken by value because the coroutine's frame must keep them across the wait.
QCoro::Task<ModeratorUser> ModerationManagementController::createModerator(QString name, ModeratorScopeSet scopes)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        ModeratorUser created = co_await _api->createModerator(name, normalizeModeratorScopes(scopes));
        if (alive) {
            replaceModerator(created);
            endMutation();
        }
        // The caller gets the result even if the controller has gone; only the local update is
        // skipped.
        co_return created;
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

QCoro::Task<ModeratorUser> ModerationManagementController::updateModerator(QString id, bool enabled, QString name,
                                                                           ModeratorScopeSet scopes)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        ModeratorUser updated = co_await _api->updateModerator(id, enabled, name, normalizeModeratorScopes(scopes));
        if (alive) {
            replaceModerator(updated);
            endMutation();
        }
        co_return updated;
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

QCoro::Task<void> ModerationManagementController::deleteModerator(QString id)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _api->deleteModerator(id);
        if (!alive)
            co_return;
        if (_room) {
            ModeratorRoomSnapshot room{_room->id, {}};
            for (const ModeratorUser &moderator : std::as_const(_room->moderators)) {
                if (moderator.id != id)
                    room.moderators.append(moderator);
            }
            setRoom(std::move(room));
        }
        _devices.remove(id);
        endMutation();
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

// This read takes the same busy flag as the changes, so it throws while one is running.
QCoro::Task<QList<ModeratorDevice>> ModerationManagementController::loadDevices(QString moderatorId)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        QList<ModeratorDevice> devices = co_await _api->devices(moderatorId);
        if (alive) {
            _devices.insert(moderatorId, devices);
            endMutation();
        }
        co_return devices;
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

QCoro::Task<void> ModerationManagementController::revokeDevice(QString moderatorId, QString deviceId)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _api->revokeDevice(moderatorId, deviceId);
        if (!alive)
            co_return;
        // The revoke stands on the service even when this read fails.
        QList<ModeratorDevice> devices = co_await _api->devices(moderatorId);
        if (!alive)
            co_return;
        // Counted before the list is moved into the cache: three devices of which one is inactive
        // give 2.
        const int active =
            static_cast<int>(std::count_if(devices.cbegin(), devices.cend(), [](const ModeratorDevice &device) {
                return device.isActive();
            }));
        _devices.insert(moderatorId, std::move(devices));
        if (_room) {
            const std::optional<ModeratorUser> moderator = _room->moderator(moderatorId);
            // An equal count is left alone: replacing the room would raise its revision and make a
            // running load() discard its answer.
            if (moderator && moderator->deviceCount != active) {
                ModeratorUser counted = *moderator;
                counted.deviceCount = active;
                replaceModerator(counted);
            }
        }
        endMutation();
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

QCoro::Task<ModeratorEnrollment> ModerationManagementController::createEnrollment(QString moderatorId)
{
    beginMutation();
    const LifetimeToken alive = _lifetime.token();
    try {
        // Nothing is stored here; the enrollment goes to the caller alone.
        ModeratorEnrollment enrollment = co_await _api->createEnrollment(moderatorId);
        if (alive)
            endMutation();
        co_return enrollment;
    } catch (...) {
        if (alive)
            failMutation(std::current_exception());
        throw;
    }
}

#include "moc_moderation_management_controller.cpp"
