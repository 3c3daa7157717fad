#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"

#include <QString>

#include <optional>

enum class SummaryTriggerMode { messageCount, interval };
enum class SummaryPersonality { none, cute, bandit, poet };

template<>
struct EnumNames<SummaryTriggerMode> {
    static constexpr std::array<std::string_view, 2> names{"messageCount", "interval"};
};
template<>
struct EnumNames<SummaryPersonality> {
    static constexpr std::array<std::string_view, 4> names{"none", "cute", "bandit", "poet"};
};

// "message_count" / "interval": the settings file and the request JSON.
QString summaryTriggerModeWireText(SummaryTriggerMode mode);
QString summaryPersonalityWireText(SummaryPersonality personality);

// The streamer's choices for AI chat summaries, as kept in
// "ai_summary_preferences.json". Reading never fails: every field falls back
// to its default on its own, and numbers and texts are clamped and cut.
// excludeTtsMutedUsers is always on: it is written for compatibility and
// never read, compared or changed.
class SummarySettings {
public:
    static constexpr int schemaVersion = 4;
    static constexpr int minMessageThreshold = 2;
    static constexpr int maxMessageThreshold = 200;
    static constexpr int minIntervalMinutes = 1;
    static constexpr int maxIntervalMinutes = 120;

    struct Changes {
        std::optional<bool> enabled = std::nullopt;
        std::optional<SummaryTriggerMode> triggerMode = std::nullopt;
        std::optional<int> messageThreshold = std::nullopt;
        std::optional<int> intervalMinutes = std::nullopt;
        std::optional<QString> assistantName = std::nullopt;
        std::optional<QString> streamerName = std::nullopt;
        std::optional<QString> gameTitle = std::nullopt;
        std::optional<QString> languageCode = std::nullopt;
        std::optional<bool> voiceEnabled = std::nullopt;
        std::optional<bool> addResultToChat = std::nullopt;
        std::optional<std::optional<QString>> voiceId = std::nullopt; // {std::nullopt} clears it
        std::optional<bool> excludeWidgetDisabledUsers = std::nullopt;
        std::optional<SummaryPersonality> personality = std::nullopt;
        std::optional<QString> customInstruction = std::nullopt;
        std::optional<bool> spoilerProtectionEnabled = std::nullopt;
    };

    SummarySettings() = default;

    static SummarySettings fromJson(const Json &json);
    // "schemaVersion" first, then every field in file order.
    Json toJson() const;
    SummarySettings copyWith(const Changes &changes) const;

    bool enabled() const { return _enabled; }
    SummaryTriggerMode triggerMode() const { return _triggerMode; }
    int messageThreshold() const { return _messageThreshold; }
    int intervalMinutes() const { return _intervalMinutes; }
    const QString &assistantName() const { return _assistantName; }
    const QString &streamerName() const { return _streamerName; }
    const QString &gameTitle() const { return _gameTitle; }
    // "auto", "en", "ru", "de", "ja" or "uk".
    const QString &languageCode() const { return _languageCode; }
    bool voiceEnabled() const { return _voiceEnabled; }
    bool addResultToChat() const { return _addResultToChat; }
    const std::optional<QString> &voiceId() const { return _voiceId; }
    bool excludeTtsMutedUsers() const { return true; }
    bool excludeWidgetDisabledUsers() const { return _excludeWidgetDisabledUsers; }
    SummaryPersonality personality() const { return _personality; }
    const QString &customInstruction() const { return _customInstruction; }
    bool spoilerProtectionEnabled() const { return _spoilerProtectionEnabled; }

    // Every field but excludeTtsMutedUsers.
    bool operator==(const SummarySettings &other) const;

private:
    bool _enabled = false;
    SummaryTriggerMode _triggerMode = SummaryTriggerMode::messageCount;
    int _messageThreshold = 20;
    int _intervalMinutes = 5;
    QString _assistantName = QStringLiteral("Lumora");
    QString _streamerName;
    QString _gameTitle;
    QString _languageCode = QStringLiteral("auto");
    bool _voiceEnabled = true;
    bool _addResultToChat = false;
    std::optional<QString> _voiceId;
    bool _excludeWidgetDisabledUsers = true;
    SummaryPersonality _personality = SummaryPersonality::none;
    QString _customInstruction;
    bool _spoilerProtectionEnabled = false;
};
