#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

class LumoraChip;
class SettingsSpeechPort;
class TtsVoiceSelector;
struct SettingsViewContext;

// The hosted standard voices of chat speech: the speech language, the voice
// quality tier (when the catalog offers one in that language), the voice and
// the catalog's status.
class TtsVoiceSettingsPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsVoiceSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    LumoraSelect<QString> *languageSelect() const { return _language; }
    LumoraSelect<QString> *tierSelect() const { return _tier; }
    TtsVoiceSelector *voiceSelector() const { return _selector; }
    LumoraChip *statusChip() const { return _status; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    LumoraSelect<QString> *_language = nullptr;
    LumoraSelect<QString> *_tier = nullptr;
    TtsVoiceSelector *_selector = nullptr;
    LumoraChip *_status = nullptr;
};

// The speech language select of the hosted and the installed voices.
LumoraSelect<QString> *newTtsSpeechLanguageSelect(const SettingsViewContext &context, SettingsSpeechPort &speech);
