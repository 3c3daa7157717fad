/*
 * Fills Twitch users with avatars and badge images from two caches, one keyed by viewer id and one
 * by badge set and version. Coroutines fill the caches in the background through the two
 * providers, and the synchronous lookup only reads them. Each cache has a generation number that
 * rises when it is cleared, so a reply requested before the clearing is dropped on arrival.
 * Lifetime tokens are checked after a provider call before members are touched, since the object
 * may be gone by then.
 */
#include "features/twitch/application/twitch_session_user_enricher.h"

#include <QCoreApplication>
#include <QUrl>

#include <coroutine>

// One catalog load that any number of warm-ups share.
struct TwitchSessionUserEnricher::CatalogLoad {
    // Set before the waiters are released, so a warm-up that checks after the end of the load does
    // not suspend.
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Waiters resume from the event loop rather than inside this call, so none of them runs on the
    // stack of the load that is ending.
    void finish()
    {
        done = true;
        for (const std::coroutine_handle<> handle : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

// Suspends a warm-up until the shared load ends. The references point into the CatalogLoad, and
// the shared pointer keeps that object alive while the coroutine is parked.
class CatalogLoadAwaiter {
public:
    CatalogLoadAwaiter(bool &done, std::vector<std::coroutine_handle<>> &waiters, std::shared_ptr<void> keep)
        : _done(done), _waiters(waiters), _keep(std::move(keep))
    {
    }
    bool await_ready() const noexcept { return _done; }
    void await_suspend(std::coroutine_handle<> handle) { _waiters.push_back(handle); }
    void await_resume() noexcept {}

private:
    bool &_done;
    std::vector<std::coroutine_handle<>> &_waiters;
    std::shared_ptr<void> _keep;
};

} // namespace

// The providers and the clock are held by reference and must outlive the enricher.
TwitchSessionUserEnricher::TwitchSessionUserEnricher(TwitchUserProfileProvider &profiles,
                                                     TwitchBadgeCatalogProvider &badges, Clock &clock)
    : _profileProvider(profiles), _badgeProvider(badges), _clock(clock)
{
}

TwitchSessionUserEnricher::~TwitchSessionUserEnricher() = default;

// The user is read only before the first suspension and its id is copied, so the caller's
// reference need not survive the wait.
QCoro::Task<void> TwitchSessionUserEnricher::prefetch(const PlatformUser &user)
{
    if (user.platform() != StreamPlatform::twitch || user.platformUserId() == QLatin1String("anonymous")
        || user.platformUserId() == QLatin1String("unknown"))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QString userId = user.platformUserId();
    // QCoro tasks start at once, so the catalog load runs alongside the profile request and is
    // only awaited at the end.
    QCoro::Task<void> catalog = warmBadgeCatalog();
    const auto backoff = _backoffUntil.constFind(userId);
    const bool backingOff = backoff != _backoffUntil.constEnd() && *backoff > _clock.now();
    // A request already pending is not joined: this call skips it and may finish before that
    // profile arrives.
    if (!_profiles.contains(userId) && !backingOff && !_pending.contains(userId))
        co_await fetchProfile(userId);
    if (!alive)
        co_return;
    co_await std::move(catalog);
}

// The pending entry stores the session generation, which tells this request from a later one for
// the same viewer.
QCoro::Task<void> TwitchSessionUserEnricher::fetchProfile(QString userId)
{
    const LifetimeToken alive = _lifetime.token();
    const int generation = _sessionGeneration;
    _pending.insert(userId, generation);
    bool failed = false;
    std::optional<TwitchUserProfile> profile;
    try {
        profile = co_await _profileProvider.userProfile(userId);
    } catch (...) {
        failed = true; // not reported: the viewer backs off for a minute
    }
    if (!alive)
        co_return;
    if (generation == _sessionGeneration) {
        if (failed) {
            // After a failure at 12:00:00 prefetch skips this viewer until 12:01:00, when the
            // strict comparison there lets a new request through.
            _backoffUntil.insert(userId, _clock.now() + profileBackoff);
        } else {
            _profiles.insert(userId, *profile);
            const QString avatar = profile->avatarUrl.value_or(QString()).trimmed();
            if (!avatar.isEmpty() && onAvatarResolved)
                onAvatarResolved(userId, avatar);
        }
    }
    // After resetSession() a newer request may have its own entry under this id, and a late old
    // one must not remove it.
    if (const auto pending = _pending.constFind(userId); pending != _pending.constEnd() && *pending == generation)
        _pending.remove(userId);
}

PlatformUser TwitchSessionUserEnricher::resolveCached(const PlatformUser &user) const
{
    if (user.platform() != StreamPlatform::twitch)
        return user;
    std::optional<QString> avatar;
    if (const auto profile = _profiles.constFind(user.platformUserId()); profile != _profiles.constEnd()) {
        const QString trimmed = profile->avatarUrl.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            avatar = trimmed;
    }
    QList<PlatformUserBadge> badges;
    badges.reserve(user.badges().size());
    for (const PlatformUserBadge &badge : user.badges()) {
        // A badge that already carries an image is kept; the catalog only fills gaps.
        if (badge.imageUrl()) {
            badges.append(badge);
            continue;
        }
        const auto version = badge.metadata().find("version");
        const QString versionText =
            version != badge.metadata().end() && version->is_string() ? fromJsonString(version->get<std::string>()) : QString();
        // The key has the form built in loadBadges(): badge id "subscriber" with version "12"
        // looks up "subscriber:12".
        const auto image = _catalog.constFind(badge.id() + QLatin1Char(':') + versionText);
        badges.append(image == _catalog.constEnd()
                          ? badge
                          : PlatformUserBadge(badge.id(), badge.label(), *image, badge.sharedMetadata()));
    }
    return user.copyWith({.avatarUrl = avatar, .badges = badges});
}

// Joins a running load before looking at the times. Otherwise a success at 10:00 blocks a new load
// until 10:45, and a failed attempt at 10:00 blocks it until 10:01.
QCoro::Task<void> TwitchSessionUserEnricher::warmBadgeCatalog()
{
    std::shared_ptr<CatalogLoad> load = _loadInFlight;
    if (!load) {
        const UtcTime now = _clock.now();
        if ((_lastSuccess && now - *_lastSuccess < catalogRefresh) || (_lastAttempt && now - *_lastAttempt < catalogRetry))
            co_return;
        _lastAttempt = now;
        load = std::make_shared<CatalogLoad>();
        // Must be set before loadBadges() starts: if that finishes without suspending, it clears
        // this field itself, and setting it afterwards would leave a finished load in place for
        // good.
        _loadInFlight = load;
        QCoro::Task<void> detached = loadBadges(load, _catalogGeneration);
    }
    CatalogLoadAwaiter waiting(load->done, load->waiters, load);
    co_await waiting;
}

QCoro::Task<void> TwitchSessionUserEnricher::loadBadges(std::shared_ptr<CatalogLoad> load, int generation)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        const QList<TwitchBadgeArtwork> artwork = co_await _badgeProvider.chatBadges();
        if (alive && generation == _catalogGeneration) {
            QHash<QString, QString> catalog;
            for (const TwitchBadgeArtwork &badge : artwork) {
                const QUrl url(badge.imageUrl, QUrl::StrictMode);
                if (url.isValid() && url.scheme() == QLatin1String("https"))
                    catalog.insert(badge.setId + QLatin1Char(':') + badge.versionId, badge.imageUrl);
            }
            // The new catalog replaces the old one whole, so badges missing from the reply
            // disappear.
            _catalog = std::move(catalog);
            _lastSuccess = _clock.now();
            if (onBadgeCatalogLoaded)
                onBadgeCatalogLoaded();
        }
    } catch (...) {
        // Swallowed: the previous catalog stays and the next warm-up retries
        // no earlier than a minute after this attempt.
    }
    // After clearBadgeCatalog() a newer load may be in flight, and only the load that owns the
    // field may clear it.
    if (alive && _loadInFlight == load)
        _loadInFlight.reset();
    // Runs on success, on failure and after the enricher is destroyed, because the load is owned
    // by this coroutine; without it the waiters would stay suspended.
    load->finish();
}

// Resetting both times makes the next warm-up load at once, even within a minute of the last
// attempt.
void TwitchSessionUserEnricher::clearBadgeCatalog()
{
    ++_catalogGeneration;
    _catalog.clear();
    if (_loadInFlight) {
        // Its waiters still finish when it ends; it no longer counts as in flight.
        _loadInFlight.reset();
    }
    _lastAttempt.reset();
    _lastSuccess.reset();
}

// Clearing the pending and back-off entries lets every viewer be requested again immediately. The
// badge catalog is left as it is.
void TwitchSessionUserEnricher::resetSession()
{
    ++_sessionGeneration;
    _profiles.clear();
    _pending.clear();
    _backoffUntil.clear();
}
