#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

class LumoraButton;
class LumoraText;
class SettingsNotice;
class SettingsSliderRow;
class SettingsSpeechPort;
struct SettingsViewContext;

// The installed voices of chat speech: the speech language, the voice (or
// why there is none, with the way to the system's speech settings), the
// speaking rate in whole steps, a rescan, and the warning about voices of
// other vendors. While the rate is being dragged its slider is updated in
// place.
class WindowsTtsSettingsPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    WindowsTtsSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    LumoraSelect<QString> *languageSelect() const { return _language; }
    LumoraSelect<QString> *voiceSelect() const { return _voice; }
    LumoraText *scanningText() const { return _scanning; }
    SettingsNotice *noVoicesNotice() const { return _noVoices; }
    LumoraButton *settingsButton() const { return _settings; }
    SettingsSliderRow *rateRow() const { return _rate; }
    LumoraButton *refreshButton() const { return _refresh; }
    LumoraText *errorLine() const { return _error; }

protected:
    QWidget *build() override;

private:
    void speechChanged();

    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    LumoraSelect<QString> *_language = nullptr;
    LumoraSelect<QString> *_voice = nullptr;
    LumoraText *_scanning = nullptr;
    SettingsNotice *_noVoices = nullptr;
    LumoraButton *_settings = nullptr;
    QPointer<SettingsSliderRow> _rate;
    LumoraButton *_refresh = nullptr;
    LumoraText *_error = nullptr;
};
