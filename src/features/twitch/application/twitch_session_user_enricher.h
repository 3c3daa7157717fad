#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_user_enricher.h"
#include "features/twitch/domain/twitch_user_media_providers.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

// Fills in what an EventSub message does not carry about a viewer: the
// avatar (learned per viewer through the product API) and the chat badge
// images (the channel's badge catalog, refreshed at most every 45 minutes).
// Learning runs in the background; resolveCached() answers from the caches
// alone, so the event road never waits for it.
class TwitchSessionUserEnricher : public PlatformUserEnricher {
public:
    static constexpr Clock::Duration profileBackoff = std::chrono::seconds(60);
    static constexpr Clock::Duration catalogRefresh = std::chrono::minutes(45);
    static constexpr Clock::Duration catalogRetry = std::chrono::seconds(60);

    TwitchSessionUserEnricher(TwitchUserProfileProvider &profiles, TwitchBadgeCatalogProvider &badges, Clock &clock);
    ~TwitchSessionUserEnricher() override;

    // A viewer's avatar became known (user id, trimmed address).
    std::function<void(const QString &userId, const QString &avatarUrl)> onAvatarResolved;
    // The badge catalog was (re)loaded.
    std::function<void()> onBadgeCatalogLoaded;

    QCoro::Task<void> prefetch(const PlatformUser &user) override;
    PlatformUser resolveCached(const PlatformUser &user) const override;
    // Loads the badge catalog when it is due; never fails.
    QCoro::Task<void> warmBadgeCatalog();
    // The linked account changed or was re-linked.
    void clearBadgeCatalog();
    // A new live stream began: forget everything learned about viewers.
    void resetSession();

    int badgeCatalogSize() const { return static_cast<int>(_catalog.size()); }
    bool hasProfile(const QString &userId) const { return _profiles.contains(userId); }

private:
    struct CatalogLoad;
    QCoro::Task<void> loadBadges(std::shared_ptr<CatalogLoad> load, int generation);
    QCoro::Task<void> fetchProfile(QString userId);

    TwitchUserProfileProvider &_profileProvider;
    TwitchBadgeCatalogProvider &_badgeProvider;
    Clock &_clock;
    QHash<QString, QString> _catalog;
    int _catalogGeneration = 0;
    std::shared_ptr<CatalogLoad> _loadInFlight;
    std::optional<UtcTime> _lastAttempt;
    std::optional<UtcTime> _lastSuccess;
    QHash<QString, TwitchUserProfile> _profiles;
    QHash<QString, int> _pending;
    QHash<QString, UtcTime> _backoffUntil;
    int _sessionGeneration = 0;
    LifetimeGuard _lifetime;
};
