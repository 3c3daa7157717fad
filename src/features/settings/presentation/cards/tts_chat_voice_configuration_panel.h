#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

class SettingsPanel;
class SettingsSpeechPort;
struct SettingsViewContext;

// The speech card's third panel: which provider speaks the chat, with that
// provider's own voice settings below. The sub-panel is kept while the
// provider stays and made anew when it changes, so the Gemini style being
// typed survives rebuilds and a provider switch starts it from the stored one.
class TtsChatVoiceConfigurationPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsChatVoiceConfigurationPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                   QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    LumoraSelect<QString> *providerSelect() const { return _provider; }
    // The voice settings of the provider in use, and its id.
    QWidget *providerPanel() const { return _subPanel; }
    const QString &providerPanelId() const { return _subPanelProvider; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    SettingsPanel *_panel = nullptr;
    LumoraSelect<QString> *_provider = nullptr;
    QPointer<QWidget> _subPanel;
    QString _subPanelProvider;
};
