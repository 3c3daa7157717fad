#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

class LumoraButton;
class LumoraText;
class LumoraTextField;
class SettingsPanel;
class SettingsSelectableText;
class SettingsSpeechPort;
class SettingsTextDraft;
struct SettingsViewContext;

// Shows the exact line chat speech would say for a test message with the
// template draft (applied or not) and the text rules, and plays it with the
// chat provider's voice on the preview's own player, or stops it. Its
// refresh button reloads the chosen provider's voice list.
class TtsVoicePreviewPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsVoicePreviewPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, SettingsTextDraft &templateDraft,
                         SettingsTextDraft &testMessage, QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    LumoraTextField *messageField() const { return _field; }
    SettingsSelectableText *previewLine() const { return _line; }
    LumoraText *hint() const { return _hint; }
    LumoraButton *playButton() const { return _play; }
    LumoraButton *refreshButton() const { return _refresh; }
    LumoraText *errorLine() const { return _error; }

    // The line the test would speak now.
    QString renderedLine() const;
    // Whether a test may start now (a voice is ready, the line is not blank).
    bool canTest() const;

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    QPointer<SettingsTextDraft> _template;
    QPointer<SettingsTextDraft> _message;
    QPointer<LumoraTextField> _field;
    SettingsPanel *_panel = nullptr;
    SettingsSelectableText *_line = nullptr;
    LumoraText *_hint = nullptr;
    LumoraButton *_play = nullptr;
    LumoraButton *_refresh = nullptr;
    LumoraText *_error = nullptr;
};
