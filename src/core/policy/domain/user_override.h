#pragma once

#include "core/events/domain/platform_user.h"
#include "core/platform/domain/stream_platform.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The streamer's preferences for one viewer. Every preference left absent
// means its default: the platform's name, speech on, overlay widgets on,
// song requests on, the streamer's default voice.
class UserOverride {
public:
    // The fields copyWith may change. An outer optional left empty keeps the
    // field; `.customName = std::optional<QString>()` clears it.
    struct Changes {
        std::optional<std::optional<QString>> customName = std::nullopt;
        std::optional<std::optional<bool>> ttsEnabled = std::nullopt;
        std::optional<std::optional<bool>> widgetMessagesEnabled = std::nullopt;
        std::optional<std::optional<bool>> musicRequestsEnabled = std::nullopt;
        std::optional<std::optional<QString>> voiceOverride = std::nullopt;
    };

    UserOverride() = default;
    // Only platform and user id: every preference at its default.
    UserOverride(StreamPlatform platform, QString platformUserId, std::optional<QString> customName = std::nullopt,
                 std::optional<bool> ttsEnabled = std::nullopt, std::optional<bool> widgetMessagesEnabled = std::nullopt,
                 std::optional<bool> musicRequestsEnabled = std::nullopt,
                 std::optional<QString> voiceOverride = std::nullopt);

    StreamPlatform platform() const { return _platform; }
    const QString &platformUserId() const { return _platformUserId; }
    const std::optional<QString> &customName() const { return _customName; }
    const std::optional<bool> &ttsEnabled() const { return _ttsEnabled; }
    const std::optional<bool> &widgetMessagesEnabled() const { return _widgetMessagesEnabled; }
    const std::optional<bool> &musicRequestsEnabled() const { return _musicRequestsEnabled; }
    const std::optional<QString> &voiceOverride() const { return _voiceOverride; }

    // "<platform>:<platformUserId>", the viewer's PlatformUser::key().
    QString key() const { return platformUserKey(_platform, _platformUserId); }

    // Platform and user id never change.
    UserOverride copyWith(const Changes &changes) const;

private:
    StreamPlatform _platform = StreamPlatform::youtube;
    QString _platformUserId;
    std::optional<QString> _customName;
    std::optional<bool> _ttsEnabled;
    std::optional<bool> _widgetMessagesEnabled;
    std::optional<bool> _musicRequestsEnabled;
    std::optional<QString> _voiceOverride;
};

// One change of the overrides: the new value, or none when removed.
struct UserOverrideChange {
    QString key;
    std::optional<UserOverride> override;
};

Q_DECLARE_METATYPE(UserOverride)
Q_DECLARE_METATYPE(UserOverrideChange)
