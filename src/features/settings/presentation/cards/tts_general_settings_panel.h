#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

#include <memory>

class LumoraChip;
class LumoraText;
class SettingsPanel;
class SettingsSliderRow;
class SettingsSpeechPort;
class SettingsToggleRow;
struct SettingsViewContext;

// The speech card's first panel: the audio output device (with a warning
// while a saved device is missing and the output's error), chat speech on
// or off, and the chat speech volume. Rebuilds on every speech settings
// revision; while the volume is being dragged its slider is updated in place.
// The device list is read only while the panel is shown.
class TtsGeneralSettingsPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsGeneralSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    LumoraSelect<QString> *deviceSelect() const { return _device; }
    LumoraChip *fallbackChip() const { return _fallback; }
    LumoraText *errorLine() const { return _error; }
    SettingsToggleRow *enableRow() const { return _enable; }
    SettingsSliderRow *volumeRow() const { return _volume; }

protected:
    QWidget *build() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void speechChanged();

    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    SettingsPanel *_panel = nullptr;
    LumoraSelect<QString> *_device = nullptr;
    LumoraChip *_fallback = nullptr;
    LumoraText *_error = nullptr;
    SettingsToggleRow *_enable = nullptr;
    QPointer<SettingsSliderRow> _volume;
    std::shared_ptr<void> _deviceWatch;
};
