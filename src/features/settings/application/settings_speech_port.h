#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

// What the speech settings card needs of the signed-in account's
// application controller: chat speech on or off, the audio output, the
// providers and their voices, the Gemini connection, the speech text rules
// and the voice preview. The application implements it over its controller;
// changed() follows the controller's speech settings revision only, so live
// chat traffic rebuilds no panel.
class SettingsSpeechPort : public QObject {
    Q_OBJECT

public:
    // (id, label) pairs in the order they are offered.
    using Options = QList<std::pair<QString, QString>>;
    // The four lines of how one chat message would be spoken.
    struct TextPreview {
        QString followUpUtterance;
        QString firstUtterance;
        QString processedText;
        QString plainText;
    };

    using QObject::QObject;
    ~SettingsSpeechPort() override = default;

    // --- Chat speech and where it is heard --------------------------------
    virtual bool ttsEnabled() const = 0;
    virtual QCoro::Task<void> setTtsEnabled(bool enabled) = 0;
    // "auto" first, then the devices, then a saved device that is missing.
    virtual Options ttsAudioOutputOptions() const = 0;
    // Keeps the device list read and current while the handle lives.
    virtual std::shared_ptr<void> watchTtsAudioOutputDevices() = 0;
    virtual QString selectedTtsAudioOutputDeviceId() const = 0;
    virtual QString selectedTtsAudioOutputDeviceLabel() const = 0;
    virtual bool ttsAudioOutputFallbackActive() const = 0;
    virtual std::optional<QString> ttsAudioOutputError() const = 0;
    virtual QCoro::Task<void> setTtsAudioOutputDevice(QString deviceId) = 0;
    // 0..1.
    virtual double ttsChatVolume() const = 0;
    virtual QCoro::Task<void> setTtsChatVolume(double volume) = 0;

    // --- Provider, language and hosted voices --------------------------------
    // "windows", "lumora-standard" or "gemini".
    virtual QString globalTtsProviderId() const = 0;
    virtual QCoro::Task<void> setGlobalTtsProvider(QString providerId) = 0;
    virtual std::optional<QString> globalTtsLanguageCode() const = 0;
    virtual QCoro::Task<void> setGlobalTtsLanguage(QString languageCode) = 0;
    virtual Options ttsVoiceTierOptions() const = 0;
    virtual std::optional<QString> globalTtsVoiceTierId() const = 0;
    virtual QCoro::Task<void> setGlobalTtsVoiceTier(QString tierId) = 0;
    virtual Options ttsVoiceOptions() const = 0;
    virtual Options ttsSelectedTierVoiceOptions() const = 0;
    virtual std::optional<QString> globalTtsVoiceId() const = 0;
    virtual QString ttsVoiceLabel(const QString &voiceId) const = 0;
    virtual QCoro::Task<void> setGlobalTtsVoice(QString voiceId) = 0;
    // "idle", "loading", "loaded", "empty" or "error".
    virtual QString ttsVoiceCatalogStatus() const = 0;
    virtual std::optional<QString> ttsVoiceCatalogError() const = 0;
    virtual QCoro::Task<void> retryTtsVoiceCatalog() = 0;

    // --- Installed voices -------------------------------------------------------
    // (id, name) of the installed voices of the speech language.
    virtual Options windowsTtsVoicesForLanguage() const = 0;
    virtual bool windowsTtsVoicesLoading() const = 0;
    virtual std::optional<QString> windowsTtsError() const = 0;
    virtual QCoro::Task<void> refreshWindowsTtsVoices() = 0;
    virtual QCoro::Task<void> setWindowsTtsVoice(QString voiceId) = 0;
    // -5..5.
    virtual int windowsTtsRate() const = 0;
    virtual QCoro::Task<void> setWindowsTtsRate(int rate) = 0;
    virtual QCoro::Task<void> openWindowsSpeechSettings() = 0;

    // --- Gemini -------------------------------------------------------------------
    // Only whether a key is stored: the key itself never reaches a card.
    virtual bool hasGeminiApiKey() const = 0;
    virtual bool geminiProviderAdded() const = 0;
    virtual bool geminiProviderExpanded() const = 0;
    virtual void setGeminiProviderExpanded(bool expanded) = 0;
    virtual void addGeminiProvider() = 0;
    virtual QCoro::Task<void> removeGeminiProvider() = 0;
    // Checks the key by listing the voices, then stores it; fails otherwise.
    virtual QCoro::Task<void> connectGeminiTts(QString key) = 0;
    virtual QCoro::Task<void> refreshGeminiVoices(bool force) = 0;
    virtual std::optional<QString> geminiVoicesError() const = 0;
    virtual QString geminiTtsModel() const = 0;
    virtual void setGeminiTtsModel(const QString &model) = 0;
    virtual Options geminiTtsVoices() const = 0;
    virtual QString geminiVoiceLabel(const QString &voiceId) const = 0;
    virtual QString geminiChatVoiceId() const = 0;
    virtual void setGeminiChatVoice(const QString &voiceId) = 0;
    virtual QString geminiChatStyle() const = 0;
    virtual void setGeminiChatStyle(const QString &style) = 0;

    // --- What is read and how the text is shaped --------------------------------
    virtual bool ttsSpeakTwitchSharedChatMessages() const = 0;
    virtual void setTtsSpeakTwitchSharedChatMessages(bool speak) = 0;
    virtual bool speakModerationEvents() const = 0;
    virtual void setSpeakModerationEvents(bool speak) = 0;
    virtual QString ttsTemplate() const = 0;
    virtual void setTtsTemplate(const QString &templateText) = 0;
    virtual void resetTtsTextSettings() = 0;
    virtual bool ttsSkipMusicCommands() const = 0;
    virtual void setTtsSkipMusicCommands(bool skip) = 0;
    virtual bool ttsSkipTemplateForConsecutiveUser() const = 0;
    virtual void setTtsSkipTemplateForConsecutiveUser(bool skip) = 0;
    virtual bool ttsCollapseRepeatedLetters() const = 0;
    virtual void setTtsCollapseRepeatedLetters(bool collapse) = 0;
    virtual int ttsMaxRepeatedLetters() const = 0;
    virtual void setTtsMaxRepeatedLetters(int count) = 0;
    virtual bool ttsRemoveSpecialCharacters() const = 0;
    virtual void setTtsRemoveSpecialCharacters(bool remove) = 0;
    virtual bool ttsNormalizePunctuation() const = 0;
    virtual void setTtsNormalizePunctuation(bool normalize) = 0;
    virtual int ttsMaxPunctuationRunLength() const = 0;
    virtual void setTtsMaxPunctuationRunLength(int length) = 0;
    virtual bool ttsSpeakEmoji() const = 0;
    virtual void setTtsSpeakEmoji(bool speak) = 0;
    virtual bool ttsSpeakPlatformEmotes() const = 0;
    virtual void setTtsSpeakPlatformEmotes(bool speak) = 0;
    virtual bool ttsSpeakOnlyFirstPlatformEmote() const = 0;
    virtual void setTtsSpeakOnlyFirstPlatformEmote(bool speakOnlyFirst) = 0;

    // --- Voice preview ----------------------------------------------------------------
    // How `message` from a YouTube viewer called `userName` would be spoken
    // with `templateText` and the current text rules; nothing is said.
    virtual TextPreview previewTtsText(const QString &message, const QString &templateText,
                                       const QString &userName) const = 0;
    virtual QCoro::Task<void> previewGlobalTtsVoice(QString line) = 0;
    virtual QCoro::Task<void> stopTtsVoicePreview() = 0;
    virtual bool ttsVoicePreviewPlaying() const = 0;
    virtual std::optional<QString> ttsVoicePreviewError() const = 0;

Q_SIGNALS:
    // The speech settings revision moved.
    void changed();
};
