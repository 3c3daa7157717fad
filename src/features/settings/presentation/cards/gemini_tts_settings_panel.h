#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

#include <QCoroTask>

#include <optional>

class LumoraButton;
class LumoraText;
class LumoraTextField;
class SettingsSpeechPort;
struct SettingsViewContext;

// The content of the Gemini provider row: adding or replacing the API key
// (checked by listing the voices before it is stored), refreshing the voice
// list and choosing the speech model. The key travels only from the field
// into the controller; a stored key is never read back or shown.
class GeminiTtsConnectionPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    GeminiTtsConnectionPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    bool isEditing() const { return _editing; }
    bool isSaving() const { return _saving; }
    LumoraButton *keyButton() const { return _keyButton; }
    LumoraButton *refreshButton() const { return _refreshButton; }
    LumoraTextField *keyField() const { return _editing ? _keyField.data() : nullptr; }
    LumoraButton *saveButton() const { return _saveButton; }
    LumoraButton *cancelButton() const { return _cancelButton; }
    LumoraText *errorLine() const { return _errorLine; }
    LumoraSelect<QString> *modelSelect() const { return _modelSelect; }

    // Checks and stores the typed key; the form closes on success.
    QCoro::Task<void> connectKey();
    // The panel goes for good (its row collapsed, the provider removed): the
    // typed key goes with it, also from the page's kept drafts, so that the
    // panel built next starts with a closed, empty form.
    void discardForm();

protected:
    QWidget *build() override;

private:
    void closeForm();
    QString typedKey() const;

    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    QPointer<LumoraTextField> _keyField;
    bool _saving = false;
    bool _editing = false;
    std::optional<QString> _error;
    LumoraButton *_keyButton = nullptr;
    LumoraButton *_refreshButton = nullptr;
    LumoraButton *_saveButton = nullptr;
    LumoraButton *_cancelButton = nullptr;
    LumoraText *_errorLine = nullptr;
    LumoraSelect<QString> *_modelSelect = nullptr;
};

// The chat voice settings of Gemini: the voice and the speaking style, which
// is saved at every edit. The style field is the user's while the panel is
// shown; rebuilds do not overwrite it.
class GeminiChatVoicePanel final : public SettingsCardHost {
    Q_OBJECT

public:
    GeminiChatVoicePanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    LumoraSelect<QString> *voiceSelect() const { return _voice; }
    LumoraTextField *styleField() const { return _style; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    QPointer<LumoraTextField> _style;
    LumoraSelect<QString> *_voice = nullptr;
};
