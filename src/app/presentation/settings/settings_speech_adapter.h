/*
 * Declares the adapter that lets code written against SettingsSpeechPort work with
 * DesktopCoreFacade. Apart from the constructor, its public methods are overrides of the port, and
 * its single data member is a reference to the facade, so state stays on the facade's side.
 * Control enters through the port's virtual methods, and change notices leave through the port's
 * changed() signal, linked in the constructor. The facade must exist before the adapter and remain
 * until after it.
 */
#pragma once

#include "features/settings/application/settings_speech_port.h"

// A forward declaration is enough because this header uses the facade only by reference. Files
// that include this header are thus spared the facade's own header.
class DesktopCoreFacade;

// The speech settings card's view of the signed-in account's application
// controller; changed() follows the controller's speech settings revision.
class SettingsSpeechAdapter final : public SettingsSpeechPort {
    Q_OBJECT

public:
    // It is explicit so that a facade does not silently convert into an adapter. Passing a parent
    // hands ownership to Qt; without one, whoever creates the adapter must destroy it.
    explicit SettingsSpeechAdapter(DesktopCoreFacade &core, QObject *parent = nullptr);

    bool ttsEnabled() const override;
    // The task tells the caller when the change is done. The void setters further down give no
    // such signal, so code that needs to wait for completion can do so only with the
    // task-returning ones.
    QCoro::Task<void> setTtsEnabled(bool enabled) override;
    Options ttsAudioOutputOptions() const override;
    // The shared_ptr<void> hides the handle's real type but still runs the right deleter when the
    // last owner lets go. Keep it as a member for as long as the handle is needed, not as a
    // temporary.
    std::shared_ptr<void> watchTtsAudioOutputDevices() override;
    QString selectedTtsAudioOutputDeviceId() const override;
    QString selectedTtsAudioOutputDeviceLabel() const override;
    bool ttsAudioOutputFallbackActive() const override;
    std::optional<QString> ttsAudioOutputError() const override;
    QCoro::Task<void> setTtsAudioOutputDevice(QString deviceId) override;
    double ttsChatVolume() const override;
    QCoro::Task<void> setTtsChatVolume(double volume) override;
    QString globalTtsProviderId() const override;
    QCoro::Task<void> setGlobalTtsProvider(QString providerId) override;
    // Absence is a separate state from an empty string here, whereas the provider id above is a
    // plain QString and cannot express it.
    std::optional<QString> globalTtsLanguageCode() const override;
    QCoro::Task<void> setGlobalTtsLanguage(QString languageCode) override;
    Options ttsVoiceTierOptions() const override;
    std::optional<QString> globalTtsVoiceTierId() const override;
    QCoro::Task<void> setGlobalTtsVoiceTier(QString tierId) override;
    // This list and the selected-tier list below are two independent queries to the facade.
    // Neither is derived from the other in this class.
    Options ttsVoiceOptions() const override;
    Options ttsSelectedTierVoiceOptions() const override;
    std::optional<QString> globalTtsVoiceId() const override;
    QString ttsVoiceLabel(const QString &voiceId) const override;
    QCoro::Task<void> setGlobalTtsVoice(QString voiceId) override;
    QString ttsVoiceCatalogStatus() const override;
    std::optional<QString> ttsVoiceCatalogError() const override;
    QCoro::Task<void> retryTtsVoiceCatalog() override;
    Options windowsTtsVoicesForLanguage() const override;
    bool windowsTtsVoicesLoading() const override;
    std::optional<QString> windowsTtsError() const override;
    QCoro::Task<void> refreshWindowsTtsVoices() override;
    QCoro::Task<void> setWindowsTtsVoice(QString voiceId) override;
    int windowsTtsRate() const override;
    QCoro::Task<void> setWindowsTtsRate(int rate) override;
    QCoro::Task<void> openWindowsSpeechSettings() override;
    bool hasGeminiApiKey() const override;
    bool geminiProviderAdded() const override;
    bool geminiProviderExpanded() const override;
    void setGeminiProviderExpanded(bool expanded) override;
    void addGeminiProvider() override;
    QCoro::Task<void> removeGeminiProvider() override;
    QCoro::Task<void> connectGeminiTts(QString key) override;
    // The flag has no default in this declaration, so callers holding the adapter type state their
    // choice each time.
    QCoro::Task<void> refreshGeminiVoices(bool force) override;
    std::optional<QString> geminiVoicesError() const override;
    QString geminiTtsModel() const override;
    void setGeminiTtsModel(const QString &model) override;
    Options geminiTtsVoices() const override;
    QString geminiVoiceLabel(const QString &voiceId) const override;
    QString geminiChatVoiceId() const override;
    void setGeminiChatVoice(const QString &voiceId) override;
    QString geminiChatStyle() const override;
    void setGeminiChatStyle(const QString &style) override;
    bool ttsSpeakTwitchSharedChatMessages() const override;
    void setTtsSpeakTwitchSharedChatMessages(bool speak) override;
    bool speakModerationEvents() const override;
    void setSpeakModerationEvents(bool speak) override;
    QString ttsTemplate() const override;
    void setTtsTemplate(const QString &templateText) override;
    void resetTtsTextSettings() override;
    bool ttsSkipMusicCommands() const override;
    void setTtsSkipMusicCommands(bool skip) override;
    bool ttsSkipTemplateForConsecutiveUser() const override;
    void setTtsSkipTemplateForConsecutiveUser(bool skip) override;
    bool ttsCollapseRepeatedLetters() const override;
    void setTtsCollapseRepeatedLetters(bool collapse) override;
    int ttsMaxRepeatedLetters() const override;
    void setTtsMaxRepeatedLetters(int count) override;
    bool ttsRemoveSpecialCharacters() const override;
    void setTtsRemoveSpecialCharacters(bool remove) override;
    bool ttsNormalizePunctuation() const override;
    void setTtsNormalizePunctuation(bool normalize) override;
    int ttsMaxPunctuationRunLength() const override;
    void setTtsMaxPunctuationRunLength(int length) override;
    bool ttsSpeakEmoji() const override;
    void setTtsSpeakEmoji(bool speak) override;
    bool ttsSpeakPlatformEmotes() const override;
    void setTtsSpeakPlatformEmotes(bool speak) override;
    bool ttsSpeakOnlyFirstPlatformEmote() const override;
    void setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst) override;
    // Returns the result directly and is const: it calls no setter, so trying out a template does
    // not go through setTtsTemplate().
    TextPreview previewTtsText(const QString &message, const QString &templateText,
                                       const QString &userName) const override;
    QCoro::Task<void> previewGlobalTtsVoice(QString line) override;
    QCoro::Task<void> stopTtsVoicePreview() override;
    bool ttsVoicePreviewPlaying() const override;
    std::optional<QString> ttsVoicePreviewError() const override;

private:
    // Being a reference, it cannot be null or pointed at another facade later, which is why the
    // methods use it without a check. Switching to another facade takes a new adapter.
    DesktopCoreFacade &_core;
};
