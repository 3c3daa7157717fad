#include "features/moderation/application/moderator_command_authorizer.h"

#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"

#include <utility>

namespace {

// Armed outside the coroutine that waits: g++ 12 miscompiles lambdas that
// capture locals inside coroutines.
std::unique_ptr<ScheduledTimer> completeAfter(Clock &clock, Clock::Duration delay, const Completion &completion)
{
    return clock.singleShot(delay, [completion] { completion.complete(); });
}

} // namespace

ModeratorCommandAuthorizer::ModeratorCommandAuthorizer(ModerationManagementController &moderators, Clock &clock,
                                                       Localizer localize)
    : _moderators(moderators), _clock(clock), _localize(std::move(localize))
{
    QObject::connect(&_moderators, &ModerationManagementController::changed, &_receiver,
                     [this] { watchModerators(); });
    // A load that runs already went out at a time not known here: its answer
    // is waited for like any other but does not make the list fresh.
    if (_moderators.isLoading())
        _load = LoadWatch{_clock.monotonicNow(), _signs, _moderators.roomLoads(), Completion(), false};
}

ModeratorCommandAuthorizer::~ModeratorCommandAuthorizer()
{
    _lifetime.dispose();
    // Lets the waiting coroutines end; they see the token and touch nothing.
    if (_load)
        _load->ended.complete();
    for (const Completion &waiter : std::as_const(_reloadWaiters))
        waiter.complete();
}

bool ModeratorCommandAuthorizer::isListFresh() const
{
    return _freshSince && _clock.monotonicNow() - *_freshSince < maxListAge;
}

void ModeratorCommandAuthorizer::watchModerators()
{
    const bool loading = _moderators.isLoading();
    if (loading && !_load) {
        _load = LoadWatch{_clock.monotonicNow(), _signs, _moderators.roomLoads(), Completion(), true};
        return;
    }
    if (loading || !_load)
        return;
    const LoadWatch load = *_load;
    _load.reset();
    // The list is as old as the request that read it, and older than any
    // sign that came while it was on the way.
    if (load.trusted && _moderators.roomLoads() > load.roomLoadsAtStart && load.signsAtStart == _signs)
        _freshSince = load.startedAt;
    load.ended.complete();
}

void ModeratorCommandAuthorizer::followRelay(ModerationRelayController &relay)
{
    _relayModerators = relay.onlineModerators();
    QObject::connect(&relay, &ModerationRelayController::changed, &_receiver, [this, &relay] { watchRelay(relay); });
}

void ModeratorCommandAuthorizer::watchRelay(ModerationRelayController &relay)
{
    // The relay tells the desktop nothing of the room but who is online. The
    // service drops the page of a moderator it disables or removes, and a
    // moderator it adds or renames comes online as such: any change there is
    // taken as a sign. A relay that stops empties the list and is no sign.
    const QList<OnlineModerator> online = relay.onlineModerators();
    if (online == _relayModerators)
        return;
    _relayModerators = online;
    if (relay.status() != ModerationRelayStatus::stopped)
        roomMayHaveChanged();
}

void ModeratorCommandAuthorizer::roomMayHaveChanged()
{
    ++_signs;
    _freshSince.reset();
    reload();
}

void ModeratorCommandAuthorizer::reload()
{
    _reloadWanted = true;
    if (!_reloading)
        runReloads();
}

QCoro::Task<void> ModeratorCommandAuthorizer::runReloads()
{
    const LifetimeToken alive = _lifetime.token();
    _reloading = true;
    while (_reloadWanted && !isListFresh() && !_moderators.isDisposed()) {
        _reloadWanted = false;
        if (_load) {
            // A load runs already (the screen's, or one sent before the
            // last sign): its answer first, then one of our own if the
            // list is still not fresh.
            const Completion ended = _load->ended;
            co_await ended.wait();
            if (!alive)
                co_return;
            _reloadWanted = _reloadWanted || !isListFresh();
            continue;
        }
        QCoro::Task<void> loading = _moderators.load();
        co_await std::move(loading);
        if (!alive)
            co_return;
    }
    _reloading = false;
    const QList<Completion> waiters = std::exchange(_reloadWaiters, {});
    for (const Completion &waiter : waiters)
        waiter.complete();
}

QCoro::Task<void> ModeratorCommandAuthorizer::awaitReload()
{
    // Touches nothing of this object after the wait.
    reload();
    if (!_reloading)
        co_return;
    const Completion settled;
    _reloadWaiters.append(settled);
    const std::unique_ptr<ScheduledTimer> limit = completeAfter(_clock, reloadWait, settled);
    co_await settled.wait();
}

QCoro::Task<std::optional<ModerationRelayCommandResult>>
ModeratorCommandAuthorizer::admit(ModerationRelayCommand command)
{
    const LifetimeToken alive = _lifetime.token();
    if (!command.moderatorUserId)
        co_return refusalResult(ModeratorCommandVerdict::unknownModerator);
    bool reloaded = false;
    if (!isListFresh()) {
        co_await awaitReload();
        if (!alive)
            co_return ModerationRelayCommandResult{false, ModeratorCommandAccess::failedCode(), std::nullopt};
        reloaded = true;
    }
    // A moderator the streamer added since the list was read.
    if (isListFresh() && !moderatorOf(command) && !reloaded) {
        roomMayHaveChanged();
        co_await awaitReload();
        if (!alive)
            co_return ModerationRelayCommandResult{false, ModeratorCommandAccess::failedCode(), std::nullopt};
    }
    co_return refusal(command);
}

std::optional<ModeratorUser> ModeratorCommandAuthorizer::moderatorOf(const ModerationRelayCommand &command) const
{
    const std::optional<ModeratorRoomSnapshot> &room = _moderators.room();
    if (!room || !command.moderatorUserId)
        return std::nullopt;
    return room->moderator(*command.moderatorUserId);
}

ModeratorCommandVerdict ModeratorCommandAuthorizer::verdict(const ModerationRelayCommand &command,
                                                            const ModeratorCommandSubject &subject) const
{
    const ModeratorListAge age = isListFresh() ? ModeratorListAge::fresh : ModeratorListAge::stale;
    return ModeratorCommandAccess::decide(age, moderatorOf(command), command.type, subject);
}

std::optional<ModerationRelayCommandResult> ModeratorCommandAuthorizer::refusal(const ModerationRelayCommand &command,
                                                                                const ModeratorCommandSubject &subject) const
{
    const ModeratorCommandVerdict decided = verdict(command, subject);
    if (decided == ModeratorCommandVerdict::allowed)
        return std::nullopt;
    return refusalResult(decided);
}

ModerationRelayCommandResult ModeratorCommandAuthorizer::refusalResult(ModeratorCommandVerdict verdict) const
{
    const QString key = ModeratorCommandAccess::refusalMessageKey(verdict);
    return ModerationRelayCommandResult{false, ModeratorCommandAccess::refusalCode(verdict),
                                        _localize ? _localize(key) : key};
}
