#pragma once

#include "core/common/json.h"
#include "core/platform/domain/platform_connection.h"

#include <QList>
#include <QString>

#include <optional>

// The streamer's switch: connect TikTok by itself when another platform goes live.
class TikTokAutomationSettings {
public:
    explicit TikTokAutomationSettings(bool autoConnectWhenAnotherPlatformGoesLive = false)
        : _autoConnect(autoConnectWhenAnotherPlatformGoesLive)
    {
    }

    bool autoConnectWhenAnotherPlatformGoesLive() const { return _autoConnect; }

    // Only the JSON value true counts as true.
    static TikTokAutomationSettings fromJson(const Json &object);
    // {"autoConnectWhenAnotherPlatformGoesLive": <bool>}, nothing else.
    Json toJson() const;
    TikTokAutomationSettings copyWith(std::optional<bool> autoConnectWhenAnotherPlatformGoesLive) const;

private:
    bool _autoConnect = false;
};

// What the auto-connect decision looks at besides the two connection lists.
struct TikTokAutoConnectContext {
    bool settingOn = false;
    // Linked and not needing reauthorization.
    bool linkedAndAuthorized = false;
    // A TikTok action of the application controller is running.
    bool actionRunning = false;
    bool testTargetSet = false;
};

// Decides on every change of the connection list whether TikTok should be
// connected because the streamer just went live on YouTube or Twitch.
class TikTokAutoConnectPolicy {
public:
    static bool shouldConnect(const QList<PlatformConnection> &previous, const QList<PlatformConnection> &current,
                              const TikTokAutoConnectContext &context);
};

// A TikTok username as stored and connected: trimmed, leading "@" removed.
QString normalizeTikTokUsername(const QString &username);
