#pragma once

#include "core/common/json.h"

#include <QHash>
#include <QString>

#include <optional>

// The streamer's options for cleaning chat text and wrapping it into the
// spoken line. Stored in "tts_preferences.json".
class TtsTextSettings {
public:
    static constexpr int schemaVersion = 5;
    static constexpr int minRepeatedLetters = 1;
    static constexpr int maxRepeatedLettersLimit = 10;
    static constexpr int minPunctuationRunLength = 1;
    static constexpr int maxPunctuationRunLengthLimit = 4;
    static QString defaultTemplate() { return QStringLiteral("{name}: {message}"); }

    struct Changes {
        std::optional<QString> templateText = std::nullopt;
        std::optional<bool> skipTemplateForConsecutiveUser = std::nullopt;
        std::optional<bool> collapseRepeatedLetters = std::nullopt;
        std::optional<int> maxRepeatedLetters = std::nullopt;
        std::optional<bool> normalizePunctuation = std::nullopt;
        std::optional<int> maxPunctuationRunLength = std::nullopt;
        std::optional<bool> removeSpecialCharacters = std::nullopt;
        std::optional<bool> speakEmoji = std::nullopt;
        std::optional<bool> speakPlatformEmotes = std::nullopt;
        std::optional<bool> speakOnlyFirstPlatformEmote = std::nullopt;
        std::optional<bool> skipMusicCommands = std::nullopt;
        std::optional<bool> speakTwitchSharedChatMessages = std::nullopt;
    };

    // The defaults.
    TtsTextSettings() = default;

    // "template": the spoken line with "{name}", "{message}" and "{platform}".
    const QString &templateText() const { return _template; }
    bool skipTemplateForConsecutiveUser() const { return _skipTemplateForConsecutiveUser; }
    bool collapseRepeatedLetters() const { return _collapseRepeatedLetters; }
    int maxRepeatedLetters() const { return _maxRepeatedLetters; }
    bool normalizePunctuation() const { return _normalizePunctuation; }
    int maxPunctuationRunLength() const { return _maxPunctuationRunLength; }
    bool removeSpecialCharacters() const { return _removeSpecialCharacters; }
    bool speakEmoji() const { return _speakEmoji; }
    bool speakPlatformEmotes() const { return _speakPlatformEmotes; }
    bool speakOnlyFirstPlatformEmote() const { return _speakOnlyFirstPlatformEmote; }
    bool skipMusicCommands() const { return _skipMusicCommands; }
    bool speakTwitchSharedChatMessages() const { return _speakTwitchSharedChatMessages; }

    // The two limits are clamped to their ranges.
    TtsTextSettings copyWith(const Changes &changes) const;

    // "schemaVersion" 5, then the twelve fields in order.
    Json toJson() const;
    // Field by field: a missing or mistyped field keeps its default; numbers
    // are truncated and clamped; a blank template keeps the default.
    static TtsTextSettings fromJson(const Json &json);

    friend bool operator==(const TtsTextSettings &, const TtsTextSettings &) = default;

private:
    QString _template = defaultTemplate();
    bool _skipTemplateForConsecutiveUser = true;
    bool _collapseRepeatedLetters = true;
    int _maxRepeatedLetters = 3;
    bool _normalizePunctuation = true;
    int _maxPunctuationRunLength = 1;
    bool _removeSpecialCharacters = true;
    bool _speakEmoji = true;
    bool _speakPlatformEmotes = true;
    bool _speakOnlyFirstPlatformEmote = false;
    bool _skipMusicCommands = true;
    bool _speakTwitchSharedChatMessages = true;
};

size_t qHash(const TtsTextSettings &settings, size_t seed = 0);
