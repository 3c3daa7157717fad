#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

class LumoraButton;
class LumoraTextField;
class SettingsPanel;
class SettingsSpeechPort;
class SettingsTextDraft;
struct SettingsViewContext;

// The template that turns a viewer's name and message into the spoken line:
// the card's draft is edited here and applied (Enter or the apply button,
// which reads "saved" while the draft stands for the saved template), and
// every speech text rule can be reset.
class TtsMessageFormatPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsMessageFormatPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, SettingsTextDraft &draft,
                          QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    LumoraTextField *templateField() const { return _field; }
    LumoraButton *applyButton() const { return _apply; }
    LumoraButton *resetButton() const { return _reset; }

    void applyTemplate();
    void resetTextSettings();

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    QPointer<SettingsTextDraft> _draft;
    QPointer<LumoraTextField> _field;
    SettingsPanel *_panel = nullptr;
    LumoraButton *_apply = nullptr;
    LumoraButton *_reset = nullptr;
};
