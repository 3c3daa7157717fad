#pragma once

#include <QPointer>
#include <QWidget>

class SettingsSpeechPort;
class SettingsTextDraft;
class TtsChatVoiceConfigurationPanel;
class TtsGeneralSettingsPanel;
class TtsMessageFormatPanel;
class TtsProvidersPanel;
class TtsReadEventsPanel;
class TtsSpeechProcessingPanel;
class TtsVoicePreviewPanel;
struct SettingsViewContext;

// The speech section: the seven speech panels, 16 px apart, and the two
// drafts two of them share: the message template being edited (the saved
// template when the card is made) and the voice preview's test message
// (translated once, when the card is made). Each panel follows the speech
// settings revision itself; the card holds no setting.
class TtsSettingsCard final : public QWidget {
    Q_OBJECT

public:
    TtsSettingsCard(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    SettingsTextDraft &templateDraft() const { return *_template; }
    SettingsTextDraft &testMessage() const { return *_testMessage; }
    TtsGeneralSettingsPanel *generalPanel() const { return _general; }
    TtsProvidersPanel *providersPanel() const { return _providers; }
    TtsChatVoiceConfigurationPanel *chatVoicePanel() const { return _chatVoice; }
    TtsVoicePreviewPanel *previewPanel() const { return _preview; }
    TtsReadEventsPanel *readEventsPanel() const { return _readEvents; }
    TtsMessageFormatPanel *messageFormatPanel() const { return _messageFormat; }
    TtsSpeechProcessingPanel *speechProcessingPanel() const { return _processing; }

private:
    SettingsTextDraft *_template;
    SettingsTextDraft *_testMessage;
    TtsGeneralSettingsPanel *_general;
    TtsProvidersPanel *_providers;
    TtsChatVoiceConfigurationPanel *_chatVoice;
    TtsVoicePreviewPanel *_preview;
    TtsReadEventsPanel *_readEvents;
    TtsMessageFormatPanel *_messageFormat;
    TtsSpeechProcessingPanel *_processing;
};
