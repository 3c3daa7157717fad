#pragma once

#include "core/common/clock.h"
#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/moderation/domain/moderator_command_access.h"
#include "features/moderation/data/moderation_relay_api.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

class ModerationManagementController;
class ModerationRelayController;

// Decides every remote command by the one table of ModeratorCommandAccess,
// with the streamer's moderator list kept fresh for it. The relay's command
// handler asks admit() before it reads anything of a command and refusal()
// again, with what the command acts on, right before each effect.
//
// The list is the management controller's room; it counts as fresh for
// maxListAge after the request of a load that replaced it went out, and
// only while no sign of a change arrived after that request: the relay's
// list of online moderators changing (the service drops the page of a
// moderator it disables or removes), or roomMayHaveChanged(). A sign
// reloads the list at once. A command seen with a stale list (or from a
// moderator the list does not hold) waits for a reload up to reloadWait;
// when none arrived by then it is refused, never passed.
class ModeratorCommandAuthorizer {
public:
    // Turns a localization key into the streamer's language.
    using Localizer = std::function<QString(const QString &key)>;

    static constexpr std::chrono::seconds maxListAge{30};
    static constexpr std::chrono::seconds reloadWait{3};

    ModeratorCommandAuthorizer(ModerationManagementController &moderators, Clock &clock, Localizer localize = {});
    ~ModeratorCommandAuthorizer();
    ModeratorCommandAuthorizer(const ModeratorCommandAuthorizer &) = delete;
    ModeratorCommandAuthorizer &operator=(const ModeratorCommandAuthorizer &) = delete;

    // Before anything of the command is read: the acting moderator and the
    // scopes the command needs whatever it acts on. None when it may go on.
    QCoro::Task<std::optional<ModerationRelayCommandResult>> admit(ModerationRelayCommand command);
    // Right before the effect, with the list as it is now: none when the
    // command may act on `subject`, else its answer.
    std::optional<ModerationRelayCommandResult> refusal(const ModerationRelayCommand &command,
                                                        const ModeratorCommandSubject &subject = {}) const;
    ModeratorCommandVerdict verdict(const ModerationRelayCommand &command,
                                    const ModeratorCommandSubject &subject = {}) const;

    // Takes the relay's change signals as signs that the room changed.
    void followRelay(ModerationRelayController &relay);
    // A sign that the streamer's room may have changed elsewhere: the list
    // is stale from now on and read again at once.
    void roomMayHaveChanged();

    bool isListFresh() const;
    bool isReloading() const { return _reloading; }

private:
    struct LoadWatch {
        Clock::Duration startedAt{0};
        quint64 signsAtStart = 0;
        quint64 roomLoadsAtStart = 0;
        Completion ended;
        // False for a load that ran before this object watched.
        bool trusted = true;
    };

    void watchModerators();
    void watchRelay(ModerationRelayController &relay);
    void reload();
    QCoro::Task<void> runReloads();
    // Until a reload brought the list up to date or gave up, or reloadWait
    // passed.
    QCoro::Task<void> awaitReload();
    std::optional<ModeratorUser> moderatorOf(const ModerationRelayCommand &command) const;
    ModerationRelayCommandResult refusalResult(ModeratorCommandVerdict verdict) const;

    ModerationManagementController &_moderators;
    Clock &_clock;
    Localizer _localize;
    // The receiver of the signals followed, so they end with this object.
    QObject _receiver;
    quint64 _signs = 0;
    std::optional<Clock::Duration> _freshSince; // monotonic
    std::optional<LoadWatch> _load;
    bool _reloading = false;
    bool _reloadWanted = false;
    QList<Completion> _reloadWaiters;
    QList<OnlineModerator> _relayModerators;
    LifetimeGuard _lifetime;
};
