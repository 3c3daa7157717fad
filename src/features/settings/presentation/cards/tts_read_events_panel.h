#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

class SettingsPanel;
class SettingsSpeechPort;
class SettingsToggleRow;
struct SettingsViewContext;

// What is read besides plain chat: Twitch shared-chat messages and
// moderation events.
class TtsReadEventsPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsReadEventsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    // Shared chat, moderation events.
    const QList<SettingsToggleRow *> &rows() const { return _rows; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    SettingsPanel *_panel = nullptr;
    QList<SettingsToggleRow *> _rows;
};
