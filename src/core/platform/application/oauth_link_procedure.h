#pragma once

#include "core/auth/domain/browser_address_policy.h"
#include "core/auth/domain/system_browser.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/common/lumora_exception.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// How one platform takes part in linking its account in the browser.
template<typename LinkState>
struct OAuthLinkPlatform {
    // POST ".../oauth/start": the authorization address to open.
    std::function<QCoro::Task<QUrl>()> beginLink;
    // GET ".../status": the link state now.
    std::function<QCoro::Task<LinkState>()> status;
    std::function<bool(const LinkState &)> isLinked;
    // The identity of the linked account (the platform's user or channel id).
    std::function<std::optional<QString>(const LinkState &)> accountId;
    std::function<std::optional<UtcTime>(const LinkState &)> linkedAt;
    // The platform API's own exception carrying `message`.
    std::function<std::exception_ptr(const QString &message)> error;
    // Which authorization addresses the browser may be given (see
    // isOpenableBrowserAddress); any other fails like a browser that did not open.
    BrowserAddressPolicy addressPolicy = BrowserAddressPolicy::production;
    QString browserFailedMessage; // "Could not open the browser for Twitch authorization."
    QString timedOutMessage;      // "Twitch authorization was not completed in time."
    Clock::Duration pollInterval = std::chrono::milliseconds(500);
    Clock::Duration deadline = std::chrono::seconds(300);
};

// The result of one linking run: `completed` is false when the run was
// cancelled or another run was already going (the given state comes back).
template<typename LinkState>
struct OAuthLinkOutcome {
    bool completed = false;
    LinkState state;
};

// Links a platform account in the browser: the product API starts the
// authorization, the browser shows it (only an https address, see
// addressPolicy), and the link status is polled until
// it shows a new link, the streamer cancels, or the deadline passes. No deep
// link comes back; polling is the only signal. A second run while one runs
// returns at once. cancel() only sets a flag that the run reads before and
// after each wait.
//
// The owner keeps the procedure alive while it runs, or disposes it: a run
// that resumes after dispose() touches nothing of it and ends like a cancel.
template<typename LinkState>
class OAuthLinkProcedure {
public:
    OAuthLinkProcedure(OAuthLinkPlatform<LinkState> platform, Clock &clock, SystemBrowser &browser)
        : _platform(std::move(platform)), _clock(clock), _browser(browser)
    {
    }

    bool isRunning() const { return _running; }

    void cancel()
    {
        if (_running)
            _cancelRequested = true;
    }

    void dispose() { _lifetime.dispose(); }

    QCoro::Task<OAuthLinkOutcome<LinkState>> run(LinkState current)
    {
        if (_running)
            co_return OAuthLinkOutcome<LinkState>{false, current};
        const LifetimeToken alive = _lifetime.token();
        _running = true;
        _cancelRequested = false;
        try {
            const QUrl address = co_await _platform.beginLink();
            if (!alive)
                co_return OAuthLinkOutcome<LinkState>{false, current};
            if (!isOpenableBrowserAddress(address, _platform.addressPolicy) || !_browser.open(address))
                std::rethrow_exception(_platform.error(_platform.browserFailedMessage));
            const UtcTime deadline = _clock.now() + _platform.deadline;
            const std::optional<UtcTime> previousLinkedAt = _platform.linkedAt(current);
            const std::optional<QString> previousAccount = _platform.accountId(current);
            while (true) {
                if (_clock.now() >= deadline)
                    std::rethrow_exception(_platform.error(_platform.timedOutMessage));
                if (_cancelRequested)
                    break;
                co_await _clock.sleep(_platform.pollInterval);
                if (!alive)
                    co_return OAuthLinkOutcome<LinkState>{false, current};
                if (_cancelRequested)
                    break;
                LinkState state = co_await _platform.status();
                if (!alive)
                    co_return OAuthLinkOutcome<LinkState>{false, current};
                if (isNewLink(state, previousLinkedAt, previousAccount)) {
                    finish();
                    co_return OAuthLinkOutcome<LinkState>{true, std::move(state)};
                }
            }
        } catch (...) {
            if (alive)
                finish();
            throw;
        }
        finish();
        co_return OAuthLinkOutcome<LinkState>{false, current};
    }

private:
    bool isNewLink(const LinkState &state, const std::optional<UtcTime> &previousLinkedAt,
                   const std::optional<QString> &previousAccount) const
    {
        if (!_platform.isLinked(state))
            return false;
        if (!previousLinkedAt)
            return true;
        if (_platform.accountId(state) != previousAccount)
            return true;
        const std::optional<UtcTime> linkedAt = _platform.linkedAt(state);
        return linkedAt && *previousLinkedAt < *linkedAt;
    }

    void finish()
    {
        _running = false;
        _cancelRequested = false;
    }

    OAuthLinkPlatform<LinkState> _platform;
    Clock &_clock;
    SystemBrowser &_browser;
    bool _running = false;
    bool _cancelRequested = false;
    LifetimeGuard _lifetime;
};
