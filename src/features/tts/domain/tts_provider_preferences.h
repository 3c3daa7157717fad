#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// The streamer's global speech choices, kept in "tts_provider_preferences.json".
class TtsProviderPreferences {
public:
    static constexpr int schemaVersion = 4;
    static constexpr int minWindowsRate = -5;
    static constexpr int maxWindowsRate = 5;

    // The defaults of a missing file: "windows", not chosen explicitly.
    TtsProviderPreferences() = default;

    bool providerSelectionExplicit() const { return _providerSelectionExplicit; }
    const QString &globalProviderId() const { return _globalProviderId; }
    const std::optional<QString> &globalVoiceId() const { return _globalVoiceId; }
    const std::optional<QString> &globalLanguageCode() const { return _globalLanguageCode; }
    const std::optional<QString> &windowsVoiceId() const { return _windowsVoiceId; }
    int windowsRate() const { return _windowsRate; }
    bool mainTtsSetupPromptShown() const { return _mainTtsSetupPromptShown; }

    // Named changes. For the three optional strings an explicitly given
    // absent value clears the field; the outer optional left empty keeps it.
    struct Changes {
        std::optional<QString> globalProviderId = std::nullopt;
        std::optional<bool> providerSelectionExplicit = std::nullopt;
        std::optional<std::optional<QString>> globalVoiceId = std::nullopt;
        std::optional<std::optional<QString>> globalLanguageCode = std::nullopt;
        std::optional<std::optional<QString>> windowsVoiceId = std::nullopt;
        std::optional<int> windowsRate = std::nullopt;
        std::optional<bool> mainTtsSetupPromptShown = std::nullopt;
    };
    TtsProviderPreferences copyWith(const Changes &changes) const;

    Json toJson() const;
    // A stored object, field by field; never fails.
    static TtsProviderPreferences fromJson(const Json &json);

    friend bool operator==(const TtsProviderPreferences &, const TtsProviderPreferences &) = default;

private:
    bool _providerSelectionExplicit = false;
    QString _globalProviderId = QStringLiteral("windows");
    std::optional<QString> _globalVoiceId;
    std::optional<QString> _globalLanguageCode;
    std::optional<QString> _windowsVoiceId;
    int _windowsRate = 0;
    bool _mainTtsSetupPromptShown = false;
};
