#pragma once

#include "features/twitch/domain/twitch_user_profile.h"

#include <QList>

#include <QCoroTask>

// The channel's chat badge artwork, for the viewer enricher.
class TwitchBadgeCatalogProvider {
public:
    virtual ~TwitchBadgeCatalogProvider() = default;
    virtual QCoro::Task<QList<TwitchBadgeArtwork>> chatBadges() = 0;
};

// Single viewers' profiles, for the viewer enricher.
class TwitchUserProfileProvider {
public:
    virtual ~TwitchUserProfileProvider() = default;
    virtual QCoro::Task<TwitchUserProfile> userProfile(QString userId) = 0;
};
