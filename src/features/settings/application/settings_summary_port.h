#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// What the AI assistant card needs of the signed-in account's application
// controller: the chat summary's settings, its live state, where the result
// goes and the voice that speaks it. The application implements it over its
// controller. settingsChanged() follows the summary settings revision (also
// moved by the Gemini settings and voice list), runtimeChanged() the summary
// runtime revision (snapshots, the summary voice, the voice catalog).
class SettingsSummaryPort : public QObject {
    Q_OBJECT

public:
    struct VoiceOption {
        QString id;
        QString label;
        bool operator==(const VoiceOption &) const = default;
    };
    // What the identity panel saves at once.
    struct Context {
        QString assistantName;
        QString gameTitle;
        QString streamerName;
    };

    using QObject::QObject;
    ~SettingsSummaryPort() override = default;

    // --- Automation and live state ------------------------------------------
    virtual bool summaryEnabled() const = 0;
    virtual QCoro::Task<void> setSummaryEnabled(bool enabled) = 0;
    // "message_count" or "interval".
    virtual QString summaryTriggerModeId() const = 0;
    virtual QCoro::Task<void> setSummaryTriggerMode(QString modeId) = 0;
    virtual int summaryMessageThreshold() const = 0;
    virtual QCoro::Task<void> setSummaryMessageThreshold(int threshold) = 0;
    virtual int summaryIntervalMinutes() const = 0;
    virtual QCoro::Task<void> setSummaryIntervalMinutes(int minutes) = 0;
    // Messages waiting in the summary window.
    virtual int summaryCollectedMessages() const = 0;
    // 0..1 in message-count mode.
    virtual double summaryProgress() const = 0;
    // "generating" while a summary is made.
    virtual QString summaryGenerationState() const = 0;
    virtual std::optional<QString> summaryError() const = 0;
    virtual QCoro::Task<void> generateSummaryNow() = 0;

    // --- Identity, style and audience ---------------------------------------------
    virtual QString summaryAssistantName() const = 0;
    virtual QString summaryStreamerName() const = 0;
    virtual QString summaryGameTitle() const = 0;
    virtual QString summaryFallbackStreamerName() const = 0;
    virtual QCoro::Task<void> setSummaryContext(Context context) = 0;
    virtual QString summaryLanguageCode() const = 0;
    virtual QString summaryInterfaceLanguageCode() const = 0;
    virtual QCoro::Task<void> setSummaryLanguageCode(QString languageCode) = 0;
    virtual QString summaryPersonalityId() const = 0;
    virtual QCoro::Task<void> setSummaryPersonality(QString personalityId) = 0;
    virtual QString summaryCustomInstruction() const = 0;
    virtual QCoro::Task<void> setSummaryCustomInstruction(QString instruction) = 0;
    virtual bool summarySpoilerProtectionEnabled() const = 0;
    virtual QCoro::Task<void> setSummarySpoilerProtectionEnabled(bool enabled) = 0;
    virtual bool summaryExcludeWidgetDisabledUsers() const = 0;
    virtual QCoro::Task<void> setSummaryExcludeWidgetDisabledUsers(bool exclude) = 0;

    // --- Delivery and voice ----------------------------------------------------------
    virtual bool summaryAddResultToChat() const = 0;
    virtual QCoro::Task<void> setSummaryAddResultToChat(bool add) = 0;
    virtual bool summaryVoiceEnabled() const = 0;
    virtual QCoro::Task<void> setSummaryVoiceEnabled(bool enabled) = 0;
    virtual bool summaryVoiceSpeaking() const = 0;
    virtual int summaryVoiceQueueLength() const = 0;
    virtual std::optional<QString> summaryVoiceError() const = 0;
    virtual std::optional<QString> summaryVoiceId() const = 0;
    // "gemini" for a Gemini voice, else "lumora-standard".
    virtual QString summaryVoiceProviderId() const = 0;
    virtual QList<VoiceOption> summaryVoiceOptions() const = 0;
    virtual QString summaryVoiceLabel(const QString &voiceId) const = 0;
    virtual QCoro::Task<void> setSummaryVoice(QString voiceId) = 0;
    virtual QCoro::Task<void> setSummaryVoiceProvider(QString providerId) = 0;
    // "idle", "loading", "loaded", "empty" or "error".
    virtual QString ttsVoiceCatalogStatus() const = 0;
    virtual std::optional<QString> ttsVoiceCatalogError() const = 0;
    virtual bool hasGeminiApiKey() const = 0;
    virtual QString geminiSummaryStyle() const = 0;
    virtual void setGeminiSummaryStyle(const QString &style) = 0;

    // --- The latest result ------------------------------------------------------------
    virtual std::optional<QString> lastSummaryText() const = 0;
    virtual std::optional<QString> lastSummaryProvider() const = 0;
    virtual std::optional<QString> lastSummaryModel() const = 0;

Q_SIGNALS:
    void settingsChanged();
    void runtimeChanged();
};
