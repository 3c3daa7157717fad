#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

class SpotifyRequestSettings;

// The one set of song-request rules every music provider obeys, kept in
// "music_request_settings.json": chat commands, queue and per-viewer limits,
// duplicate and duration rules, whether Spotify requests are taken, the
// shared playback volume and two display switches.
//
// fromJson never fails: each field falls back on its own (commands are
// normalized, limits bounded, the volume clamped to 0..1).
class MusicRequestSettings {
public:
    static constexpr const char *defaultRequestCommand = "!play";
    static constexpr const char *defaultRevokeCommand = "!revoke";
    static constexpr const char *defaultSkipCommand = "!skip";
    static constexpr int maxQueueLimit = 100;
    static constexpr int maxPerViewerLimit = 20;
    static constexpr int maxTrackMinutesLimit = 60;

    struct Changes {
        std::optional<bool> enabled = std::nullopt;
        std::optional<QString> requestCommand = std::nullopt;
        std::optional<QString> revokeCommand = std::nullopt;
        std::optional<QString> skipCommand = std::nullopt;
        std::optional<int> queueLimit = std::nullopt;
        std::optional<int> perViewerLimit = std::nullopt;
        std::optional<bool> allowDuplicates = std::nullopt;
        std::optional<bool> allowSpotify = std::nullopt;
        std::optional<int> maxTrackMinutes = std::nullopt;
        std::optional<bool> showWorkspacePanel = std::nullopt;
        std::optional<double> playbackVolume = std::nullopt;
        std::optional<bool> showYouTubePreview = std::nullopt;
    };

    MusicRequestSettings() = default;

    static MusicRequestSettings fromJson(const Json &json);
    // The settings of a first run, taken over from the Spotify request
    // settings: their nine shared fields, Spotify allowed, full volume and
    // the YouTube preview shown.
    static MusicRequestSettings fromSpotifyRequestSettings(const SpotifyRequestSettings &spotify);
    // Trimmed; blank gives the fallback; else the first word, with "!" put
    // in front when it does not start with one. Case is kept.
    static QString normalizeCommand(const QString &text, const QString &fallback);
    // The normalized command under `key`; the fallback when it is missing or not text.
    static QString commandFromJson(const Json &json, const char *key, const QString &fallback);
    // A playback volume as the settings keep it: not finite gives 1.0, else
    // clamped to 0..1.
    static double clampedVolume(double volume);

    // The twelve keys in file order; the volume always as a real (1.0).
    Json toJson() const;
    // A copy with the given fields replaced, without normalization.
    MusicRequestSettings copyWith(const Changes &changes) const;
    // Same content (compared through the JSON form).
    bool sameAs(const MusicRequestSettings &other) const;
    // Whether one of the nine fields the Spotify request settings share differs.
    bool sharedSpotifyFieldsDiffer(const MusicRequestSettings &other) const;

    bool enabled() const { return _enabled; }
    const QString &requestCommand() const { return _requestCommand; }
    const QString &revokeCommand() const { return _revokeCommand; }
    const QString &skipCommand() const { return _skipCommand; }
    int queueLimit() const { return _queueLimit; }
    int perViewerLimit() const { return _perViewerLimit; }
    bool allowDuplicates() const { return _allowDuplicates; }
    bool allowSpotify() const { return _allowSpotify; }
    int maxTrackMinutes() const { return _maxTrackMinutes; }
    bool showWorkspacePanel() const { return _showWorkspacePanel; }
    double playbackVolume() const { return _playbackVolume; }
    bool showYouTubePreview() const { return _showYouTubePreview; }

private:
    bool _enabled = true;
    QString _requestCommand = QString::fromLatin1(defaultRequestCommand);
    QString _revokeCommand = QString::fromLatin1(defaultRevokeCommand);
    QString _skipCommand = QString::fromLatin1(defaultSkipCommand);
    int _queueLimit = 25;
    int _perViewerLimit = 2;
    bool _allowDuplicates = false;
    bool _allowSpotify = true;
    int _maxTrackMinutes = 10;
    bool _showWorkspacePanel = true;
    double _playbackVolume = 1.0;
    bool _showYouTubePreview = true;
};
