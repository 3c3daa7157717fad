#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

class SettingsCorePort;
class SettingsPanel;
class SettingsToggleRow;
struct SettingsViewContext;

// The stream workspace section: which optional panels the live workspace
// shows, Twitch shared chat, platform badges and moderation events in the
// chat, and the music queue panel. Rebuilds when the workspace settings or
// the TikTok panel offer change.
class ChatBehaviorSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    ChatBehaviorSettingsCard(const SettingsViewContext &context, SettingsCorePort &core, QWidget *parent = nullptr);

    // Events, music, shared chat, top likers, top donators, live viewers,
    // badges, moderation events.
    const QList<SettingsToggleRow *> &rows() const { return _rows; }
    const QList<SettingsPanel *> &panels() const { return _panels; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsCorePort> _core;
    QList<SettingsToggleRow *> _rows;
    QList<SettingsPanel *> _panels;
};
