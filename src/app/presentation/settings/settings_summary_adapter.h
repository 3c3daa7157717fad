/*
 * Declares the adapter through which code that knows only SettingsSummaryPort reaches the summary
 * features of DesktopCoreFacade. Its one data member is a borrowed reference, so the object is
 * cheap to create and holds no settings to keep in step. Callers read through the getters, write
 * through the setters, and use the port's two signals to learn when to read again.
 */
#pragma once

#include "features/settings/application/settings_summary_port.h"

// Only a reference to the facade appears below, so its full definition is left to the source file.
class DesktopCoreFacade;

// The AI assistant card's view of the signed-in account's application
// controller; its signals follow the summary settings and runtime revisions.
class SettingsSummaryAdapter final : public SettingsSummaryPort {
    Q_OBJECT

public:
    // The optional parent takes ownership in the usual Qt way. It does not keep the facade alive,
    // which the creator has to see to.
    explicit SettingsSummaryAdapter(DesktopCoreFacade &core, QObject *parent = nullptr);

    bool summaryEnabled() const override;
    QCoro::Task<void> setSummaryEnabled(bool enabled) override;
    QString summaryTriggerModeId() const override;
    QCoro::Task<void> setSummaryTriggerMode(QString modeId) override;
    int summaryMessageThreshold() const override;
    QCoro::Task<void> setSummaryMessageThreshold(int threshold) override;
    int summaryIntervalMinutes() const override;
    QCoro::Task<void> setSummaryIntervalMinutes(int minutes) override;
    int summaryCollectedMessages() const override;
    double summaryProgress() const override;
    QString summaryGenerationState() const override;
    std::optional<QString> summaryError() const override;
    QCoro::Task<void> generateSummaryNow() override;
    QString summaryAssistantName() const override;
    QString summaryStreamerName() const override;
    QString summaryGameTitle() const override;
    QString summaryFallbackStreamerName() const override;
    // Takes all the context fields at once, so changing one name means sending the others too.
    // Read the current ones first to keep them.
    QCoro::Task<void> setSummaryContext(Context context) override;
    QString summaryLanguageCode() const override;
    QString summaryInterfaceLanguageCode() const override;
    QCoro::Task<void> setSummaryLanguageCode(QString languageCode) override;
    QString summaryPersonalityId() const override;
    QCoro::Task<void> setSummaryPersonality(QString personalityId) override;
    QString summaryCustomInstruction() const override;
    QCoro::Task<void> setSummaryCustomInstruction(QString instruction) override;
    bool summarySpoilerProtectionEnabled() const override;
    QCoro::Task<void> setSummarySpoilerProtectionEnabled(bool enabled) override;
    bool summaryExcludeWidgetDisabledUsers() const override;
    QCoro::Task<void> setSummaryExcludeWidgetDisabledUsers(bool exclude) override;
    bool summaryAddResultToChat() const override;
    QCoro::Task<void> setSummaryAddResultToChat(bool add) override;
    bool summaryVoiceEnabled() const override;
    QCoro::Task<void> setSummaryVoiceEnabled(bool enabled) override;
    bool summaryVoiceSpeaking() const override;
    int summaryVoiceQueueLength() const override;
    std::optional<QString> summaryVoiceError() const override;
    // May be empty, while the provider id below is always a QString. Check for a value before
    // passing it to summaryVoiceLabel().
    std::optional<QString> summaryVoiceId() const override;
    QString summaryVoiceProviderId() const override;
    QList<VoiceOption> summaryVoiceOptions() const override;
    QString summaryVoiceLabel(const QString &voiceId) const override;
    QCoro::Task<void> setSummaryVoice(QString voiceId) override;
    QCoro::Task<void> setSummaryVoiceProvider(QString providerId) override;
    QString ttsVoiceCatalogStatus() const override;
    std::optional<QString> ttsVoiceCatalogError() const override;
    bool hasGeminiApiKey() const override;
    QString geminiSummaryStyle() const override;
    void setGeminiSummaryStyle(const QString &style) override;
    std::optional<QString> lastSummaryText() const override;
    std::optional<QString> lastSummaryProvider() const override;
    std::optional<QString> lastSummaryModel() const override;

private:
    // Set once in the constructor and never rebound, so a different facade needs a different
    // adapter.
    DesktopCoreFacade &_core;
};
