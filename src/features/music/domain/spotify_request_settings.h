#pragma once

#include "core/common/json.h"
#include "features/music/domain/music_request_settings.h"

#include <QString>

#include <optional>

// The Spotify request settings kept beside the Spotify request history in
// "spotify_song_requests.json". Nine of the fields mirror the shared music
// request settings; `allowExplicit` is the Spotify controller's own.
// fromJson never fails: each field falls back on its own.
class SpotifyRequestSettings {
public:
    struct Changes {
        std::optional<bool> enabled = std::nullopt;
        std::optional<QString> requestCommand = std::nullopt;
        std::optional<QString> revokeCommand = std::nullopt;
        std::optional<QString> skipCommand = std::nullopt;
        std::optional<int> queueLimit = std::nullopt;
        std::optional<int> perViewerLimit = std::nullopt;
        std::optional<bool> allowExplicit = std::nullopt;
        std::optional<bool> allowDuplicates = std::nullopt;
        std::optional<int> maxTrackMinutes = std::nullopt;
        std::optional<bool> showWorkspacePanel = std::nullopt;
    };

    SpotifyRequestSettings() = default;

    static SpotifyRequestSettings fromJson(const Json &json);
    // The ten keys in file order.
    Json toJson() const;
    // A copy with the given fields replaced, without normalization.
    SpotifyRequestSettings copyWith(const Changes &changes) const;

    bool enabled() const { return _enabled; }
    const QString &requestCommand() const { return _requestCommand; }
    const QString &revokeCommand() const { return _revokeCommand; }
    const QString &skipCommand() const { return _skipCommand; }
    int queueLimit() const { return _queueLimit; }
    int perViewerLimit() const { return _perViewerLimit; }
    bool allowExplicit() const { return _allowExplicit; }
    bool allowDuplicates() const { return _allowDuplicates; }
    int maxTrackMinutes() const { return _maxTrackMinutes; }
    bool showWorkspacePanel() const { return _showWorkspacePanel; }

private:
    bool _enabled = true;
    QString _requestCommand = QString::fromLatin1(MusicRequestSettings::defaultRequestCommand);
    QString _revokeCommand = QString::fromLatin1(MusicRequestSettings::defaultRevokeCommand);
    QString _skipCommand = QString::fromLatin1(MusicRequestSettings::defaultSkipCommand);
    int _queueLimit = 25;
    int _perViewerLimit = 2;
    bool _allowExplicit = false;
    bool _allowDuplicates = false;
    int _maxTrackMinutes = 10;
    bool _showWorkspacePanel = true;
};
